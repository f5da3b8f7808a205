/*
 * Implements the "Find Game" browser over the drives the platform maps. It has a drive box, a
 * folder list showing the path from the root down plus the current folder's subfolders, and a file
 * list of the current folder's regular files. Every change of folder goes through setDirectory,
 * which normalises the Windows path, moves the drive box and rebuilds both lists. Folder entries
 * carry their full path under kPathRole, so choosing one needs no parsing of the indented text.
 * "Select" writes the folder and the selected file into the FoundGame that target picks.
 */
#include "lounge/earlier/windows/TForm4.h"

#include "lounge/sharedwindows/Skin.h"
#include "platform/WindowsPath.h"
#include "platform/qt/Application.h"
#include "platform/qt/TextConvert.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

using platform::fromQString;
using platform::toQString;

namespace lounge::earlier {
namespace fs = std::filesystem;

namespace {

// Folder entries keep the Windows path they stand for.
constexpr int kPathRole = Qt::UserRole;

// Compares bytes after tolower, so "abc" sorts before "ABD" and a shorter prefix sorts first.
bool lessNoCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

// The names of the folders (or files) in a Windows folder, sorted as the lists show them.
std::vector<std::string> entries(const std::string& folder, bool folders)
{
    std::vector<std::string> names;
    // A folder that cannot be opened, or an error partway through, ends the loop without throwing
    // and leaves the names read so far, possibly none.
    std::error_code error;
    for (fs::directory_iterator it(platform::mapPath(folder), error), end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        const bool isFolder = it->is_directory(kind);
        // An entry whose type cannot be read fails both tests and is left out; for files, only
        // regular files are kept.
        if (isFolder == folders && (folders || it->is_regular_file(kind)))
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end(), lessNoCase);
    return names;
}

std::string joined(const std::string& folder, const std::string& name)
{
    // For example, "C:\" with "Games" gives "C:\Games", and "C:\Games" with "x.exe" gives
    // "C:\Games\x.exe".
    return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

}  // namespace

TForm4::TForm4(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Find Game"));
    setModal(true);

    auto* grid = new QGridLayout(this);
    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DirectoryListBox1 = new QListWidget(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    Button3 = new QPushButton(QStringLiteral("Select"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setObjectName(QStringLiteral("Button1"));

    grid->addWidget(makeLabel(QStringLiteral("Select Drive"), this, "Label1"), 0, 0);
    grid->addWidget(DriveComboBox1, 1, 0);
    grid->addWidget(DirectoryListBox1, 2, 0);
    grid->addWidget(FileListBox1, 1, 1, 2, 1);
    auto* help = new QVBoxLayout;
    help->addWidget(makeLabel(QStringLiteral("Select GAME folder  using tree above then"), this, "Label2"));
    help->addWidget(makeLabel(QStringLiteral("Select GAME name from box  on right"), this, "Label3"));
    help->addWidget(makeLabel(QStringLiteral("Click Select to return to previous screen"), this, "Label4"));
    grid->addLayout(help, 3, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button3);
    buttons->addWidget(Button1);
    grid->addLayout(buttons, 3, 1, Qt::AlignBottom);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    // activated fires only on a user's choice, so setDirectory moving the box programmatically
    // does not call back here.
    connect(DriveComboBox1, &QComboBox::activated, this, platform::guarded([this] { DriveComboBox1Change(); }));
    connect(DirectoryListBox1, &QListWidget::itemActivated, this,
            platform::guarded([this] { DirectoryListBox1Change(); }));
    connect(FileListBox1, &QListWidget::itemClicked, this, platform::guarded([this] { FileListBox1Click(); }));
    connect(Button3, &QPushButton::clicked, this, platform::guarded([this] { Button3Click(); }));
    connect(Button1, &QPushButton::clicked, this, platform::guarded([this] { Button1Click(); }));

    // Drives are filled first so that setDirectory can point the drive box at the starting
    // folder's drive.
    fillDrives();
    setDirectory("C:\\");
    resize(560, 380);
}

FoundGame& TForm4::resultFor(std::string_view game)
{
    // Any target but "AX", including an empty one, writes game1.
    return game == "AX" ? game2 : game1;
}

void TForm4::fillDrives()
{
    // No signals are sent while the drive list is rebuilt.
    const QSignalBlocker quiet(DriveComboBox1);
    DriveComboBox1->clear();
    for (char letter : platform::mappedDrives())
        DriveComboBox1->addItem(QString(QChar::fromLatin1(letter)) + QStringLiteral(":"));
}

void TForm4::setDirectory(const std::string& folder)
{
    // Normalisation examples: "" becomes "C:\", "D:" becomes "D:\", and "C:\Games\" becomes
    // "C:\Games". A drive root keeps its backslash because only paths longer than three characters
    // lose their trailing one.
    m_directory = folder.empty() ? std::string("C:\\") : folder;
    if (m_directory.size() == 2 && m_directory[1] == ':')
        m_directory += '\\';
    if (m_directory.size() > 3 && m_directory.back() == '\\')
        m_directory.pop_back();
    {
        const QSignalBlocker quiet(DriveComboBox1);
        // The first two characters, such as "C:", are matched case-insensitively. A drive missing
        // from the box leaves its old selection in place.
        const int drive = DriveComboBox1->findText(toQString(m_directory.substr(0, 2)), Qt::MatchFixedString);
        if (drive >= 0)
            DriveComboBox1->setCurrentIndex(drive);
    }

    // The folder list: the drive's root, each folder down to the current one, then the
    // current one's folders, indented by depth.
    DirectoryListBox1->clear();
    // path starts at the root, such as "C:\", and depth counts indent steps of two spaces.
    std::string path = m_directory.substr(0, 3);
    int depth = 0;
    const auto add = [this, &depth](const std::string& name, const std::string& full) {
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + toQString(name), DirectoryListBox1);
        item->setData(kPathRole, toQString(full));
        return item;
    };
    add(path, path);
    std::size_t start = 3;
    // For "C:\Games\AX" this adds "Games" at depth 1 with path "C:\Games" and "AX" at depth 2 with
    // path "C:\Games\AX". The subfolders then follow at depth 3.
    while (start < m_directory.size()) {
        std::size_t end = m_directory.find('\\', start);
        if (end == std::string::npos)
            end = m_directory.size();
        const std::string name = m_directory.substr(start, end - start);
        path = joined(path, name);
        ++depth;
        add(name, path);
        start = end + 1;
    }
    // The current folder is the last entry before its subfolders are added, so it becomes the
    // highlighted row.
    DirectoryListBox1->setCurrentRow(DirectoryListBox1->count() - 1);
    ++depth;
    for (const std::string& name : entries(m_directory, true))
        add(name, joined(m_directory, name));

    FileListBox1->clear();
    for (const std::string& name : entries(m_directory, false))
        FileListBox1->addItem(toQString(name));
}

void TForm4::DriveComboBox1Change()
{
    // For example, "D:" becomes "D:\".
    setDirectory(fromQString(DriveComboBox1->currentText()) + "\\");
}

void TForm4::DirectoryListBox1Change()
{
    // An ancestor or subfolder entry both work, because each entry's full path comes from
    // kPathRole rather than its text.
    if (QListWidgetItem* item = DirectoryListBox1->currentItem())
        setDirectory(fromQString(item->data(kPathRole).toString()));
}

void TForm4::FileListBox1Click()
{
    // Clicking a file only selects it.
}

void TForm4::Button3Click()
{
    FoundGame& result = resultFor(target);
    result.folder = m_directory;
    const QListWidgetItem* file = FileListBox1->currentItem();
    // The current file counts only while it is still selected. With no selection, the file is
    // empty but the folder is still set.
    result.file = file && file->isSelected() ? joined(m_directory, fromQString(file->text())) : std::string();
    done(Accepted);
}

void TForm4::Button1Click()
{
    // The base reject is called directly because reject is overridden to come here.
    QDialog::reject();
}

void TForm4::reject()
{
    Button1Click();
}

void TForm4::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fillDrives();
    // Refilling the drives and rebuilding the lists for the stored folder picks up disk changes
    // made since the last opening.
    setDirectory(m_directory);
}

}  // namespace lounge::earlier
