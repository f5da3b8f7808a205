// Collects the children a program finds itself with when it starts. A lounge program
// that restarts in place (the same process running its program anew) keeps the games
// the earlier run started as its children, and nothing in the new run knows them: each
// is waited for here as it ends, so none stays behind as an ended, unreaped process.
// Children started later belong to whoever started them and are left alone.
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
    // Takes the children this process has now.
    explicit ChildCollector(QObject* parent = nullptr);
    ~ChildCollector() override;

    // The taken children that have not been collected yet.
    std::vector<ProcessId> waitingFor() const;

private:
    struct Child {
        ProcessId pid = 0;
        int endDescriptor = -1;
        QSocketNotifier* notifier = nullptr;
    };
    void collectEnded();
    void release(Child& child);

    std::vector<Child> m_children;
    QTimer* m_fallback = nullptr;  // where the system gives no end descriptor
};

}  // namespace platform
