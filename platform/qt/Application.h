// The application object of the lounge programs. Every event is dispatched inside a
// catch-all: an exception that escapes an event handler (or a slot it runs) goes to the
// installed exception handler and the program carries on with the next event.
#pragma once

#include <QApplication>
#include <functional>
#include <string>

namespace platform {

class ChildCollector;

class LoungeApplication : public QApplication {
    Q_OBJECT
public:
    // The handler receives the exception's text ("unknown exception" for non-standard ones).
    using ExceptionHandler = std::function<void(const std::string& what)>;

    LoungeApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    void setExceptionHandler(ExceptionHandler handler) { m_handler = std::move(handler); }
    // Exceptions caught while no handler was installed.
    int unhandledCount() const { return m_unhandled; }

    static LoungeApplication* instance();

    // Hands an exception text to the installed handler (or counts it).
    void handle(const std::string& what);

    // The application's collector (ChildCollector::ofApplication): it took the children
    // the program found itself with at its start (those of the run it replaced when it
    // restarted in place), and collects as well every child handed to it since (the
    // games the lounge starts), each as it ends.
    ChildCollector& inheritedChildren() { return *m_inheritedChildren; }

private:
    ExceptionHandler m_handler;
    int m_unhandled = 0;
    ChildCollector* m_inheritedChildren = nullptr;
};

// Reports an exception caught at a handler's edge to the application's exception
// handler; without a LoungeApplication it only goes to the debugger output.
void reportException(const std::string& what);

// Wraps a window handler so that an exception it raises is reported where it arises,
// instead of unwinding through Qt's own frames, which do not free what they hold on the
// way. The handler stops at that point and the program carries on.
template <typename Handler>
auto guarded(Handler handler)
{
    return [handler = std::move(handler)]() {
        try {
            handler();
        } catch (const std::exception& error) {
            reportException(error.what());
        } catch (...) {
            reportException("unknown exception");
        }
    };
}

}  // namespace platform
