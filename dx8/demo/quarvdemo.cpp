// quarvdemo: a small game host for the renderer driver. It loads quarvd3d by name,
// hands it the host services and a window (a Qt window with --window, else one that
// keeps frames in memory), sets a 640x480 32-bit mode with depth, uploads a 64x64
// checkerboard as A8R8G8B8 and as P8 with a palette, and each frame clears, draws two
// spinning quads in perspective and flips, saving frame-NNN.png into --out.
//
//   quarvdemo [--driver PATH] [--frames N] [--out FOLDER] [--window]
//
// After the last frame it prints the colour at the centre of the saved frame, where the
// large quad's centre texel lands.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dx8/Quarve.h"
#include "platform/LibraryLoader.h"
#include "platform/Window.h"
#include "platform/qt/D3DFrameWidget.h"

namespace {

// The driver's operations, found by their decorated names.
struct Driver {
    platform::ModuleHandle module = nullptr;
    decltype(&QUARVE_init) init = nullptr;
    decltype(&QUARVE_selectdisplay) selectdisplay = nullptr;
    decltype(&QUARVE_setvideomode) setvideomode = nullptr;
    decltype(&QUARVE_restore) restore = nullptr;
    decltype(&QUARVE_setstate) setstate = nullptr;
    decltype(&QUARVE_talloc) talloc = nullptr;
    decltype(&QUARVE_tupdate) tupdate = nullptr;
    decltype(&QUARVE_settexture) settexture = nullptr;
    decltype(&QUARVE_clearwindow) clearwindow = nullptr;
    decltype(&QUARVE_drawquad) drawquad = nullptr;
    decltype(&QUARVE_pageflip) pageflip = nullptr;

    template <class F>
    bool find(F& slot, const char* name) {
        slot = reinterpret_cast<F>(platform::GetProcAddress(module, name));
        if (!slot) std::fprintf(stderr, "quarvdemo: the driver has no %s\n", name);
        return slot != nullptr;
    }
    bool load(const std::string& path) {
        module = platform::LoadLibrary(path);
        if (!module) {
            std::fprintf(stderr, "quarvdemo: cannot load %s\n", path.c_str());
            return false;
        }
        return find(init, "_QUARVE_init@0") && find(selectdisplay, "_QUARVE_selectdisplay@4") &&
               find(setvideomode, "_QUARVE_setvideomode@12") && find(restore, "_QUARVE_restore@0") &&
               find(setstate, "_QUARVE_setstate@8") && find(talloc, "_QUARVE_talloc@20") &&
               find(tupdate, "_QUARVE_tupdate@12") && find(settexture, "_QUARVE_settexture@4") &&
               find(clearwindow, "_QUARVE_clearwindow@0") && find(drawquad, "_QUARVE_drawquad@16") &&
               find(pageflip, "_QUARVE_pageflip@0");
    }
};

// The window without a screen: it keeps the last presented frame.
class MemoryWindow final : public platform::Window {
public:
    bool ownedByCallingThread() const override { return true; }
    bool post(uint32_t, uintptr_t, intptr_t) override { return false; }
    void present(const platform::PresentedFrame& frame) override {
        if (frame.format != 22 && frame.format != 21) return;  // X8R8G8B8, A8R8G8B8
        last = QImage(frame.bits, frame.width, frame.height, frame.pitch, QImage::Format_RGB32).copy();
    }
    QImage last;
};

// Keeps the frames a Qt window is shown as well.
class ShownWindow final : public platform::D3DFrameWidget {
public:
    void present(const platform::PresentedFrame& frame) override {
        D3DFrameWidget::present(frame);
        if (frame.format == 22 || frame.format == 21)
            last = QImage(frame.bits, frame.width, frame.height, frame.pitch, QImage::Format_RGB32).copy();
    }
    QImage last;
};

constexpr int kWidth = 640, kHeight = 480, kTexture = 64;
constexpr uint32_t kLight = 0xFFE8E0C8u, kDark = 0xFF304060u, kCentre = 0xFFE02020u;

// 8x8 squares, with the four middle squares marked so the quad's centre is easy to find.
uint32_t checker(int x, int y) {
    if (x >= 24 && x < 40 && y >= 24 && y < 40) return kCentre;
    return ((x / 8 + y / 8) % 2) ? kDark : kLight;
}

int hostMessage(int, const char* text) {
    std::fprintf(stderr, "quarvd3d: %s", text);
    return 1;
}

class Demo {
public:
    Demo(Driver& driver, platform::Window* window, QImage* last, QString out)
        : m_driver(driver), m_window(window), m_last(last), m_out(std::move(out)) {}

    bool start() {
        Driver& q = m_driver;
        static HostCallbacks host{};
        static platform::Window* hostWindow = m_window;
        host.getHostWindow = [] { return hostWindow; };
        host.messageCallback = hostMessage;
        q.setstate(19, reinterpret_cast<intptr_t>(&host));
        q.setstate(25, reinterpret_cast<intptr_t>(m_window));
        if (q.init() < 1) {
            std::fprintf(stderr, "quarvdemo: no usable adapter\n");
            return false;
        }
        q.selectdisplay(0);
        if (q.setvideomode(7, 2, 1) != 1) {
            std::fprintf(stderr, "quarvdemo: the mode set failed\n");
            return false;
        }
        std::vector<uint32_t> argb(kTexture * kTexture);
        std::vector<uint8_t> indices(kTexture * kTexture);
        uint8_t palette[256 * 4] = {};
        const uint32_t colours[3] = {kLight, kDark, kCentre};
        for (int i = 0; i < 3; ++i) {
            // Host palettes are blue, green, red, alpha in memory.
            palette[4 * i] = colours[i] & 0xFF;
            palette[4 * i + 1] = (colours[i] >> 8) & 0xFF;
            palette[4 * i + 2] = (colours[i] >> 16) & 0xFF;
            palette[4 * i + 3] = 0xFF;
        }
        for (int y = 0; y < kTexture; ++y) {
            for (int x = 0; x < kTexture; ++x) {
                const uint32_t c = checker(x, y);
                argb[y * kTexture + x] = c;
                indices[y * kTexture + x] = c == kLight ? 0 : c == kDark ? 1 : 2;
            }
        }
        m_direct = q.talloc(kTexture, kTexture, 6, 0, 0);
        m_palettised = q.talloc(kTexture, kTexture, 2, 4, 0);
        if (!m_direct || !m_palettised || !q.tupdate(m_direct, argb.data(), nullptr) ||
            !q.tupdate(m_palettised, indices.data(), palette)) {
            std::fprintf(stderr, "quarvdemo: the textures could not be made\n");
            return false;
        }
        q.setstate(3, 0x101828);  // background
        q.setstate(7, 0);         // point filtering keeps the checker sharp
        q.setstate(2, 0);         // both faces show while the quad spins
        return true;
    }

    // Draws and shows one frame; saves it when an output folder is given.
    bool frame(int n) {
        Driver& q = m_driver;
        q.clearwindow();
        const float angle = 0.35f * static_cast<float>(n);
        q.settexture(m_direct);
        drawQuad(kWidth / 2.0f, kHeight / 2.0f, 1.6f, angle, 400.0f);
        q.settexture(m_palettised);
        drawQuad(kWidth - 90.0f, 90.0f, 0.8f, -1.7f * angle, 160.0f);
        if (q.pageflip() != 1) return false;
        if (!m_out.isEmpty()) {
            const QString name = QDir(m_out).filePath(QString("frame-%1.png").arg(n, 3, 10, QChar('0')));
            if (m_last->isNull() || !m_last->save(name, "PNG")) {
                std::fprintf(stderr, "quarvdemo: cannot save %s\n", qPrintable(name));
                return false;
            }
            m_lastSaved = name;
        }
        return true;
    }

    void finish() {
        if (!m_lastSaved.isEmpty()) {
            const QImage saved(m_lastSaved);
            const QRgb centre = saved.pixel(kWidth / 2, kHeight / 2);
            std::printf("%s centre #%06x\n", qPrintable(QFileInfo(m_lastSaved).fileName()),
                        static_cast<unsigned>(centre & 0xFFFFFF));
        }
        m_driver.restore();
    }

private:
    // A square of the given half-size, spun about the vertical axis and tilted back,
    // projected with focal length `focal` around (cx, cy).
    void drawQuad(float cx, float cy, float half, float angle, float focal) {
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const float tilt = 0.45f, distance = 6.0f;
        ScreenVertex v[4];
        for (int i = 0; i < 4; ++i) {
            float x = corners[i][0] * half, y = corners[i][1] * half, z = 0;
            const float xs = x * std::cos(angle) - z * std::sin(angle);
            const float zs = x * std::sin(angle) + z * std::cos(angle);
            const float ys = y * std::cos(tilt) - zs * std::sin(tilt);
            const float zt = y * std::sin(tilt) + zs * std::cos(tilt) + distance;
            v[i] = ScreenVertex{cx + focal * xs / zt, cy + focal * ys / zt, (zt - 1.0f) / 20.0f, 1.0f / zt,
                                0xFFFFFFFFu,           0,
                                uv[i][0],              uv[i][1]};
        }
        m_driver.drawquad(&v[0], &v[1], &v[2], &v[3]);
    }

    Driver& m_driver;
    platform::Window* m_window;
    QImage* m_last;
    QString m_out;
    QString m_lastSaved;
    TextureHandle m_direct = 0, m_palettised = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::string driverPath = "quarvd3d";
    QString out;
    int frames = -1;
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--driver" && i + 1 < argc) driverPath = argv[++i];
        else if (arg == "--out" && i + 1 < argc) out = argv[++i];
        else if (arg == "--frames" && i + 1 < argc) frames = std::atoi(argv[++i]);
        else if (arg == "--window") window = true;
        else {
            std::fprintf(stderr, "usage: quarvdemo [--driver PATH] [--frames N] [--out FOLDER] [--window]\n");
            return 2;
        }
    }
    if (frames < 0) frames = window ? 0 : 3;  // a window runs until it is closed
    if (!out.isEmpty() && !QDir().mkpath(out)) {
        std::fprintf(stderr, "quarvdemo: cannot make %s\n", qPrintable(out));
        return 1;
    }
    Driver driver;
    if (!driver.load(driverPath)) return 1;

    if (!window) {
        MemoryWindow memory;
        Demo demo(driver, &memory, &memory.last, out);
        if (!demo.start()) return 1;
        for (int n = 0; n < frames; ++n)
            if (!demo.frame(n)) return 1;
        demo.finish();
        return 0;
    }

    QApplication app(argc, argv);
    ShownWindow shown;
    shown.setWindowTitle("quarvdemo");
    shown.resize(kWidth, kHeight);
    shown.show();
    Demo demo(driver, &shown, &shown.last, out);
    if (!demo.start()) return 1;
    int n = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!demo.frame(n++) || (frames > 0 && n >= frames)) {
            timer.stop();
            app.quit();
        }
    });
    timer.start(40);
    const int result = app.exec();
    demo.finish();
    return result;
}
