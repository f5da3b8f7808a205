#include "platform/qt/ChildCollector.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <unistd.h>

#include <algorithm>

namespace platform {

namespace {
constexpr int kFallbackCheckMs = 1000;
}

ChildCollector::ChildCollector(QObject* parent, Taking taking) : QObject(parent)
{
    if (taking == Taking::ChildrenNow) {
        for (ProcessId pid : childProcesses())
            watch(pid);
        // One that ended before the program got here is collected at once.
        collectEnded();
    }
}

ChildCollector::~ChildCollector()
{
    for (Child& child : m_children) {
        delete child.notifier;
        if (child.endDescriptor >= 0)
            ::close(child.endDescriptor);
    }
}

ChildCollector* ChildCollector::ofApplication()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return nullptr;
    if (auto* held = application->findChild<ChildCollector*>(QString(), Qt::FindDirectChildrenOnly))
        return held;
    return new ChildCollector(application, Taking::None);
}

void ChildCollector::watch(ProcessId pid)
{
    Child child{pid, processEndDescriptor(pid), nullptr};
    if (child.endDescriptor >= 0) {
        child.notifier = new QSocketNotifier(child.endDescriptor, QSocketNotifier::Read, this);
        connect(child.notifier, &QSocketNotifier::activated, this, [this] { collectEnded(); });
    } else {
        if (!m_fallback) {
            m_fallback = new QTimer(this);
            m_fallback->setInterval(kFallbackCheckMs);
            connect(m_fallback, &QTimer::timeout, this, [this] { collectEnded(); });
        }
        if (!m_fallback->isActive())
            m_fallback->start();
    }
    m_children.push_back(child);
}

void ChildCollector::collect(ProcessId pid)
{
    if (pid <= 0)
        return;
    if (std::any_of(m_children.begin(), m_children.end(), [pid](const Child& child) { return child.pid == pid; }))
        return;
    watch(pid);
    // It may have ended already, before its end descriptor was opened.
    collectEnded();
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
    std::vector<ProcessId> ended;
    for (auto it = m_children.begin(); it != m_children.end();) {
        // isRunning waits for a child that has ended.
        if (isRunning(it->pid)) {
            ++it;
            continue;
        }
        ended.push_back(it->pid);
        release(*it);
        it = m_children.erase(it);
    }
    if (m_fallback && m_children.empty())
        m_fallback->stop();
    // Told once the list is settled: a receiver may hand over another child.
    for (ProcessId pid : ended)
        emit collected(pid);
}

}  // namespace platform
