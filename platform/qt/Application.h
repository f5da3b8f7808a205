// The application object of the lounge programs. Every event is dispatched inside a
// catch-all: an exception that escapes an event handler (or a slot it runs) goes to the
// installed exception handler and the program carries on with the next event.
#pragma once

#include <QApplication>
#include <functional>
#include <string>

namespace platform {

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

private:
    void handle(const std::string& what);
    ExceptionHandler m_handler;
    int m_unhandled = 0;
};

}  // namespace platform
