// TForm1, "Raceden - v3.16": the main window (lounge).
// Server choice, login, chat box, user and race lists, and
// the buttons of the two button modes. It keeps the program's MainState and runs the
// start-up sequence when it is first activated.
#pragma once

#include "lounge/LoungeSession.h"
#include "lounge/MainState.h"
#include "lounge/RaceMode.h"

#include <QColor>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>

class QCheckBox;
class QKeyEvent;
class QPoint;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTcpSocket;
class QTextEdit;
class QTimer;
class QTreeWidget;

namespace platform {
class Registry;
class TDsFancyButton;
class TFolderMonitor;
class TWebBrowser;
}  // namespace platform

namespace lounge {

class LoungeConnection;
class LoungeWindows;
class TForm1RaceSide;
class TForm1View;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(LoungeWindows& windows);
    ~TForm1() override;

    MainState state;

    // The start-up sequence; runs once (later calls do nothing).
    void oldButton9Click();
    bool startedUp() const { return m_startedUp; }

    void setbmode(std::string_view mode);
    // A system line: black, as a new line of the chat box.
    void sendmess(const std::string& text);
    // A line of the chat box in a colour, always as plain text.
    void addChatLine(const std::string& text, const QColor& colour);
    // Plays installFolder + "sounds\" + name + ".wav" when "Allow Sounds" is ticked.
    void makesound(const std::string& name);
    // The application-wide exception handler: counts and carries on.
    void AppException(const std::string& what);
    // Shows the skin page behind the panels.
    void inetcall();
    // Takes back the hosts-file redirect of race mode; "Exit" calls it before closing.
    void undoHostsRedirect();

    // Race mode, the manual start and the game launch (made on first use, once the race
    // window exists).
    RaceMode& raceMode();
    void DsFancyButton3Click();   // GO
    void Edit7Change();           // typing into the manual host box
    void Timer2Timer();           // keep-alive while racing
    void FolderMonitor1Change();  // FEData changed
    void FolderMonitor2Change();  // GameData changed

    // The lounge conversation; the handlers below forward to it.
    LoungeSession& session() { return *m_session; }

    // The lounge connection (ClientSocket1) with its notifications.
    LoungeConnection& connection() { return *m_connection; }
    // Closes the lounge connection without reporting it as a disconnect.
    void closeSocket();
    // Writes one message whole; nothing while no connection is open.
    void writeSocket(const std::string& message);

    // Chat box links: detection on (at every login), and the link at a point of the
    // chat box's viewport (empty when none).
    void findurl();
    std::string linkAt(const QPoint& viewportPoint) const;
    // Opens the chat box's link at that point when it is a web page or mail address.
    bool openLinkAt(const QPoint& viewportPoint);
    // The chat box's pop-up: the chat menu at the mouse position.
    void reshowmenu();

    // The game-file scan of a CRC list; returns the error count.
    int crcscan(const std::string& listName);
    // Where the lounge hands over to race mode, the race roster, the idle check and
    // the info messages.
    void raceModeEntered(RaceModeEntry entry, const std::string& payload);
    void joiner(const std::string& text);
    void idleCheck();
    void infoMessage(const std::string& code);

    // Handlers.
    void DsFancyButton1Click();   // Login
    void DsFancyButton2Click();   // Create
    void DsFancyButton5Click();   // Join
    void DsFancyButton6Click();   // Logout
    void DsFancyButton14Click();  // Whisper
    void DsFancyButton15Click();  // Scan
    void ListView1SelectItem();
    void ListView1Click();
    void ComboBox2Change();
    void DsFancyButton4Click();   // Help
    void DsFancyButton7Click();   // site button
    void DsFancyButton8Click();   // Exit
    void DsFancyButton10Click();  // Options
    void DsFancyButton11Click();  // Statistics
    void DsFancyButton16Click();  // Scroll Free
    void DsFancyButton17Click();  // Credits
    void DsFancyButton18Click();  // Replay
    void DsFancyButton20Click();  // History
    void DsFancyButton9Click();   // Register
    void DsFancyButton12Click();  // Change (registration panel)
    void DsFancyButton13Click();  // Request (password e-mail)
    void DsFancyButton19Click();  // Change (password panel)
    void DsFancyButton21Click();  // Boot
    void DsFancyButton22Click();  // Reset

    // Applies the language file of a language name (any case) to every window's
    // captions; a missing file, or a name that is not a plain file name, changes
    // nothing.
    void readlanguage(const std::string& languageName);

    platform::Registry& registry() const;
    LoungeWindows& windows() const { return m_windows; }
    // The chat box keeps its view while new lines arrive (Scroll Free switched on).
    bool chatHideSelection() const { return m_hideSelection; }

    QComboBox* ComboBox2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit9 = nullptr;
    platform::TDsFancyButton* DsFancyButton1 = nullptr;   // Login
    platform::TDsFancyButton* DsFancyButton2 = nullptr;   // Create
    platform::TDsFancyButton* DsFancyButton3 = nullptr;   // GO
    platform::TDsFancyButton* DsFancyButton4 = nullptr;   // Help
    platform::TDsFancyButton* DsFancyButton5 = nullptr;   // Join
    platform::TDsFancyButton* DsFancyButton6 = nullptr;   // Logout
    platform::TDsFancyButton* DsFancyButton7 = nullptr;   // Raceden (site)
    platform::TDsFancyButton* DsFancyButton8 = nullptr;   // Exit
    platform::TDsFancyButton* DsFancyButton9 = nullptr;   // Register
    platform::TDsFancyButton* DsFancyButton10 = nullptr;  // Options
    platform::TDsFancyButton* DsFancyButton11 = nullptr;  // Statistics
    platform::TDsFancyButton* DsFancyButton12 = nullptr;  // Change (registration panel)
    platform::TDsFancyButton* DsFancyButton13 = nullptr;  // Request
    platform::TDsFancyButton* DsFancyButton14 = nullptr;  // Whisper
    platform::TDsFancyButton* DsFancyButton15 = nullptr;  // Scan
    platform::TDsFancyButton* DsFancyButton16 = nullptr;  // Scroll Free
    platform::TDsFancyButton* DsFancyButton17 = nullptr;  // Credits
    platform::TDsFancyButton* DsFancyButton18 = nullptr;  // Replay
    platform::TDsFancyButton* DsFancyButton19 = nullptr;  // Change (password panel)
    platform::TDsFancyButton* DsFancyButton20 = nullptr;  // History
    platform::TDsFancyButton* DsFancyButton21 = nullptr;  // Boot
    platform::TDsFancyButton* DsFancyButton22 = nullptr;  // Reset
    QListWidget* ListBox1 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QTextEdit* RichEdit1 = nullptr;
    platform::TWebBrowser* WebBrowser1 = nullptr;
    QTcpSocket* ClientSocket1 = nullptr;
    QTimer* Timer2 = nullptr;
    platform::TFolderMonitor* FolderMonitor1 = nullptr;
    platform::TFolderMonitor* FolderMonitor2 = nullptr;

protected:
    bool event(QEvent* event) override;
    // The close box restores the hosts file as "Exit" does.
    void closeEvent(QCloseEvent* event) override;
    // Edit3's keys (Edit1KeyPress) and clicks on the chat box's links.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    template <typename Step>
    void startupStep(const char* name, Step&& step);

    void bindLounge();
    bool Edit1KeyPress(QKeyEvent* key);
    std::optional<int> selectedRace() const;

    LoungeWindows& m_windows;
    bool m_startedUp = false;
    bool m_hideSelection = false;
    std::unique_ptr<TForm1RaceSide> m_raceSide;
    std::unique_ptr<RaceMode> m_raceMode;
    bool m_linksOn = false;
    std::unique_ptr<TForm1View> m_view;
    std::unique_ptr<LoungeSession> m_session;
    LoungeConnection* m_connection = nullptr;
};

}  // namespace lounge
