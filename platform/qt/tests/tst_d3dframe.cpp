// The frame window shows what the Direct3D 8 stand-in presents to it.
#include <QApplication>
#include <QCoreApplication>
#include <QtTest>

#include "platform/d3d8/Direct3D8.h"
#include "platform/qt/D3DFrameWidget.h"
#include "platform/qt/tests/WindowShot.h"

// Draws one frame through the d3d8 device into a D3DFrameWidget, then checks the pixels the widget
// shows and that a posted message reaches its handler.
class D3DFrameTest : public QObject {
    Q_OBJECT
private slots:
    void presentShowsTheFrame() {
        platform::D3DFrameWidget window;
        window.resize(160, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        d3d8::Direct3D8* d3d = d3d8::Direct3DCreate8(d3d8::kSdkVersion);
        QVERIFY(d3d);
        d3d8::PresentParameters p;
        p.backBufferWidth = 160;
        p.backBufferHeight = 120;
        p.backBufferFormat = d3d8::FmtR5G6B5;
        p.backBufferCount = 1;
        p.swapEffect = d3d8::SwapFlip;
        p.deviceWindow = &window;
        d3d8::Direct3DDevice8* device = nullptr;
        QCOMPARE(d3d->CreateDevice(0, d3d8::DevTypeHal, &window, d3d8::CreateMultithreaded, &p, &device), d3d8::kOk);
        device->Clear(0, nullptr, d3d8::ClearTarget, 0x002060C0u, 1.0f, 0);
        const d3d8::Rect box{40, 30, 120, 90};
        device->Clear(1, &box, d3d8::ClearTarget, 0x00F8FC00u, 1.0f, 0);
        QCOMPARE(device->Present(nullptr, nullptr, nullptr, nullptr), d3d8::kOk);
        // The test waits until the widget holds a frame rather than assuming Present shows it at
        // once.
        QTRY_VERIFY(!window.frame().isNull());

        const QPixmap shot = window.grab();
        QVERIFY(!windowtest::saveShot(shot, QStringLiteral("d3d8-frame.png")).isEmpty());
        const QImage image = shot.toImage();
        // Each channel keeps its top bits and repeats them into the low ones: red 0x20 keeps 4 of
        // 31 and widens to 0x21, and green 0x60 keeps 24 of 63 and widens to 0x61.
        QCOMPARE(image.pixelColor(5, 5), QColor(0x21, 0x61, 0xC6));  // 0x2060C0 cut to 5-6-5 bits
        // Pixel (80,60) lies inside the cleared box, while (5,5) lies outside it; 0xF8 and 0xFC
        // are the largest 5- and 6-bit values, so both widen to 0xFF.
        QCOMPARE(image.pixelColor(80, 60), QColor(0xFF, 0xFF, 0x00));

        int served = 0;
        // The handler counts only the posted message with this wParam, and QTRY_COMPARE waits for
        // the event loop to deliver it.
        window.setMessageHandler([&](uint32_t message, uintptr_t wParam, intptr_t) { served += message == 1124 && wParam == 3; });
        QVERIFY(window.ownedByCallingThread());
        QVERIFY(window.post(1124, 3, 2));
        QTRY_COMPARE(served, 1);

        device->Release();
        d3d->Release();
        // Any misuse the d3d8 layer recorded during the test, including the releases, fails it
        // here.
        QVERIFY(d3d8::recordedMisuses().empty());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    D3DFrameTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_d3dframe.moc"
