// What the windows that both lounge clients share (the idle check, the chat menu) need
// of the client's main window. Each client's main window side implements it.
#pragma once

#include <string>

class QTextEdit;

namespace lounge {

class LoungeHost {
public:
    virtual ~LoungeHost() = default;

    // Sends a message on the lounge connection (nowhere without one).
    virtual void writeSocket(const std::string& message) = 0;
    // Ends the login as a dropped connection does ("~9~" with nothing after it).
    virtual void logout() = 0;
    // A system line in the chat box.
    virtual void sendmess(const std::string& text) = 0;
    // The folder that was current at start, as a Windows text.
    virtual std::string startFolder() const = 0;
    // The chat box, whose selection the chat menu copies.
    virtual QTextEdit* chatBox() const = 0;
};

}  // namespace lounge
