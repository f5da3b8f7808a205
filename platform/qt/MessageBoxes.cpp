/*
 * Provides the Qt form of the message-box interface and the switch that lets tests put a recorder
 * in its place. messageBoxes returns the installed boxes or, with none installed, a file-level Qt
 * instance that shows each text in a modal plain-text QMessageBox. The base class's message and
 * ask fall back to information and confirm, dropping title and icon. The recorder stores every box
 * and pops scripted answers.
 */
#include "platform/qt/MessageBoxes.h"

#include "platform/qt/TextConvert.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {
namespace {

QString displayText(const std::string& text)
{
    QString shown = toQString(text);
    // Windows line ends go first, so "\r\n" becomes one break, not two; a lone "\r" then becomes a
    // break too. Example: "a\r\nb\rc" gives "a\nb\nc".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QMessageBox::Icon qtIcon(BoxIcon icon)
{
    switch (icon) {
        case BoxIcon::Information: return QMessageBox::Information;
        case BoxIcon::Warning: return QMessageBox::Warning;
        case BoxIcon::Error: return QMessageBox::Critical;
        case BoxIcon::Question: return QMessageBox::Question;
        case BoxIcon::None: break;
    }
    // BoxIcon::None gives no icon.
    return QMessageBox::NoIcon;
}

class QtMessageBoxes : public MessageBoxes {
public:
    void information(QWidget* parent, const std::string& text) override
    {
        // The lounge's boxes take the application's name as their title.
        message(parent, fromQString(QApplication::applicationName()), text, BoxIcon::Information);
    }

    bool confirm(QWidget* parent, const std::string& text, ConfirmButtons buttons) override
    {
        return ask(parent, fromQString(QApplication::applicationName()), text, BoxIcon::Question, buttons);
    }

    void message(QWidget* parent, const std::string& title, const std::string& text, BoxIcon icon) override
    {
        QMessageBox box(qtIcon(icon), toQString(title), displayText(text), QMessageBox::Ok, parent);
        // Plain text keeps Qt from reading the programs' texts as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }

    bool ask(QWidget* parent, const std::string& title, const std::string& text, BoxIcon icon,
             ConfirmButtons buttons) override
    {
        // Example: OkCancel gives Ok and Cancel, OkAbort gives Ok and Abort, YesNo gives Yes and
        // No.
        const QMessageBox::StandardButton yes = buttons == ConfirmButtons::YesNo ? QMessageBox::Yes : QMessageBox::Ok;
        const QMessageBox::StandardButton other = buttons == ConfirmButtons::OkAbort  ? QMessageBox::Abort
                                                  : buttons == ConfirmButtons::OkCancel ? QMessageBox::Cancel
                                                                                        : QMessageBox::No;
        QMessageBox box(qtIcon(icon), toQString(title), displayText(text), yes | other, parent);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(yes);
        // Escape or closing the box answers with the other button, so it counts as no.
        box.setEscapeButton(other);
        // True only when the Ok or Yes button was pressed.
        return box.exec() == yes;
    }
};

// Lives for the whole process, so messageBoxes can always return a reference.
QtMessageBoxes g_qtBoxes;
MessageBoxes* g_boxes = nullptr;

}  // namespace

void MessageBoxes::message(QWidget* parent, const std::string&, const std::string& text, BoxIcon)
{
    information(parent, text);
}

bool MessageBoxes::ask(QWidget* parent, const std::string&, const std::string& text, BoxIcon,
                       ConfirmButtons buttons)
{
    return confirm(parent, text, buttons);
}

MessageBoxes& messageBoxes()
{
    // The installed boxes are not owned; they must outlive their installation.
    return g_boxes ? *g_boxes : g_qtBoxes;
}

void setMessageBoxes(MessageBoxes* boxes)
{
    g_boxes = boxes;
}

void RecordingMessageBoxes::information(QWidget*, const std::string& text)
{
    // Information boxes record OkAbort as buttons, an empty title and no icon, since they have
    // none of these.
    boxes.push_back({Box::Information, text, ConfirmButtons::OkAbort, {}, BoxIcon::None});
}

bool RecordingMessageBoxes::confirm(QWidget*, const std::string& text, ConfirmButtons buttons)
{
    boxes.push_back({Box::Confirmation, text, buttons, {}, BoxIcon::None});
    // With no scripted answer left, every confirmation is answered OK.
    if (answers.empty())
        return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

void RecordingMessageBoxes::message(QWidget*, const std::string& title, const std::string& text, BoxIcon icon)
{
    boxes.push_back({Box::Information, text, ConfirmButtons::OkAbort, title, icon});
}

bool RecordingMessageBoxes::ask(QWidget*, const std::string& title, const std::string& text, BoxIcon icon,
                                ConfirmButtons buttons)
{
    boxes.push_back({Box::Confirmation, text, buttons, title, icon});
    if (answers.empty())
        return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

// The texts in the order the boxes were shown.
std::vector<std::string> RecordingMessageBoxes::texts() const
{
    std::vector<std::string> all;
    for (const Box& box : boxes)
        all.push_back(box.text);
    return all;
}

}  // namespace platform
