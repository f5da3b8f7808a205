/*
 * A line edit that, when unfocused and too narrow, paints a middle-elided copy of its text itself
 * and otherwise leaves painting to QLineEdit; the tooltip follows every text change.
 */
#include "platform/qt/PathEdit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace platform {

TPathEdit::TPathEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { setToolTip(text); });
}

int TPathEdit::textWidth() const
{
    // The frame and the line edit's own margin around its text, on both sides.
    const QMargins margins = textMargins();
    // The 8 pixels are the 4 that paintEvent insets on each side, so the elided text fits the area
    // it is drawn in.
    return contentsRect().width() - margins.left() - margins.right() - 8;
}

QString TPathEdit::shownText() const
{
    // While editing, or in any echo mode other than Normal, the real text is returned so
    // QLineEdit's own painting applies.
    if (hasFocus() || echoMode() != Normal)
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, textWidth());
}

void TPathEdit::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    // Text that fits comes back unchanged from elidedText, so QLineEdit paints it as usual.
    if (shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    // Only the frame and background come from the style; the elided text is drawn here.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    QRect area = contentsRect().marginsRemoved(textMargins());
    area.adjust(4, 0, -4, 0);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, shown);
}

}  // namespace platform
