// The rendpick program itself in its demo folder: rendpick-demo-files writes the folder,
// and rendpick, started on a private X display with the demo's store and drive C, shows
// its mode window (and no error box). Its picture lands beside the test program as
// rendpick-demo.png; closing the window ends the program.
#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "platform/qt/tests/WindowShot.h"
#include "tests/peers/XvfbServer.h"

// Xlib's macros clash with names in the test framework: last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr auto kTimeout = std::chrono::seconds(60);

// The names of the mapped top-level windows of a display, as the X server reports them.
class WindowWatch {
public:
    explicit WindowWatch(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
    {
        if (m_display) XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    }
    ~WindowWatch()
    {
        if (m_display) XCloseDisplay(m_display);
    }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool open() const { return m_display != nullptr; }

    // Handles the display's events for up to 100 ms: windows mapped, unmapped, renamed.
    void pump()
    {
        pollfd ready{ConnectionNumber(m_display), POLLIN, 0};
        if (XPending(m_display) == 0) ::poll(&ready, 1, 100);
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == MapNotify) {
                m_mapped.insert(event.xmap.window);
                XSelectInput(m_display, event.xmap.window, PropertyChangeMask);
            } else if (event.type == UnmapNotify) {
                m_mapped.erase(event.xunmap.window);
            } else if (event.type == DestroyNotify) {
                m_mapped.erase(event.xdestroywindow.window);
            }
        }
    }

    std::string name(Window window) const
    {
        char* text = nullptr;
        std::string result;
        if (XFetchName(m_display, window, &text) && text) result = text;
        if (text) XFree(text);
        return result;
    }

    // The first mapped window of that name, or 0.
    Window find(const std::string& wanted) const
    {
        for (Window window : m_mapped)
            if (name(window) == wanted) return window;
        return 0;
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> all;
        for (Window window : m_mapped) all.push_back(name(window));
        return all;
    }

    // The window's picture; null while the program has not drawn it yet (one colour).
    QImage picture(Window window) const
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, window, &attributes)) return {};
        XImage* image = XGetImage(m_display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (!image) return {};
        QImage picture;
        if (image->bits_per_pixel == 32)
            picture = QImage(reinterpret_cast<const uchar*>(image->data), image->width, image->height,
                             image->bytes_per_line, QImage::Format_RGB32)
                          .copy();
        XDestroyImage(image);
        if (picture.isNull()) return {};
        const QRgb first = picture.pixel(0, 0);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) != first) return picture;
        return {};
    }

    // Asks the window to close, as a window manager's close box does.
    void close(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XFlush(m_display);
    }

private:
    Display* m_display;
    std::set<Window> m_mapped;
};

}  // namespace

class RendpickDemoTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheModeWindowInTheDemoFolder();
};

void RendpickDemoTest::showsTheModeWindowInTheDemoFolder()
{
    peers::XvfbServer xvfb;
    if (xvfb.display().empty()) QSKIP("Xvfb is not installed or did not start");
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString folder = work.filePath(QStringLiteral("demo-rendpick"));
    QProcess prepare;
    prepare.start(QStringLiteral(DEMO_FILES_PATH), {folder});
    QVERIFY(prepare.waitForFinished(std::chrono::milliseconds(kTimeout).count()));
    QCOMPARE(prepare.exitCode(), 0);

    WindowWatch watch(xvfb.display());
    QVERIFY(watch.open());
    QProcess rendpick;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(xvfb.display()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("PLATFORM_REGISTRY"), folder + QStringLiteral("/registry.reg"));
    environment.insert(QStringLiteral("PLATFORM_DRIVE_C"), folder + QStringLiteral("/drive_c"));
    // A session bus that is not there: without an address the D-Bus library would try to
    // launch a bus of its own (and leaks on that path).
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + work.filePath(QStringLiteral("no-session-bus")));
    rendpick.setProcessEnvironment(environment);
    rendpick.setWorkingDirectory(folder);
    rendpick.setProcessChannelMode(QProcess::ForwardedChannels);
    rendpick.start(QStringLiteral(RENDPICK_PATH), {});
    QVERIFY(rendpick.waitForStarted());

    // The mode window, drawn; an error box instead ends the wait at once.
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    Window window = 0;
    QImage picture;
    while (picture.isNull() && std::chrono::steady_clock::now() < deadline &&
           rendpick.state() == QProcess::Running) {
        watch.pump();
        for (const char* error : {"Run rendpick Error", "Runrendpick File Error"})
            QVERIFY2(!watch.find(error), error);
        window = watch.find("rendpick");
        if (window) picture = watch.picture(window);
    }
    QVERIFY2(window, "no window named rendpick showed");
    QVERIFY(!picture.isNull());
    QVERIFY(!windowtest::saveShot(picture, QStringLiteral("rendpick-demo.png")).isEmpty());

    watch.close(window);
    QVERIFY(rendpick.waitForFinished(std::chrono::milliseconds(kTimeout).count()));
    QCOMPARE(rendpick.exitStatus(), QProcess::NormalExit);
    QCOMPARE(rendpick.exitCode(), 0);
}

QTEST_GUILESS_MAIN(RendpickDemoTest)
#include "tst_demo.moc"
