/*
 * Shows the frames a renderer presents and relays messages posted to it onto the widget's own
 * thread. present maps the frame's pixel format to a QImage format, copies the pixels and hands
 * the copy to the widget's thread, where paintEvent draws it. post queues each message as a later
 * call of the handler set by setMessageHandler, and bringToFront is queued the same way.
 */
#include "platform/qt/D3DFrameWidget.h"

#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QThread>

namespace platform {
namespace {

// The renderer's pixel format numbers of the frames it presents.
constexpr uint32_t kR5G6B5 = 23, kX1R5G5B5 = 24, kX8R8G8B8 = 22, kA8R8G8B8 = 21;

}  // namespace

D3DFrameWidget::D3DFrameWidget(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted, either black or the frame, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(64, 48);
}

bool D3DFrameWidget::ownedByCallingThread() const { return QThread::currentThread() == thread(); }

bool D3DFrameWidget::post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // The queued call may run after the widget is gone; the guarded pointer makes it do nothing
    // then, and with no handler set the message is dropped.
    QPointer<D3DFrameWidget> self(this);
    return QMetaObject::invokeMethod(
        this,
        [self, message, wParam, lParam] {
            if (self && self->m_handler) self->m_handler(message, wParam, lParam);
        },
        Qt::QueuedConnection);
}

void D3DFrameWidget::bringToFront() {
    QMetaObject::invokeMethod(this, [this] {
        raise();
        activateWindow();
    }, Qt::QueuedConnection);
}

void D3DFrameWidget::present(const PresentedFrame& frame) {
    QImage::Format format;
    switch (frame.format) {
    case kR5G6B5: format = QImage::Format_RGB16; break;
    case kX1R5G5B5: format = QImage::Format_RGB555; break;
    // Format_RGB32 ignores the top byte, so the A8R8G8B8 frames show fully opaque.
    case kX8R8G8B8: case kA8R8G8B8: format = QImage::Format_RGB32; break;
    // A format not listed drops the frame, and the last one stays on show.
    default: return;
    }
    // The pixels are the renderer's until the call returns: keep a copy.
    QImage copy = QImage(frame.bits, frame.width, frame.height, frame.pitch, format).copy();
    // On the widget's own thread the frame is stored at once; from another thread the copy travels
    // in a queued call, so m_frame and update() are only touched on the widget's thread.
    QMetaObject::invokeMethod(this, [this, copy] {
        m_frame = copy;
        update();
    }, ownedByCallingThread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

void D3DFrameWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_frame.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // The frame is stretched over the whole widget, whatever its own size.
    painter.drawImage(rect(), m_frame);
}

}  // namespace platform
