// TForm7, "Auto Logout": the server's idle check ("~H~"). Answering "Yes - Stay On"
// keeps the login; "No - Log Out" or 60 s without an answer ends it. Shared by both
// lounge clients, which differ only in the first line's text.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace lounge {

class LoungeHost;

inline constexpr const char* kIdleQuestionLine = "You have been idle for some time";
inline constexpr const char* kIdleLogoutLine = "Idle Time Exceeded - Auto Logout";
inline constexpr const char* kIdleSoundFile = "\\rdn.wav";
inline constexpr int kIdleAnswerMs = 60000;

class TForm7 : public QDialog {
    Q_OBJECT
public:
    explicit TForm7(LoungeHost& host, const char* idleLine = kIdleQuestionLine);

    // The "~H~" handler: shows the window modally unless it is showing already.
    void sleeper();

    void Button1Click();  // Yes - Stay On
    void Button2Click();  // No - Log Out
    void Timer1Timer();   // no answer in time

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    LoungeHost& m_host;
};

}  // namespace lounge
