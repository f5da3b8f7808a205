// TForm9, "Options": edits a working copy of settings lines 0..18 (game paths, capture
// switch and adapter, saved logins, chat text colour, the four lounge servers) and
// writes the settings file on "Save Defaults". Also holds the file's read and write
// steps (readpathfile, writepathfile) for the main window's start-up.
#pragma once

#include "lounge/TextCodecs.h"
#include "lounge/earlier/EarlierSettingsFile.h"

#include <QDialog>

#include <array>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lounge::earlier {

class EarlierHost;
class TForm4;

inline constexpr const char* kSettingsNotSaved = "File Save Failed - Settings Not Changed";
inline constexpr const char* kDefaultChatColour = "000000";

class TForm9 : public QDialog {
    Q_OBJECT
public:
    TForm9(EarlierHost& host, TForm4& findGame, QWidget* parent = nullptr);

    // readpathfile: the settings file of the start folder into the main window's lines;
    // empty server lines take the server boxes' texts.
    EarlierSettingsFile::ReadResult readpathfile();
    // writepathfile: the main window's lines into the file (false: nothing written).
    bool writepathfile(std::string* error = nullptr);
    // The texts of the server boxes Edit8..Edit15 (lines 11..18).
    ServerLines serverBoxes() const;

    void FormActivate();
    void Button1Click();  // Save Defaults
    void Button2Click();  // Clear (game 2)
    void Button4Click();  // Clear (game 1)
    void Button5Click();  // Cancel
    void Button6Click();  // Find (game 2)
    void Button7Click();  // Find (game 1)
    void Button9Click();  // Select Colour
    void ComboBox1Change();
    void ComboBox2Change();
    // What "Select Colour" does with the colour dialog's answer.
    void colourChosen(const QColor& colour);

    // The working copies of lines 0..18.
    const std::array<std::string, EarlierLine::OptionsLineCount>& copies() const { return m_copies; }
    // The preview box's colour.
    Rgb previewColour() const { return m_colour; }

    QLineEdit* Edit1 = nullptr;   // game-2 path
    QLineEdit* Edit2 = nullptr;   // game-1 path
    QLineEdit* Edit4 = nullptr;   // game-2 login
    QLineEdit* Edit5 = nullptr;   // its password
    QLineEdit* Edit6 = nullptr;   // game-1 login
    QLineEdit* Edit7 = nullptr;   // its password
    std::array<QLineEdit*, EarlierLine::ServerLineCount> serverEdits{};  // Edit8..Edit15
    QComboBox* ComboBox1 = nullptr;  // capture adapter
    QComboBox* ComboBox2 = nullptr;  // capture "Off" / "On"
    QLabel* SampleText = nullptr;    // "Sample Text " in the chosen colour
    QLineEdit* Preview = nullptr;    // the preview box (its colour is the chosen one)
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button9 = nullptr;

public slots:
    // Esc and the close box take the way of "Cancel".
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void find(const char* game, int exeLine, QLineEdit* pathBox);
    void clearPath(int exeLine, QLineEdit* pathBox);
    void showColour(Rgb colour);

    EarlierHost& m_host;
    TForm4& m_findGame;
    std::array<std::string, EarlierLine::OptionsLineCount> m_copies;
    Rgb m_colour{};
};

}  // namespace lounge::earlier
