#include "platform/qt/DsFancyButton.h"

namespace platform {

// A push button whose style sheet takes every colour from one face colour; restyle rebuilds the
// sheet whenever setFaceColor changes it.
TDsFancyButton::TDsFancyButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(22);
    restyle();
}

void TDsFancyButton::setFaceColor(const QColor& colour)
{
    // Invalid or unchanged colours return early, so the style sheet is not rebuilt for nothing.
    if (!colour.isValid() || colour == m_face)
        return;
    m_face = colour;
    restyle();
}

void TDsFancyButton::restyle()
{
    // Dark faces get a light label; the disabled label fades towards the face colour.
    const bool dark = m_face.lightness() < 110;
    // Example: the default face, grey 0xC0, has lightness 192, above 110, so the label is black
    // and the disabled label is the face darkened by darker(150).
    const QColor text = dark ? QColor(Qt::white) : QColor(Qt::black);
    const QColor muted = dark ? m_face.lighter(170) : m_face.darker(150);
    // The border is darker than the face, hover slightly lighter and pressed slightly darker.
    const QString sheet = QStringLiteral(
                              "QPushButton { background-color: %1; color: %2; border: 1px solid %3;"
                              " border-radius: 4px; padding: 2px 8px; }"
                              "QPushButton:hover { background-color: %4; }"
                              "QPushButton:pressed { background-color: %5; }"
                              "QPushButton:disabled { color: %6; }")
                              .arg(m_face.name(), text.name(), m_face.darker(160).name(),
                                   m_face.lighter(112).name(), m_face.darker(115).name(), muted.name());
    setStyleSheet(sheet);
}

}  // namespace platform
