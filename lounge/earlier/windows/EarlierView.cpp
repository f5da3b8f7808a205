/*
 * Carries out the lounge session's view requests on the main window. Each call goes to TForm1's
 * connection, its controls, its helper methods, or a dialog hook that EarlierWindows sets on it.
 * When a hook is empty, as with the main window on its own, the matching call does nothing. All
 * connection, chat and list state lives on TForm1, so this class holds nothing but a reference to
 * it.
 */
#include "lounge/earlier/windows/EarlierView.h"

#include "lounge/earlier/windows/TForm1.h"
#include "lounge/sharedwindows/LoungeConnection.h"
#include "lounge/sharedwindows/MainWindowParts.h"
#include "lounge/sharedwindows/Skin.h"
#include "platform/qt/MessageBoxes.h"
#include "platform/qt/TextConvert.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

using platform::toQString;

namespace lounge::earlier {

bool EarlierView::connectionOpen() const
{
    return m_form.connection().isOpen();
}

void EarlierView::openConnection(const std::string& host, int port)
{
    m_form.connection().open(host, port);
}

void EarlierView::closeConnection()
{
    m_form.closeSocket();
}

void EarlierView::write(const std::string& message)
{
    m_form.writeSocket(message);
}

bool EarlierView::loungeVisible() const
{
    return m_form.isVisible();
}

void EarlierView::clearChat()
{
    m_form.RichEdit1->clear();
}

void EarlierView::systemLine(const std::string& text)
{
    m_form.sendmess(text);
}

void EarlierView::chatLine(const std::string& text, std::optional<Rgb> colour)
{
    if (!colour) {
        // With no colour given, the line takes the chat box's current text colour.
        m_form.addChatLine(text, m_form.RichEdit1->textColor());
        return;
    }
    m_form.addChatLine(text, toQColor(*colour));
    // After a coloured line the box's text colour goes back to the palette's text colour, which
    // uncoloured lines then take.
    m_form.RichEdit1->setTextColor(m_form.RichEdit1->palette().color(QPalette::Text));
}

void EarlierView::enableLinks()
{
    // findurl only sets the form's flag, which addChatLine passes on with every later line.
    m_form.findurl();
}

void EarlierView::emptyChatInput()
{
    m_form.Edit3->clear();
}

void EarlierView::focusChatInput()
{
    m_form.Edit3->setFocus();
}

void EarlierView::clearUsers()
{
    m_form.ListBox1->clear();
}

void EarlierView::addUser(const std::string& name)
{
    m_form.ListBox1->addItem(toQString(name));
}

void EarlierView::clearRaces()
{
    m_form.ListView1->clear();
}

void EarlierView::addRace(const RaceRow& row)
{
    addRaceRow(*m_form.ListView1, row);
}

void EarlierView::setRaceDetailsLine(const std::string& text)
{
    m_form.Edit6->setText(toQString(text));
}

void EarlierView::showRaceDetailsLine()
{
    m_form.Edit6->show();
}

void EarlierView::setTracksets(const std::vector<std::string>& items)
{
    // The trackset list goes to the Race Details window through its hook; with no hook set, the
    // list is dropped.
    if (m_form.dialogs.tracksets)
        m_form.dialogs.tracksets(items);
}

void EarlierView::setServerClock(const std::string& text)
{
    m_form.Edit8->setText(toQString(text));
}

void EarlierView::setLocalClock(const std::string& text)
{
    m_form.Edit9->setText(toQString(text));
}

void EarlierView::setLocalAddress(const std::string& text)
{
    m_form.Edit4->setText(toQString(text));
}

void EarlierView::setConnected(bool connected)
{
    m_form.CheckBox1->setChecked(connected);
    // The server combo is locked while connected and unlocked on disconnect.
    m_form.ComboBox2->setEnabled(!connected);
}

void EarlierView::setButtonMode(const std::string& mode)
{
    m_form.setbmode(mode);
}

void EarlierView::setLoginEnabled(bool on)
{
    m_form.Button1->setEnabled(on);
}

void EarlierView::setCreateEnabled(bool on)
{
    m_form.Button2->setEnabled(on);
}

void EarlierView::setJoinEnabled(bool on)
{
    m_form.Button5->setEnabled(on);
}

void EarlierView::messageBox(const std::string& text)
{
    platform::messageBoxes().information(&m_form, text);
}

bool EarlierView::confirm(const std::string& text)
{
    return platform::messageBoxes().confirm(&m_form, text, platform::ConfirmButtons::OkCancel);
}

void EarlierView::playSound(const std::string&)
{
    // The sound name is not used: makesound plays rdn.wav from the start folder, and only when
    // that file exists.
    m_form.makesound();
}

void EarlierView::showRaceDetails(const RaceDetailsSetup& setup)
{
    if (m_form.dialogs.raceDetails)
        m_form.dialogs.raceDetails(setup);
}

int EarlierView::crcscan(const std::string& listName)
{
    return m_form.crcscan(listName);
}

void EarlierView::enterRaceMode(RaceModeEntry entry, const std::string& payload)
{
    m_form.raceModeEntered(entry, payload);
}

void EarlierView::rosterText(const std::string& text)
{
    m_form.joiner(text);
}

void EarlierView::undoHostsRedirect()
{
    // raceMode() builds race mode on first use, so this can be the call that creates it.
    m_form.raceMode().restoreHosts();
}

void EarlierView::resetRaceMonitor()
{
    // This capture state on the form is the same object the race host's TForm10 was built on.
    m_form.earlier.capture.reset();
}

void EarlierView::idleCheck()
{
    if (m_form.dialogs.idleCheck)
        m_form.dialogs.idleCheck();
}

void EarlierView::infoMessage(const std::string& code)
{
    m_form.infomess(code);
}

void EarlierView::reportException(const std::string& what)
{
    // AppException only raises the exception count; the text is not kept.
    m_form.AppException(what);
}

}  // namespace lounge::earlier
