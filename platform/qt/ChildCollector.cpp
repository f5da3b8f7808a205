#include "platform/qt/ChildCollector.h"

#include <QSocketNotifier>
#include <QTimer>
#include <unistd.h>

namespace platform {

namespace {
constexpr int kFallbackCheckMs = 1000;
}

ChildCollector::ChildCollector(QObject* parent) : QObject(parent)
{
    for (ProcessId pid : childProcesses()) {
        Child child{pid, processEndDescriptor(pid), nullptr};
        if (child.endDescriptor >= 0) {
            child.notifier = new QSocketNotifier(child.endDescriptor, QSocketNotifier::Read, this);
            connect(child.notifier, &QSocketNotifier::activated, this, [this] { collectEnded(); });
        } else if (!m_fallback) {
            m_fallback = new QTimer(this);
            m_fallback->setInterval(kFallbackCheckMs);
            connect(m_fallback, &QTimer::timeout, this, [this] { collectEnded(); });
            m_fallback->start();
        }
        m_children.push_back(child);
    }
    // One that ended before the program got here is collected at once.
    collectEnded();
}

ChildCollector::~ChildCollector()
{
    for (Child& child : m_children) {
        delete child.notifier;
        if (child.endDescriptor >= 0)
            ::close(child.endDescriptor);
    }
}

void ChildCollector::release(Child& child)
{
    if (child.notifier) {
        // Possibly inside its own signal: off the event loop now, deleted once back there.
        child.notifier->setEnabled(false);
        child.notifier->deleteLater();
    }
    if (child.endDescriptor >= 0)
        ::close(child.endDescriptor);
}

std::vector<ProcessId> ChildCollector::waitingFor() const
{
    std::vector<ProcessId> pids;
    for (const Child& child : m_children)
        pids.push_back(child.pid);
    return pids;
}

void ChildCollector::collectEnded()
{
    for (auto it = m_children.begin(); it != m_children.end();) {
        // isRunning waits for a child that has ended.
        if (isRunning(it->pid)) {
            ++it;
            continue;
        }
        release(*it);
        it = m_children.erase(it);
    }
    if (m_fallback && m_children.empty())
        m_fallback->stop();
}

}  // namespace platform
