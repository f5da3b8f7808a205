// Plain message boxes and confirmation boxes of the programs, behind an interface so
// that tests record the texts and script the answers. Texts are the programs' own, with
// "\r" as line break; only OK (or Yes) goes ahead in a confirmation. The lounge's boxes
// carry the program's name as title; other programs give a title and an icon.
#pragma once

#include <deque>
#include <string>
#include <vector>

class QWidget;

namespace platform {

enum class ConfirmButtons { OkAbort, OkCancel, YesNo };
enum class BoxIcon { None, Information, Warning, Error, Question };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // An information box with OK; returns when it is closed.
    virtual void information(QWidget* parent, const std::string& text) = 0;
    // A confirmation box; true only when the answer was OK.
    virtual bool confirm(QWidget* parent, const std::string& text, ConfirmButtons buttons) = 0;
    // The same with a title and an icon of the caller's; by default the title and icon
    // are dropped.
    virtual void message(QWidget* parent, const std::string& title, const std::string& text, BoxIcon icon);
    virtual bool ask(QWidget* parent, const std::string& title, const std::string& text, BoxIcon icon,
                     ConfirmButtons buttons);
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
        std::string title;  // empty for the lounge's boxes
        BoxIcon icon = BoxIcon::None;
    };

    void information(QWidget* parent, const std::string& text) override;
    bool confirm(QWidget* parent, const std::string& text, ConfirmButtons buttons) override;
    void message(QWidget* parent, const std::string& title, const std::string& text, BoxIcon icon) override;
    bool ask(QWidget* parent, const std::string& title, const std::string& text, BoxIcon icon,
             ConfirmButtons buttons) override;

    std::vector<Box> boxes;
    std::deque<bool> answers;  // next confirmation answers; true is OK or Yes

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
