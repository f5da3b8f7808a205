#include "lounge/windows/CloseRoute.h"

#include "platform/qt/Application.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace lounge {

CloseRoute::CloseRoute(QWidget* window, std::function<void()> handler)
    : QObject(window), m_window(window), m_handler(std::move(handler))
{
}

void CloseRoute::install(QWidget* window, std::function<void()> handler)
{
    window->installEventFilter(new CloseRoute(window, std::move(handler)));
}

void CloseRoute::run()
{
    if (m_running)
        return;
    m_running = true;
    platform::guarded(m_handler)();
    m_running = false;
}

bool CloseRoute::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return false;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
            return false;
        run();
        return true;
    }
    // A close that the window's own code asks for (close() inside its handlers) goes
    // through; only the window manager's close box is routed.
    if (event->type() == QEvent::Close && event->spontaneous() && !m_running) {
        // The handler runs once this close is over: while it lasts, the window ignores
        // the close() that the handler asks for. Until then the window stays open.
        event->ignore();
        QTimer::singleShot(0, this, [this] { run(); });
        return true;
    }
    return false;
}

}  // namespace lounge
