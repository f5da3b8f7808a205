/*
 * Builds the Reset Server dialog on the skinned TForm15 page: one labelled box for the code and a
 * Continue and Cancel pair. Continue writes the code on the main window's socket only when it is
 * non-empty and resetCodeSendable accepts it.
 */
#include "lounge/windows/TForm9.h"

#include "lounge/ModeratorTools.h"
#include "lounge/windows/LoungeWindows.h"
#include "lounge/sharedwindows/Skin.h"
#include "lounge/windows/TForm1.h"
#include "platform/qt/Application.h"
#include "platform/qt/DsFancyButton.h"
#include "platform/qt/TextConvert.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace lounge {

TForm9::TForm9(LoungeWindows& windows) : TForm15(windows, QStringLiteral("Reset Server"))
{
    setObjectName(QStringLiteral("Form9"));

    QFrame* panel = makePanel(this, QStringLiteral("Panel2"));
    auto* row = new QHBoxLayout(panel);
    auto* label = new QLabel(QStringLiteral("Enter Reset Code"), panel);
    label->setObjectName(QStringLiteral("Label2"));
    label->setTextFormat(Qt::PlainText);
    Edit1 = new QLineEdit(panel);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(160);
    row->addWidget(label);
    row->addWidget(Edit1, 1);
    body()->addWidget(panel);

    std::tie(DsFancyButton1, DsFancyButton2) =
        addButtonRow(QStringLiteral("Continue"), QStringLiteral("Cancel"), [this] { DsFancyButton1Click(); },
                     [this] { DsFancyButton2Click(); });

    resize(380, 140);
}

void TForm9::DsFancyButton1Click()
{
    const std::string code = platform::fromQString(Edit1->text());
    // An empty code is never passed to resetCodeSendable.
    if (!code.empty() && resetCodeSendable(code))
        windows().Form1->writeSocket(code);
    // The box is emptied and the window closed whether or not the code went out, so a refused code
    // is dropped without any message.
    Edit1->clear();
    close();
}

void TForm9::DsFancyButton2Click()
{
    close();
}

}  // namespace lounge
