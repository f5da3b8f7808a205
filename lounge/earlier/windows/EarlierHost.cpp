/*
 * Passes the dialogs' host calls on to the main window: socket writes, system lines, logout
 * through its session, the start folder and the chat box.
 */
#include "lounge/earlier/windows/EarlierHost.h"

#include "lounge/earlier/windows/TForm1.h"

namespace lounge::earlier {

void EarlierHost::writeSocket(const std::string& message)
{
    m_form.writeSocket(message);
}

void EarlierHost::logout()
{
    m_form.session().logout({});
}

void EarlierHost::sendmess(const std::string& text)
{
    m_form.sendmess(text);
}

std::string EarlierHost::startFolder() const
{
    return m_form.state.startFolder;
}

QTextEdit* EarlierHost::chatBox() const
{
    return m_form.RichEdit1;
}

}  // namespace lounge::earlier
