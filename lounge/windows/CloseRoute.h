// Sends Esc and the window manager's close box of a window down the path of the
// window's own Cancel or Close control, so that every way out of it does the same:
// the control's handler runs (it hides the window itself), and nothing else closes it.
#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace lounge {

class CloseRoute : public QObject {
    Q_OBJECT
public:
    // Routes the window's Esc and close box to the handler, for as long as the window lives.
    static void install(QWidget* window, std::function<void()> handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CloseRoute(QWidget* window, std::function<void()> handler);
    void run();

    QWidget* m_window;
    std::function<void()> m_handler;
    bool m_running = false;
};

}  // namespace lounge
