// The LED lamp of the lounge windows: a round lamp that is lit in its colour or dark,
// with a border colour the skin sets (panelset).
#pragma once

#include <QColor>
#include <QWidget>

namespace platform {

class ThhALed : public QWidget {
    Q_OBJECT
public:
    explicit ThhALed(QWidget* parent = nullptr);

    bool value() const { return m_on; }
    void setValue(bool on);
    QColor color() const { return m_colour; }
    void setColor(const QColor& colour);
    QColor borderColor() const { return m_border; }
    void setBorderColor(const QColor& colour);

    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_on = false;
    QColor m_colour{Qt::green};
    QColor m_border{0xB0, 0xB0, 0xB0};
};

}  // namespace platform
