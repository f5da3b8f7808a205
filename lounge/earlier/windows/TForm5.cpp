/*
 * Builds the "Registration" dialog and sends a new account through the lounge session. Typed name
 * keys are filtered in eventFilter, and on Register the whole name is filtered again, because
 * pasted text bypasses the key filter. A name beginning with "[" reveals the team password box.
 * Register checks the name and e-mail with registrationCode, uses the team password or a generated
 * one, and closes only once accountRequest succeeds. Cancel, Esc and the close box clear the name
 * and e-mail and reject.
 */
#include "lounge/earlier/windows/TForm5.h"

#include "lounge/AccountRequests.h"
#include "lounge/LoungeSession.h"
#include "lounge/earlier/NameFilter.h"
#include "lounge/earlier/windows/EarlierHost.h"
#include "lounge/sharedwindows/ButtonRow.h"
#include "lounge/sharedwindows/Skin.h"
#include "platform/qt/Application.h"
#include "platform/qt/MessageBoxes.h"
#include "platform/qt/TextConvert.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using platform::fromQString;

namespace lounge::earlier {

TForm5::TForm5(EarlierHost& host, QWidget* parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Registration"));
    setModal(true);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The filter sees each key before the box does, so a dropped key never reaches the text.
    Edit1->installEventFilter(this);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setEchoMode(QLineEdit::Password);
    Label5 = makeLabel(QStringLiteral("Team Password"), this, "Label5");
    // The team password row stays hidden until Edit1Change sees a leading "[".
    Edit3->hide();
    Label5->hide();

    auto* layout = new QVBoxLayout(this);
    QLabel* heading = makeLabel(QStringLiteral("Enter Personna and Email Address"), this, "Label3");
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* grid = new QGridLayout;
    grid->addWidget(makeLabel(QStringLiteral("Racing Personna"), this, "Label1"), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(makeLabel(QStringLiteral("Valid Email Address"), this, "Label2"), 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(Label5, 2, 0);
    grid->addWidget(Edit3, 2, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addWidget(makeLabel(QStringLiteral("Your Password will be Emailed to you"), this, "Label4"));
    layout->addStretch(1);
    std::tie(Button1, Button2) = addButtonRow(this, layout, QStringLiteral("Register"), QStringLiteral("Cancel"),
                                              "Button1", "Button2", [this] { Button1Click(); },
                                              [this] { Button2Click(); });
    connect(Edit1, &QLineEdit::textChanged, this, platform::guarded([this] { Edit1Change(); }));
    resize(400, 210);
}

void TForm5::Edit1Change()
{
    // Once shown, the team row stays visible even if the "[" is removed later; nothing here hides
    // it again.
    if (Edit1->text().startsWith(QLatin1Char('['))) {
        Label5->show();
        Edit3->show();
    }
}

void TForm5::Button1Click()
{
    // Pasted text passes no key filter: the name is filtered whole here.
    const std::string name = nameFilter(fromQString(Edit1->text()));
    const std::string email = fromQString(Edit2->text());
    const int code = registrationCode(false, name, email);
    // A nonzero code shows its message and sends nothing, and the window stays open.
    if (code != 0) {
        platform::messageBoxes().information(this, registrationMessage(code));
        return;
    }
    const std::string team = fromQString(Edit3->text());
    // An empty team box means a generated password, even for a name beginning with "[".
    const std::string password = team.empty() ? generatedPassword() : team;
    // A server whose host or port cannot be used shows "Error Connecting" and changes
    // nothing, so the next Login stays a login.
    if (!m_host.session().accountRequest(1, registrationPayload(name, password, email), m_host.serverChoice()))
        return;
    // The main window's password box is emptied only after the request has gone.
    m_host.emptyPasswordBox();
    platform::messageBoxes().information(this, kRegistrationSubmitted);
    done(Accepted);
}

void TForm5::Button2Click()
{
    // Only the name and e-mail are cleared; the team box keeps its text.
    Edit1->clear();
    Edit2->clear();
    // The base reject is called directly because reject is overridden to come here.
    QDialog::reject();
}

void TForm5::reject()
{
    Button2Click();
}

bool TForm5::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        // A key that types a character goes through the name filter; control keys
        // (editing, shortcuts) are the box's own.
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Only a single character at or above 0x20, other than DEL, counts as typing. Backspace,
        // for example, yields 0x08 and passes to the box.
        const bool types = text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() != 0x7F;
        // A character beyond Latin-1 is dropped outright, and any other is dropped when
        // Combo1KeyPress rejects it. Returning true swallows the key.
        if (types && (text[0].unicode() > 0xFF || !Combo1KeyPress(static_cast<char>(text[0].unicode()))))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace lounge::earlier
