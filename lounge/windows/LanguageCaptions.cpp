/*
 * Fills the lounge windows' controls from a language file by walking the slot table and the values
 * side by side. Each slot names a window and a control by object name: the window is found among
 * all the lounge windows, the control among its children, and the text is set according to the
 * control's kind. Scroll-caption slots are not shown on any control; they are stored in the main
 * window's state instead. A slot whose window or control cannot be found is skipped without a
 * message, so the remaining slots still apply.
 */
#include "lounge/windows/LanguageCaptions.h"

#include "lounge/LanguageFile.h"
#include "lounge/windows/LoungeWindows.h"
#include "lounge/windows/TForm1.h"
#include "platform/qt/DsFancyButton.h"
#include "platform/qt/TextConvert.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTreeWidget>
#include <QWidget>

using platform::toQString;

namespace lounge {
namespace {

// Searches the windows in creation order and returns the first whose object name matches. It
// returns nullptr when none does, for example before create() has run and all() is still empty.
QWidget* windowNamed(const LoungeWindows& windows, const char* name)
{
    for (QWidget* window : windows.all())
        if (window->objectName() == QLatin1String(name))
            return window;
    return nullptr;
}

// Labels are tested before buttons, and any other widget that has a "text" property, such as a
// line edit, comes last. A control that matches none of these keeps its text.
void setCaption(QWidget* control, const std::string& value)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(toQString(labelText(value)));
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(toQString(value));  // Qt reads "&" marks as the language file means them
    else if (control->metaObject()->indexOfProperty("text") >= 0)
        control->setProperty("text", toQString(labelText(value)));
}

}  // namespace

void applyLanguage(LoungeWindows& windows, const std::vector<std::string>& values)
{
    const auto& table = languageSlots();
    TForm1* main = windows.Form1;
    // Both bounds apply: values beyond the table are dropped, and a short file leaves the later
    // slots as they were.
    for (std::size_t n = 0; n < values.size() && n < table.size(); ++n) {
        const LanguageSlot& slot = table[n];
        if (slot.kind == SlotKind::ScrollCaption) {
            // Without a main window the scroll caption is dropped; it is never placed on a control
            // here.
            if (main)
                main->state.scrollCaptions[static_cast<std::size_t>(slot.index)] = values[n];
            continue;
        }
        QWidget* window = windowNamed(windows, slot.window);
        if (!window)
            continue;
        QWidget* control = window->findChild<QWidget*>(QLatin1String(slot.control));
        if (!control)
            continue;
        // A column slot's index picks the header column. A control of this kind that is not a tree
        // widget is left unchanged.
        if (slot.kind == SlotKind::Column) {
            if (auto* list = qobject_cast<QTreeWidget*>(control))
                list->headerItem()->setText(slot.index, toQString(labelText(values[n])));
            continue;
        }
        setCaption(control, values[n]);
    }
    // Uses scroll caption 0 whatever the file held, so the button shows whatever the state keeps
    // there when the file gave no value for it.
    if (main && main->DsFancyButton16)
        main->DsFancyButton16->setText(toQString(main->state.scrollCaptions[0]));
}

}  // namespace lounge
