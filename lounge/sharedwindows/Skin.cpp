/*
 * Converts colours between Rgb and QColor, builds skinned panels and labels, and recolours a
 * window's skin. A panel is any QFrame whose object name starts with "Panel". The paint functions
 * walk all of a window's descendants with findChildren, so widgets created after a paint keep
 * their old colours until the next one. makePanel gives a panel its starting grey, and
 * paintPanels, paintLabels and paintButtons replace the colours later.
 */
#include "lounge/sharedwindows/Skin.h"

#include <QLabel>
#include <QVBoxLayout>

#include "platform/qt/DsFancyButton.h"
#include "platform/qt/HhALed.h"

#include <QCheckBox>
#include <QLabel>
#include <QPalette>

namespace lounge {

QColor toQColor(Rgb colour)
{
    // The colour is fully opaque, since QColor's alpha defaults to 255.
    return QColor(colour.red, colour.green, colour.blue);
}

Rgb fromQColor(const QColor& colour)
{
    // Alpha is dropped. Each channel is in 0–255 and fits uint8_t.
    return Rgb{static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
               static_cast<uint8_t>(colour.blue())};
}

QLabel* makeLabel(const QString& text, QWidget* parent, const char* objectName)
{
    auto* label = new QLabel(text, parent);
    // Plain text, so text containing '<' or markup is never shown as rich text.
    label->setTextFormat(Qt::PlainText);
    if (objectName)
        label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

void makeTitledPanel(QWidget* window, int width, int height)
{
    auto* layout = new QVBoxLayout(window);
    QFrame* panel = makePanel(window, QStringLiteral("Panel1"));
    auto* panelLayout = new QVBoxLayout(panel);
    // The title is the window's caption at this moment; a later caption change does not update it.
    QLabel* title = makeLabel(window->windowTitle(), panel);
    panelLayout->addWidget(title);
    // The stretch keeps the title at the top of the panel.
    panelLayout->addStretch(1);
    layout->addWidget(panel);
    window->resize(width, height);
}

QFrame* makePanel(QWidget* parent, const QString& objectName)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(objectName);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    // Every channel is 0xB0 until paintPanels sets the skin colour.
    palette.setColor(QPalette::Window, QColor(0xB0, 0xB0, 0xB0));
    panel->setPalette(palette);
    return panel;
}

namespace {

bool isPanel(const QObject* object)
{
    // The comparison is case-sensitive: "Panel1" and "PanelTop" count as panels, "panel1" does
    // not.
    return qobject_cast<const QFrame*>(object) && object->objectName().startsWith(QLatin1String("Panel"));
}

}  // namespace

void paintPanels(QWidget* window, const QColor& colour)
{
    if (!window)
        return;
    for (QFrame* frame : window->findChildren<QFrame*>()) {
        if (!isPanel(frame))
            continue;
        QPalette palette = frame->palette();
        palette.setColor(QPalette::Window, colour);
        frame->setPalette(palette);
    }
    // Every LED lamp in the window takes the panel colour as its border, whether or not it sits on
    // a panel.
    for (platform::ThhALed* lamp : window->findChildren<platform::ThhALed*>())
        lamp->setBorderColor(colour);
}

void paintLabels(QWidget* window, const QColor& colour)
{
    if (!window)
        return;
    const auto paint = [&colour](QWidget* widget) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, colour);
        widget->setPalette(palette);
    };
    // A label is painted only when its direct parent is a panel. Labels inside a sub-widget of a
    // panel keep their colour.
    for (QLabel* label : window->findChildren<QLabel*>())
        if (isPanel(label->parent()))
            paint(label);
    for (QCheckBox* box : window->findChildren<QCheckBox*>())
        if (isPanel(box->parent()))
            paint(box);
}

void paintButtons(QWidget* window, const QColor& colour)
{
    if (!window)
        return;
    for (platform::TDsFancyButton* button : window->findChildren<platform::TDsFancyButton*>())
        button->setFaceColor(colour);
}

void setBoxColour(QWidget* box, const QColor& colour)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colour);
    // Dark backgrounds get white text and light ones black. For example, navy (0,0,128) has
    // lightness (128+0)/2 = 64, so white; yellow (255,255,0) has 127, so black.
    palette.setColor(QPalette::Text, colour.lightness() < 110 ? QColor(Qt::white) : QColor(Qt::black));
    box->setPalette(palette);
    box->setAutoFillBackground(true);
}

QColor boxColour(const QWidget* box)
{
    // Reads back the Base colour that setBoxColour stored.
    return box->palette().color(QPalette::Base);
}

}  // namespace lounge
