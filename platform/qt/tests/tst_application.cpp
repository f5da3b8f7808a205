// The lounge programs' application object and the children it finds at its start: a
// program that restarts in place keeps the games the earlier run started, and must wait
// for each as it ends. Here the test program itself starts a child before its
// application exists, as the earlier run of a restarted lounge did.
#include <QtTest>

#include "platform/Process.h"
#include "platform/qt/Application.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A child that waits until its gate (a pipe) is closed, then ends with code 0.
struct GatedChild {
    pid_t pid = -1;
    int gate = -1;
};

GatedChild startGatedChild()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[1]);
        char byte = 0;
        while (::read(ends[0], &byte, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ends[0]);
    return {pid, ends[1]};
}

// The state letter of /proc/<pid>/stat ("Z" for one that ended and was not waited for);
// empty when there is no such process any more.
std::string processState(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? std::string() : stat.substr(close + 2, 1);
}

GatedChild g_beforeStart;

}  // namespace

class ApplicationTest : public QObject {
    Q_OBJECT
private slots:
    void childrenFromBeforeTheStartAreCollected();
    void childrenStartedLaterAreLeftToTheirStarter();
};

void ApplicationTest::childrenFromBeforeTheStartAreCollected()
{
    QVERIFY(g_beforeStart.pid > 0);
    QTRY_COMPARE(processState(g_beforeStart.pid), std::string("S"));  // waiting at its gate
    ::close(g_beforeStart.gate);  // the game ends
    QTRY_COMPARE(processState(g_beforeStart.pid), std::string());
}

void ApplicationTest::childrenStartedLaterAreLeftToTheirStarter()
{
    const GatedChild later = startGatedChild();
    QVERIFY(later.pid > 0);
    ::close(later.gate);
    QTRY_COMPARE(processState(later.pid), std::string("Z"));
    for (int round = 0; round < 10; ++round)  // nothing waits for it behind its starter's back
        QCoreApplication::processEvents();
    QCOMPARE(processState(later.pid), std::string("Z"));
    int status = -1;
    QCOMPARE(::waitpid(later.pid, &status, 0), later.pid);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

int main(int argc, char** argv)
{
    g_beforeStart = startGatedChild();
    platform::LoungeApplication app(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
