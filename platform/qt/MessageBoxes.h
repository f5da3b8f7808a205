// Plain message boxes and confirmation boxes of the lounge programs, behind an interface
// so that tests record the texts and script the answers. Texts are the programs' own,
// with "\r" as line break; only OK goes ahead in a confirmation.
#pragma once

#include <deque>
#include <string>
#include <vector>

class QWidget;

namespace platform {

enum class ConfirmButtons { OkAbort, OkCancel };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // An information box with OK; returns when it is closed.
    virtual void information(QWidget* parent, const std::string& text) = 0;
    // A confirmation box; true only when the answer was OK.
    virtual bool confirm(QWidget* parent, const std::string& text, ConfirmButtons buttons) = 0;
};

// The boxes in use: Qt's modal boxes unless a test installed its own.
MessageBoxes& messageBoxes();
// Installs boxes for the process (not owned); nullptr restores Qt's boxes.
void setMessageBoxes(MessageBoxes* boxes);

// Records every box; answers confirmations from a script (OK when the script is empty).
class RecordingMessageBoxes : public MessageBoxes {
public:
    struct Box {
        enum Kind { Information, Confirmation } kind;
        std::string text;
        ConfirmButtons buttons = ConfirmButtons::OkAbort;
    };

    void information(QWidget* parent, const std::string& text) override;
    bool confirm(QWidget* parent, const std::string& text, ConfirmButtons buttons) override;

    std::vector<Box> boxes;
    std::deque<bool> answers;  // next confirmation answers; true is OK

    std::vector<std::string> texts() const;
    void clear() { boxes.clear(); answers.clear(); }
};

// Installs a recorder for the lifetime of the guard.
class ScopedMessageBoxes {
public:
    explicit ScopedMessageBoxes(MessageBoxes& boxes) { setMessageBoxes(&boxes); }
    ~ScopedMessageBoxes() { setMessageBoxes(nullptr); }
    ScopedMessageBoxes(const ScopedMessageBoxes&) = delete;
    ScopedMessageBoxes& operator=(const ScopedMessageBoxes&) = delete;
};

}  // namespace platform
