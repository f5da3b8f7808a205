/*
 * A borderless modal pop-up menu whose two plain-text labels act as menu items. The dialog watches
 * mouse events on its own labels: a release runs that item, and moving over a label or entering it
 * turns it white and the other black. "Copy to Clipboard" puts the host chat box's selected text
 * on the clipboard as plain text. popUpAt sizes the menu, places it and blocks until an item
 * closes it.
 */
#include "lounge/sharedwindows/TForm12.h"

#include "lounge/sharedwindows/LoungeHost.h"
#include "platform/qt/Application.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QVBoxLayout>

namespace lounge {

namespace {

void setCaptionColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

TForm12::TForm12(LoungeHost& host) : m_host(host)
{
    setObjectName(QStringLiteral("Form12"));
    // With no frame, the labels are the only way to close the menu.
    setWindowFlag(Qt::FramelessWindowHint);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    Label1 = new QLabel(QStringLiteral("Copy to Clipboard"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("Cancel"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    for (QLabel* label : {Label1, Label2}) {
        label->setTextFormat(Qt::PlainText);
        // Mouse tracking delivers MouseMove without a button held, so hovering highlights an item.
        label->setMouseTracking(true);
        label->installEventFilter(this);
        layout->addWidget(label);
    }
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xB0, 0xB0, 0xB0));
    setPalette(palette);
}

void TForm12::popUpAt(const QPoint& screenPoint)
{
    adjustSize();
    move(screenPoint);
    // exec() runs a nested event loop until one of the items calls close().
    exec();
}

void TForm12::Label1Click()
{
    QTextEdit* chat = m_host.chatBox();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // If either the chat box or the clipboard is missing, nothing is copied, but the menu still
    // closes. With no selection, the clipboard receives an empty text.
    if (chat && clipboard)
        clipboard->setText(chat->textCursor().selection().toPlainText());
    close();
}

void TForm12::Label2Click()
{
    close();
}

void TForm12::Label1MouseMove()
{
    setCaptionColour(Label1, QColor(0xFF, 0xFF, 0xFF));
    setCaptionColour(Label2, QColor(0, 0, 0));
}

void TForm12::Label2MouseMove()
{
    setCaptionColour(Label2, QColor(0xFF, 0xFF, 0xFF));
    setCaptionColour(Label1, QColor(0, 0, 0));
}

bool TForm12::eventFilter(QObject* watched, QEvent* event)
{
    const bool first = watched == Label1;
    // Events for any other object go to the default handling unchanged.
    if (watched != Label1 && watched != Label2)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonRelease) {
        // A release consumes the event and runs the item inside guarded, so an exception from the
        // handler is caught there and never escapes the event filter.
        platform::guarded([this, first] { first ? Label1Click() : Label2Click(); })();
        return true;
    }
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)
        first ? Label1MouseMove() : Label2MouseMove();
    return QDialog::eventFilter(watched, event);
}

}  // namespace lounge
