// Collects children of this program as they end, so that none stays behind as an ended,
// unreaped process. The application takes the children the program finds itself with
// when it starts: a lounge program that restarts in place (the same process running its
// program anew) keeps the games the earlier run started as its children, and nothing in
// the new run knows them. Children started later are collected only when their starter
// hands them over (the lounge's game launch does); the others belong to whoever started
// them and are left alone.
//
// Needs Qt Core alone: the window-free lounge logic hands over the games it starts.
#pragma once

#include "platform/Process.h"

#include <QObject>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace platform {

class ChildCollector : public QObject {
    Q_OBJECT
public:
    enum class Taking {
        ChildrenNow,  // the children this process has now
        None,
    };
    explicit ChildCollector(QObject* parent = nullptr, Taking taking = Taking::ChildrenNow);
    ~ChildCollector() override;

    // The running application's collector (the one it holds, or one made now that takes
    // no children), on the application's thread. Null without an application object or
    // on another thread: the starter of a child then waits for it itself.
    static ChildCollector* ofApplication();

    // Also collects `pid`, a child this process started, as it ends. Its exit code stays
    // for isRunning and waitForExit.
    void collect(ProcessId pid);

    // The taken children that have not been collected yet.
    std::vector<ProcessId> waitingFor() const;

signals:
    // A taken child has ended and was waited for.
    void collected(platform::ProcessId pid);

private:
    struct Child {
        ProcessId pid = 0;
        int endDescriptor = -1;
        QSocketNotifier* notifier = nullptr;
    };
    void watch(ProcessId pid);
    void collectEnded();
    void release(Child& child);

    std::vector<Child> m_children;
    QTimer* m_fallback = nullptr;  // where the system gives no end descriptor
};

}  // namespace platform
