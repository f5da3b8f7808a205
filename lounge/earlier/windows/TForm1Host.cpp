/*
 * Forwards each EarlierHost call to the main window it was built with, and each RaceWindow call to
 * the race host window it was built with; neither class keeps state beyond the reference it holds
 * and, for the host, the adapter list. Host calls reach TForm1's socket, session, state, settings
 * file and controls. The race window only shows TForm11 modally and passes it the roster lines
 * read meanwhile.
 */
#include "lounge/earlier/windows/TForm1Host.h"

#include "lounge/earlier/windows/TForm1.h"
#include "lounge/earlier/windows/TForm11.h"
#include "platform/qt/TextConvert.h"

#include <QComboBox>
#include <QLineEdit>

namespace lounge::earlier {

void TForm1Host::writeSocket(const std::string& message)
{
    m_form.writeSocket(message);
}

void TForm1Host::logout()
{
    m_form.session().logout({});
}

void TForm1Host::sendmess(const std::string& text)
{
    m_form.sendmess(text);
}

std::string TForm1Host::startFolder() const
{
    return m_form.state.startFolder;
}

QTextEdit* TForm1Host::chatBox() const
{
    return m_form.RichEdit1;
}

MainState& TForm1Host::state()
{
    return m_form.state;
}

EarlierSettingsFile& TForm1Host::settings()
{
    return m_form.earlier.settings;
}

LoungeSession& TForm1Host::session()
{
    return m_form.session();
}

std::string TForm1Host::serverChoice() const
{
    return platform::fromQString(m_form.ComboBox2->currentText());
}

void TForm1Host::emptyPasswordBox()
{
    m_form.Edit1->clear();
}

void TForm1Host::optionsSaved()
{
    m_form.applyChatColour();
    // Options may have changed the game choice, so after the chat colour is applied the game path
    // is set again from the selector held in the main state.
    m_form.setgamepath(m_form.state.gameSelector);
}

void TForm1Host::startGame()
{
    // The race starts on the track set held in the main state.
    m_form.raceMode().axstart(m_form.state.raceTrackset);
}

void RaceHostWindow::runModal()
{
    // exec returns only once TForm11 has closed.
    m_window.exec();
}

void RaceHostWindow::joiner(const std::string& text)
{
    m_window.joiner(text);
}

}  // namespace lounge::earlier
