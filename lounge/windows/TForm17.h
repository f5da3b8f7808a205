// TForm17, "Options": the settings window.
// Saved names and passwords, paths, skin colours and picture, sounds,
// language, and the server-list mode with the manual server panel. Also holds the
// settings-file steps (readpathfile, writepathfile), the skin colour routines and the
// server-list routines (getservers, serverload).
#pragma once

#include "lounge/SettingsFile.h"
#include "lounge/windows/TForm15.h"

#include <QColor>
#include <QStringList>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QToolButton;
class QWidget;

namespace platform {
class TDsFancyButton;
}

namespace lounge {

class ServerListFetcher;
class TForm1;

inline constexpr const char* kImmediateEffectConfirmText =
    "The changes you are making are have immediate effect\rBut will not be permanent unless you Save\r"
    "Press OK to continue";
inline constexpr const char* kSaveConfirmText =
    "The changes you are making will be permanent and RDN needs to restart\rPress OK to continue";
inline constexpr const char* kSaveCompletedText = "File Save Completed\rRaceden will now Restart - Press OK to continue";
inline constexpr const char* kSaveFailedText = "File Save Failed - Settings Not Changed";
inline constexpr const char* kServerListFullText = "Server List Full - Remove a Server First";
inline constexpr const char* kServerListNotSavedText = "Server List could not be Saved";

class TForm17 : public TForm15 {
    Q_OBJECT
public:
    explicit TForm17(LoungeWindows& windows);

    // Settings file.
    SettingsFile::ReadResult readpathfile();
    bool writepathfile(std::string* error = nullptr);

    // Skin colours on every skinned window.
    void panelset(const QColor& colour);
    void labelset(const QColor& colour);
    void buttonset(const QColor& colour);

    // Server list.
    void getservers();
    void WebBrowser2NavigateComplete2();
    // `failure` says why the list just read gave no server ("" when it loaded).
    void serverload(const std::string& failure = {});
    // The mode box's value; "Automatic" when empty.
    std::string serverListMode() const;
    ServerListFetcher& WebBrowser2() const { return *m_fetcher; }

    bool allowSounds() const;

    // Handlers.
    void FormActivate();
    void Image3Click();
    void Image4Click();
    void Image5Click();
    void Image6Click();
    void Image7Click();
    void Image8Click();
    void Image9Click();
    void Image10Click();
    void Image11Click();
    void Image12Click();
    void Image13Click();
    void DsFancyButton1Click();   // picture "Browse"
    void DsFancyButton2Click();   // chat colour "Select"
    void DsFancyButton3Click();   // panel colour "Select"
    void DsFancyButton4Click();   // label colour "Select"
    void DsFancyButton5Click();   // button colour "Select"
    void DsFancyButton6Click();   // program path "Browse"
    void DsFancyButton7Click();   // game-2 path "Browse"
    void DsFancyButton8Click();   // game-1 path "Browse"
    void Edit2Change();
    void DsFancyButton9Click();   // Save
    void DsFancyButton10Click();  // Cancel
    void ComboBox1Change();       // server-list mode
    void ComboBox2Change();       // server list box
    void DsFancyButton11Click();  // Add/Save
    void DsFancyButton13Click();  // Remove
    void DsFancyButton12Click();  // DeleteFile
    void DsFancyButton14Click();  // SaveFile

    // What the dialogs of the Browse and Select buttons yield, applied as they do.
    void pictureChosen(const std::string& file);
    void colourChosen(QLineEdit* box, const QColor& colour);
    void pathChosen(QLineEdit* box, const std::string& file);

    // How "Save" starts the program anew and ends this one; tests record instead.
    std::function<bool(const QString& program, const QStringList& arguments, const QString& folder)> startProgram;
    std::function<void()> endProgram;

    QLineEdit* Edit1 = nullptr;   // program folder
    QLineEdit* Edit2 = nullptr;   // game-2 folder
    QLineEdit* Edit3 = nullptr;   // game-1 folder
    QLineEdit* Edit4 = nullptr;   // game-2 name
    QLineEdit* Edit5 = nullptr;   // game-2 password
    QLineEdit* Edit6 = nullptr;   // game-1 name
    QLineEdit* Edit7 = nullptr;   // game-1 password
    QLineEdit* Edit8 = nullptr;   // server name
    QLineEdit* Edit9 = nullptr;   // server address
    QLineEdit* Edit10 = nullptr;  // server port
    QLineEdit* Edit16 = nullptr;  // "UserText" colour
    QLineEdit* Edit17 = nullptr;  // "Panels" colour
    QLineEdit* Edit18 = nullptr;  // background picture
    QLineEdit* Edit19 = nullptr;  // selected language
    QLineEdit* Edit20 = nullptr;  // "Labels" colour
    QLineEdit* Edit21 = nullptr;  // "Buttons" colour
    QCheckBox* CheckBox1 = nullptr;  // Allow Sounds
    QCheckBox* CheckBox2 = nullptr;  // Save Replays
    QComboBox* ComboBox1 = nullptr;  // server-list mode
    QComboBox* ComboBox2 = nullptr;  // server list box
    QComboBox* ComboBox3 = nullptr;  // game box
    QFrame* ServerPanel = nullptr;   // the manual-server controls (skin panel "Panel8")
    platform::TDsFancyButton* DsFancyButton1 = nullptr;
    platform::TDsFancyButton* DsFancyButton2 = nullptr;
    platform::TDsFancyButton* DsFancyButton3 = nullptr;
    platform::TDsFancyButton* DsFancyButton4 = nullptr;
    platform::TDsFancyButton* DsFancyButton5 = nullptr;
    platform::TDsFancyButton* DsFancyButton6 = nullptr;
    platform::TDsFancyButton* DsFancyButton7 = nullptr;
    platform::TDsFancyButton* DsFancyButton8 = nullptr;
    platform::TDsFancyButton* DsFancyButton9 = nullptr;
    platform::TDsFancyButton* DsFancyButton10 = nullptr;
    platform::TDsFancyButton* DsFancyButton11 = nullptr;
    platform::TDsFancyButton* DsFancyButton12 = nullptr;
    platform::TDsFancyButton* DsFancyButton13 = nullptr;
    platform::TDsFancyButton* DsFancyButton14 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void languageFlag(const char* language);
    void browsePath(QLineEdit* box);
    void chooseColour(QLineEdit* box);
    void setModeBox(const std::string& mode);
    void showManualControls();
    TForm1& main() const;

    ServerListFetcher* m_fetcher = nullptr;
};

}  // namespace lounge
