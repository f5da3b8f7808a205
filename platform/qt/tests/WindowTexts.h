// For window tests: the texts of a window that a user cannot read whole. A shown label,
// button or check box needs room for its text (a word-wrapped label the height its lines
// take at its width), a read-only or disabled line box room for the text it shows; each
// lies inside the window and inside every widget around it, and no two overlap; a list's
// column headings show whole. The checks save the window's picture with saveShot.
#pragma once

#include "platform/qt/tests/WindowShot.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QWidget>

#include <vector>

namespace windowtest {

namespace detail {

inline QString textOf(const QWidget* widget)
{
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* box = qobject_cast<const QLineEdit*>(widget))
        return box->isReadOnly() || !box->isEnabled() ? box->displayText() : QString();
    return {};
}

// Room the widget lacks for its text, described; empty when the text shows whole.
inline QString lacking(const QWidget* widget, const QString& text)
{
    const QFontMetrics metrics = widget->fontMetrics();
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        const QRect inside = label->contentsRect();
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            return label->height() < needed ? QStringLiteral("height %1 < %2").arg(label->height()).arg(needed) : QString();
        }
        const QSize needed = metrics.size(0, text);
        if (inside.width() < needed.width() || inside.height() < needed.height())
            return QStringLiteral("%1x%2 < %3x%4")
                .arg(inside.width()).arg(inside.height()).arg(needed.width()).arg(needed.height());
        return {};
    }
    if (qobject_cast<const QCheckBox*>(widget)) {
        const QSize needed = widget->sizeHint();
        return widget->width() < needed.width() ? QStringLiteral("width %1 < %2").arg(widget->width()).arg(needed.width())
                                                : QString();
    }
    if (qobject_cast<const QPushButton*>(widget)) {
        // The style's frame and a little air on each side.
        const int needed = metrics.horizontalAdvance(text) + 8;
        const int height = metrics.height();
        if (widget->width() < needed || widget->height() < height)
            return QStringLiteral("%1x%2 < %3x%4").arg(widget->width()).arg(widget->height()).arg(needed).arg(height);
        return {};
    }
    if (auto* box = qobject_cast<const QLineEdit*>(widget)) {
        QStyleOptionFrame option;
        option.initFrom(box);
        option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
        const QMargins margins = box->textMargins();
        // Qt keeps two pixels on each side of the text inside the contents.
        const int room = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box).width() -
                         margins.left() - margins.right() - 4;
        const int needed = metrics.horizontalAdvance(text);
        return room < needed ? QStringLiteral("width %1 < %2").arg(room).arg(needed) : QString();
    }
    return {};
}

}  // namespace detail

// One line per text that does not show whole: its widget's name, its text and why.
inline QStringList cutTexts(QWidget& window)
{
    struct Shown {
        QWidget* widget;
        QRect area;  // in the window's coordinates
    };
    std::vector<Shown> shown;
    QStringList cut;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window))
            continue;
        if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            for (int section = 0; section < header->count(); ++section) {
                if (header->isSectionHidden(section))
                    continue;
                const QString heading = header->model()->headerData(section, header->orientation()).toString();
                const int needed = header->fontMetrics().horizontalAdvance(heading) +
                                   2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
                if (header->sectionSize(section) < needed)
                    cut << header->parentWidget()->objectName() + QStringLiteral(" heading \"") + heading +
                               QStringLiteral("\": width %1 < %2").arg(header->sectionSize(section)).arg(needed);
            }
            continue;
        }
        const QString text = detail::textOf(widget);
        if (text.trimmed().isEmpty())
            continue;
        const QString name = (widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                             : widget->objectName()) +
                             QStringLiteral(" \"") + text + QStringLiteral("\": ");
        const QRect area(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        for (QWidget* around = widget->parentWidget(); around; around = around->parentWidget()) {
            const QRect aroundArea(around == &window ? QPoint(0, 0) : around->mapTo(&window, QPoint(0, 0)),
                                   around->size());
            if (!aroundArea.contains(area)) {
                cut << name + QStringLiteral("outside ") + around->objectName();
                break;
            }
            if (around == &window)
                break;
        }
        const QString why = detail::lacking(widget, text);
        if (!why.isEmpty())
            cut << name + why;
        shown.push_back({widget, area});
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t k = i + 1; k < shown.size(); ++k)
            if (shown[i].area.intersects(shown[k].area) && !shown[i].widget->isAncestorOf(shown[k].widget) &&
                !shown[k].widget->isAncestorOf(shown[i].widget))
                cut << shown[i].widget->objectName() + QStringLiteral(" overlaps ") + shown[k].widget->objectName();
    return cut;
}

// Checks that the shown window's texts show whole, then saves its picture as
// "<name>.png" (or "<name>-800x600.png" once it has been resized to a small screen).
inline void checkTextsAndSave(QWidget& window, const QString& name)
{
    QCoreApplication::processEvents();
    const QStringList cut = windowtest::cutTexts(window);
    QVERIFY2(cut.isEmpty(), qPrintable(name + ": " + cut.join(QStringLiteral("; "))));
    QVERIFY(!saveShot(window.grab(), name + QStringLiteral(".png")).isEmpty());
}

// Shows the window at its default size and then on a small screen's whole area (a
// borderless pop-up, which nobody resizes, only at its own size).
inline void checkWindow(QWidget& window, const char* name)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    checkTextsAndSave(window, QString::fromLatin1(name));
    if (window.windowFlags() & Qt::FramelessWindowHint)
        return;
    window.resize(800, 600);
    QVERIFY2(window.width() <= 800 && window.height() <= 600,
             qPrintable(QStringLiteral("%1: %2x%3").arg(name).arg(window.width()).arg(window.height())));
    checkTextsAndSave(window, QString::fromLatin1(name) + QStringLiteral("-800x600"));
}

}  // namespace windowtest
