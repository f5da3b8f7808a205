#include "platform/qt/MessageBoxes.h"

#include "platform/qt/TextConvert.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {
namespace {

QString displayText(const std::string& text)
{
    QString shown = toQString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

class QtMessageBoxes : public MessageBoxes {
public:
    void information(QWidget* parent, const std::string& text) override
    {
        QMessageBox box(QMessageBox::Information, QApplication::applicationName(), displayText(text),
                        QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }

    bool confirm(QWidget* parent, const std::string& text, ConfirmButtons buttons) override
    {
        const QMessageBox::StandardButton other =
            buttons == ConfirmButtons::OkAbort ? QMessageBox::Abort : QMessageBox::Cancel;
        QMessageBox box(QMessageBox::Question, QApplication::applicationName(), displayText(text),
                        QMessageBox::Ok | other, parent);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(other);
        return box.exec() == QMessageBox::Ok;
    }
};

QtMessageBoxes g_qtBoxes;
MessageBoxes* g_boxes = nullptr;

}  // namespace

MessageBoxes& messageBoxes()
{
    return g_boxes ? *g_boxes : g_qtBoxes;
}

void setMessageBoxes(MessageBoxes* boxes)
{
    g_boxes = boxes;
}

void RecordingMessageBoxes::information(QWidget*, const std::string& text)
{
    boxes.push_back({Box::Information, text, ConfirmButtons::OkAbort});
}

bool RecordingMessageBoxes::confirm(QWidget*, const std::string& text, ConfirmButtons buttons)
{
    boxes.push_back({Box::Confirmation, text, buttons});
    if (answers.empty())
        return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

std::vector<std::string> RecordingMessageBoxes::texts() const
{
    std::vector<std::string> all;
    for (const Box& box : boxes)
        all.push_back(box.text);
    return all;
}

}  // namespace platform
