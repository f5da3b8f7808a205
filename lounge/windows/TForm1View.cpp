/*
 * Implements LoungeView over the main window TForm1. Each request of the lounge session becomes a
 * call on one of the form's controls, on its connection, on its own routines, or on the Form2 and
 * Form17 windows reached through windows(). The class holds only the form reference, so every
 * piece of state it reads or changes lives in the form and its MainState. Socket work here goes
 * through the form's connection(), closeSocket and writeSocket.
 */
#include "lounge/windows/TForm1View.h"
#include "lounge/sharedwindows/LoungeConnection.h"
#include "lounge/sharedwindows/MainWindowParts.h"

#include "lounge/windows/LoungeWindows.h"
#include "lounge/ServerTable.h"
#include "lounge/sharedwindows/Skin.h"
#include "lounge/windows/TForm1.h"
#include "lounge/windows/TForm17.h"
#include "lounge/windows/TForm2.h"
#include "platform/qt/DsFancyButton.h"
#include "platform/qt/MessageBoxes.h"
#include "platform/qt/TextConvert.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTcpSocket>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

using platform::toQString;

namespace lounge {

bool TForm1View::connectionOpen() const
{
    return m_form.connection().isOpen();
}

void TForm1View::openConnection(const std::string& host, int port)
{
    m_form.connection().open(host, port);
}

// Closing goes through the form's closeSocket, not through connection() as opening does.
void TForm1View::closeConnection()
{
    m_form.closeSocket();
}

void TForm1View::write(const std::string& message)
{
    m_form.writeSocket(message);
}

bool TForm1View::loungeVisible() const
{
    // The lounge counts as visible while the main window itself is visible; race mode's hideLounge
    // hides that window.
    return m_form.isVisible();
}

void TForm1View::clearChat()
{
    m_form.RichEdit1->clear();
}

void TForm1View::systemLine(const std::string& text)
{
    m_form.sendmess(text);
}

void TForm1View::chatLine(const std::string& text, std::optional<Rgb> colour)
{
    // Without a colour, the line takes whatever colour the chat box is set to at the moment.
    if (!colour) {
        m_form.addChatLine(text, m_form.RichEdit1->textColor());
        return;
    }
    m_form.addChatLine(text, toQColor(*colour));
    // The next uncoloured line takes the chat box's own font colour again.
    m_form.RichEdit1->setTextColor(m_form.RichEdit1->palette().color(QPalette::Text));
}

void TForm1View::enableLinks()
{
    m_form.findurl();
}

void TForm1View::emptyChatInput()
{
    m_form.Edit3->clear();
}

void TForm1View::focusChatInput()
{
    m_form.Edit3->setFocus();
}

void TForm1View::clearUsers()
{
    m_form.ListBox1->clear();
}

void TForm1View::addUser(const std::string& name)
{
    m_form.ListBox1->addItem(toQString(name));
}

void TForm1View::clearRaces()
{
    m_form.ListView1->clear();
}

void TForm1View::addRace(const RaceRow& row)
{
    addRaceRow(*m_form.ListView1, row);
}

void TForm1View::setRaceDetailsLine(const std::string& text)
{
    m_form.Edit6->setText(toQString(text));
}

void TForm1View::showRaceDetailsLine()
{
    m_form.Edit6->show();
}

void TForm1View::setTracksets(const std::vector<std::string>& items)
{
    // The trackset choices live in the Race Details window Form2, not in the main window.
    m_form.windows().Form2->tracklist(items);
}

void TForm1View::setServerClock(const std::string& text)
{
    m_form.Edit8->setText(toQString(text));
}

void TForm1View::setLocalClock(const std::string& text)
{
    m_form.Edit9->setText(toQString(text));
}

void TForm1View::setLocalAddress(const std::string& text)
{
    m_form.Edit4->setText(toQString(text));
}

// The check box mirrors the connection. ComboBox2, whose text TForm5 passes to openConnection, is
// locked while connected so the server cannot be switched under an open connection.
void TForm1View::setConnected(bool connected)
{
    m_form.CheckBox1->setChecked(connected);
    m_form.ComboBox2->setEnabled(!connected);
}

void TForm1View::setButtonMode(const std::string& mode)
{
    m_form.setbmode(mode);
}

void TForm1View::setLoginEnabled(bool on)
{
    m_form.DsFancyButton1->setEnabled(on);
}

void TForm1View::setCreateEnabled(bool on)
{
    m_form.DsFancyButton2->setEnabled(on);
}

void TForm1View::setJoinEnabled(bool on)
{
    m_form.DsFancyButton5->setEnabled(on);
}

void TForm1View::messageBox(const std::string& text)
{
    platform::messageBoxes().information(&m_form, text);
}

bool TForm1View::confirm(const std::string& text)
{
    return platform::messageBoxes().confirm(&m_form, text, platform::ConfirmButtons::OkCancel);
}

void TForm1View::playSound(const std::string& name)
{
    m_form.makesound(name);
}

// Form2's racescreen fills the boxes and then blocks in exec until that window closes.
void TForm1View::showRaceDetails(const RaceDetailsSetup& setup)
{
    m_form.windows().Form2->racescreen(setup);
}

int TForm1View::crcscan(const std::string& listName)
{
    return m_form.crcscan(listName);
}

// Saves the current server table to the last-used server file in the install folder, then has
// Form17 run serverload. A failed write throws before Form17 is touched.
void TForm1View::writeLastUsedServers()
{
    const MainState& state = m_form.state;
    if (!writeserverfile(state.servers, serverFilePath(state.installFolder, ServerFile::LastUsed)))
        throw std::runtime_error("the last-used server file could not be written");
    m_form.windows().Form17->serverload();
}

void TForm1View::enterRaceMode(RaceModeEntry entry, const std::string& payload)
{
    m_form.raceModeEntered(entry, payload);
}

void TForm1View::rosterText(const std::string& text)
{
    m_form.joiner(text);
}

void TForm1View::undoHostsRedirect()
{
    m_form.undoHostsRedirect();
}

void TForm1View::resetRaceMonitor() {}

void TForm1View::idleCheck()
{
    m_form.idleCheck();
}

void TForm1View::infoMessage(const std::string& code)
{
    m_form.infoMessage(code);
}

void TForm1View::reportException(const std::string& what)
{
    m_form.AppException(what);
}

}  // namespace lounge
