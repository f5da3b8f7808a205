// TForm4, "Find Game": picks a game's executable for Options. A drive box, a folder
// list and a file list over the drives the platform maps; "Select" hands the folder and
// the file back as Windows paths for the target game, "Cancel" hands back nothing.
#pragma once

#include <QDialog>

#include <string>
#include <string_view>

class QComboBox;
class QListWidget;
class QPushButton;

namespace lounge::earlier {

// One game's result fields: both empty until "Select".
struct FoundGame {
    std::string folder;  // Windows path of the chosen folder
    std::string file;    // Windows path of the chosen file, empty when none was selected
};

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

    // "AX" (game 2) or "TZ" (game 1), set before the window opens.
    std::string target;
    FoundGame game2;
    FoundGame game1;
    // The result fields of a target; game 1's for anything but "AX".
    FoundGame& resultFor(std::string_view game);

    // The folder the folder list shows, as a Windows path ("C:\" at a drive's root).
    const std::string& directory() const { return m_directory; }
    // Points the folder and file lists at a Windows folder.
    void setDirectory(const std::string& folder);

    void DriveComboBox1Change();
    // The folder list's chosen entry becomes the folder.
    void DirectoryListBox1Change();
    void FileListBox1Click();
    void Button3Click();  // Select
    void Button1Click();  // Cancel

    QComboBox* DriveComboBox1 = nullptr;
    QListWidget* DirectoryListBox1 = nullptr;
    QListWidget* FileListBox1 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button1 = nullptr;

public slots:
    // Esc and the close box take the way of "Cancel".
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillDrives();
    std::string m_directory;
};

}  // namespace lounge::earlier
