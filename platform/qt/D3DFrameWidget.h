// A window for the Direct3D 8 stand-in: shows each presented frame, serves messages
// posted to it on the thread that owns it (the GUI thread), and comes to the front
// when asked. A game host hands it to the renderer as its window.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

#include "platform/Window.h"

namespace platform {

class D3DFrameWidget : public QWidget, public Window {
    Q_OBJECT
public:
    // Called on the widget's thread for each posted message.
    using MessageHandler = std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)>;

    explicit D3DFrameWidget(QWidget* parent = nullptr);
    void setMessageHandler(MessageHandler handler) { m_handler = std::move(handler); }
    const QImage& frame() const { return m_frame; }

    bool ownedByCallingThread() const override;
    bool post(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void bringToFront() override;
    void present(const PresentedFrame& frame) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_frame;
    MessageHandler m_handler;
};

}  // namespace platform
