// An up-down control without a buddy: two arrow buttons and, while it has the focus, the
// arrow keys. Like the default Windows control (whose range runs from 100 down to 0),
// the up arrow reports a change of -1 and the down arrow +1.
#pragma once

#include <QWidget>

class QToolButton;

namespace platform {

class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

signals:
    void deltaPos(int delta);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
};

}  // namespace platform
