// TForm1, "Team [KV] Raceden Hall - v2beta7.5f": raceden2's main window. Server choice
// over the four servers of the settings file, login, chat, user and race lists, and
// seventeen plain buttons. It keeps the shared MainState with raceden2's EarlierState,
// runs the start-up sequence on its first activation, and reaches its dialogs through
// the hooks in `dialogs` (set by EarlierWindows).
#pragma once

#include "lounge/LoungeSession.h"
#include "lounge/MainState.h"
#include "lounge/RaceMode.h"
#include "lounge/earlier/EarlierSettingsFile.h"
#include "lounge/earlier/EarlierState.h"

#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTcpSocket;
class QTextEdit;
class QTimer;
class QTreeWidget;

namespace platform {
class Registry;
}

namespace lounge {
class LoungeConnection;
class RaceWindow;
}

namespace lounge::earlier {

class EarlierRaceSide;
class EarlierView;

inline constexpr const char* kRequestingServersLine = "Requesting Server List from Internet - Please Wait";
inline constexpr const char* kMinuteOrTwoLine = "This may take a minute or two";
inline constexpr const char* kServersLoadedLine = "IP Servers Loaded - Please Login";
inline constexpr const char* kScrlFreeCaption = "Scrl Free";
inline constexpr const char* kScrlLockCaption = "Scrl Lock";

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // `registry` is the store the lookups read (the process-wide one by default).
    explicit TForm1(platform::Registry* registry = nullptr);
    ~TForm1() override;

    MainState state;
    EarlierState earlier;

    // The windows the main window opens; each returns when its window has closed. An
    // unset hook does nothing.
    struct Dialogs {
        std::function<void(const RaceDetailsSetup&)> raceDetails;  // TForm2, "Race Details"
        std::function<void()> suspended;                           // TForm3, "Raceden Suspended"
        std::function<void()> registration;                        // TForm5
        std::function<void()> changePassword;                      // TForm8
        std::function<void()> options;                             // TForm9
        std::function<void()> idleCheck;                           // TForm7 (sleeper)
        std::function<void(const QPoint&)> chatMenu;               // TForm12
        std::function<void(const std::vector<std::string>&)> tracksets;  // Race Details' list
        // The Options window's server boxes (lines 11..18 while the file has none).
        std::function<ServerLines()> serverBoxes;
        RaceWindow* raceHost = nullptr;                            // TForm11, "Race Host"
    } dialogs;

    // The start-up sequence; runs once (later calls do nothing).
    void oldButton9Click();
    bool startedUp() const { return m_startedUp; }

    void setbmode(std::string_view mode);
    void sendmess(const std::string& text);
    void addChatLine(const std::string& text, const QColor& colour);
    // The whisper sound: startFolder + "\rdn.wav" when it exists.
    void makesound();
    void AppException(const std::string& what);

    // server1: the four servers of the settings file into the table and the combo.
    void server1();
    // setgamepath for a selector: gameExe, gameFolder, mixerPresent from the settings.
    void setgamepath(std::string_view selector);
    // The chat colour of settings line 10 ("000000" when empty) on the chat input.
    void applyChatColour();

    LoungeSession& session() { return *m_session; }
    LoungeConnection& connection() { return *m_connection; }
    RaceMode& raceMode();
    void writeSocket(const std::string& message);
    void closeSocket();
    platform::Registry& registry() const;

    // Where the session hands over: race mode, the roster, scan, info and idle check.
    void raceModeEntered(RaceModeEntry entry, const std::string& payload);
    void joiner(const std::string& text);
    int crcscan(const std::string& listName);
    void infomess(const std::string& code);

    // Handlers.
    void Button1Click();   // Login
    void Button2Click();   // Create
    void Button3Click();   // GO
    void Button4Click();   // Help
    void Button5Click();   // Join
    void Button6Click();   // Logout
    void Button7Click();   // KV
    void Button8Click();   // Exit
    void Button9Click();   // Register
    void Button10Click();  // Options
    void Button11Click();  // Stats
    void Button12Click();  // Change
    void Button13Click();  // Request
    void Button14Click();  // Whisper
    void Button15Click();  // Scan
    void Button16Click();  // Scrl Free
    void ComboBox2Change();
    void Edit7Change();
    void ListView1SelectItem();
    void ListView1Click();
    void Timer2Timer();
    void findurl();
    void reshowmenu();
    bool chatHideSelection() const { return m_hideSelection; }

    QComboBox* ComboBox2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;  // password
    QLineEdit* Edit2 = nullptr;  // game selector
    QLineEdit* Edit3 = nullptr;  // chat input
    QLineEdit* Edit4 = nullptr;  // local address
    QLineEdit* Edit5 = nullptr;  // user name
    QLineEdit* Edit6 = nullptr;  // race details
    QLineEdit* Edit7 = nullptr;  // manual host
    QLineEdit* Edit8 = nullptr;  // server clock
    QLineEdit* Edit9 = nullptr;  // local clock
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button8 = nullptr;
    QPushButton* Button9 = nullptr;
    QPushButton* Button10 = nullptr;
    QPushButton* Button11 = nullptr;
    QPushButton* Button12 = nullptr;
    QPushButton* Button13 = nullptr;
    QPushButton* Button14 = nullptr;
    QPushButton* Button15 = nullptr;
    QPushButton* Button16 = nullptr;
    QPushButton* Button17 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QTextEdit* RichEdit1 = nullptr;
    QTcpSocket* ClientSocket1 = nullptr;
    QTimer* Timer2 = nullptr;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The close box takes the hosts redirect back as "Exit" does.
    void closeEvent(QCloseEvent* event) override;
    // Edit3's keys (Edit1KeyPress) and clicks on the chat box's links.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    template <typename Step>
    void startupStep(const char* name, Step&& step);
    bool Edit1KeyPress(QKeyEvent* key);
    std::optional<int> selectedRace() const;
    void suspend();

    platform::Registry* m_registry;
    bool m_startedUp = false;
    bool m_serversLoaded = false;
    bool m_hideSelection = false;
    bool m_linksOn = false;
    std::unique_ptr<EarlierView> m_view;
    std::unique_ptr<LoungeSession> m_session;
    LoungeConnection* m_connection = nullptr;
    std::unique_ptr<EarlierRaceSide> m_raceSide;
    std::unique_ptr<RaceMode> m_raceMode;
};

}  // namespace lounge::earlier
