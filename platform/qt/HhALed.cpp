/*
 * Paints a round lamp, in its colour when on and much darker when off; each setter schedules a
 * repaint.
 */
#include "platform/qt/HhALed.h"

#include <QPainter>
#include <QRadialGradient>

namespace platform {

ThhALed::ThhALed(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ThhALed::setValue(bool on)
{
    // Only a real change schedules a repaint.
    if (on != m_on) {
        m_on = on;
        update();
    }
}

void ThhALed::setColor(const QColor& colour)
{
    m_colour = colour;
    update();
}

void ThhALed::setBorderColor(const QColor& colour)
{
    m_border = colour;
    update();
}

void ThhALed::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The lamp is the largest centred circle, 2 pixels smaller than the shorter side: at the 18 by
    // 18 size hint it is 16 wide at offset 1, leaving room for the 2-pixel border.
    const int side = qMin(width(), height()) - 2;
    const QRectF lamp((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const QColor face = m_on ? m_colour : m_colour.darker(350);
    // The highlight sits up and to the left of the centre, giving the lamp its lit look.
    QRadialGradient shine(lamp.center() - QPointF(side / 6.0, side / 6.0), side / 1.5);
    shine.setColorAt(0, face.lighter(m_on ? 170 : 120));
    shine.setColorAt(1, face);
    painter.setBrush(shine);
    painter.setPen(QPen(m_border, 2));
    painter.drawEllipse(lamp);
}

}  // namespace platform
