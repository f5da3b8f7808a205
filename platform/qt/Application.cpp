#include "platform/qt/Application.h"

#include "platform/Debug.h"
#include "platform/qt/ChildCollector.h"

#include <exception>

namespace platform {

LoungeApplication::LoungeApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Options "Save" restarts the lounge in place: a game the earlier run started is a
    // child of this run, which would otherwise never wait for it.
    m_inheritedChildren = new ChildCollector(this);
}

LoungeApplication* LoungeApplication::instance()
{
    return qobject_cast<LoungeApplication*>(QCoreApplication::instance());
}

bool LoungeApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        handle(error.what());
    } catch (...) {
        handle("unknown exception");
    }
    return false;
}

void LoungeApplication::handle(const std::string& what)
{
    OutputDebugString("Exception in event handler: " + what);
    if (m_handler) {
        // A handler that throws itself must not take the program down either.
        try {
            m_handler(what);
            return;
        } catch (...) {
        }
    }
    ++m_unhandled;
}

void reportException(const std::string& what)
{
    if (LoungeApplication* app = LoungeApplication::instance())
        app->handle(what);
    else
        OutputDebugString("Exception in event handler: " + what);
}

}  // namespace platform
