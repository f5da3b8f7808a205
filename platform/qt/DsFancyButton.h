// The skinned push button of the lounge windows: a QPushButton whose face colour the
// skin sets (buttonset). The label keeps a readable contrast on any face colour.
#pragma once

#include <QColor>
#include <QPushButton>

namespace platform {

class TDsFancyButton : public QPushButton {
    Q_OBJECT
public:
    explicit TDsFancyButton(const QString& caption = {}, QWidget* parent = nullptr);

    void setFaceColor(const QColor& colour);
    QColor faceColor() const { return m_face; }

private:
    void restyle();
    QColor m_face{0xC0, 0xC0, 0xC0};
};

}  // namespace platform
