/*
 * Appends one coloured line to a QTextEdit through a cursor at the document's end. Links found in
 * the text become underlined anchors, and afterwards the scroll position is either restored or
 * moved to the end.
 */
#include "lounge/sharedwindows/ChatBox.h"

#include "lounge/LoungeText.h"
#include "platform/qt/TextConvert.h"

#include <QColor>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

namespace lounge {

void appendChatLine(QTextEdit& box, const std::string& text, const QColor& colour, bool links, bool keepView)
{
    using platform::toQString;
    QScrollBar* bar = box.verticalScrollBar();
    // Taken before inserting, since new text can move the bar.
    const int kept = bar->value();
    QTextCursor cursor(box.document());
    cursor.movePosition(QTextCursor::End);
    // The first line goes into the empty first block, so no blank line leads the box.
    if (!box.document()->isEmpty())
        cursor.insertBlock();
    QTextCharFormat format;
    format.setForeground(colour);
    std::size_t done = 0;
    if (links) {
        for (const ChatLink& link : findLinks(text)) {
            // Plain text up to the link is inserted first, then the link's own characters as the
            // anchor; `done` then moves past it.
            cursor.insertText(toQString(std::string_view(text).substr(done, link.start - done)), format);
            QTextCharFormat anchor = format;
            anchor.setAnchor(true);
            anchor.setAnchorHref(toQString(link.address));
            anchor.setFontUnderline(true);
            cursor.insertText(toQString(std::string_view(text).substr(link.start, link.length)), anchor);
            done = link.start + link.length;
        }
    }
    cursor.insertText(toQString(std::string_view(text).substr(done)), format);
    box.setTextColor(colour);
    // Otherwise the maximum, read after inserting, brings the new line into view.
    bar->setValue(keepView ? kept : bar->maximum());
}

}  // namespace lounge
