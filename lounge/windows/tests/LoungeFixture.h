// Shared set-up of the window tests: a temporary install folder, a registry store of
// the test's own, recorders in place of message boxes, sounds and the browser, and the
// lounge windows created as the program creates them.
#pragma once

#include "lounge/windows/LoungeWindows.h"
#include "lounge/MainState.h"
#include "lounge/Paths.h"
#include "lounge/ServerTable.h"
#include "lounge/SettingsFile.h"
#include "lounge/windows/TForm1.h"
#include "lounge/windows/TForm17.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/WindowsPath.h"
#include "platform/qt/DsFancyButton.h"
#include "platform/qt/FolderMonitor.h"
#include "platform/qt/MessageBoxes.h"
#include "platform/qt/Sound.h"
#include "platform/qt/TextConvert.h"
#include "platform/qt/WebAddress.h"
#include "platform/qt/tests/WindowShot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPixmap>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Readable failure messages for the lounge's byte strings.
namespace QTest {
inline char* toString(const std::string& text)
{
    return qstrdup(text.c_str());
}
}  // namespace QTest

namespace lounge::testing {

// Keeps every store and file of a test inside one temporary folder; the process-wide
// registry store points there as well, so nothing reaches the user's own. The lounge
// looks for its game by the game's fixed name: it sees only the processes this test
// started, never another test's stand-in game of the same name.
inline void keepProcessInTemp(const QTemporaryDir& dir)
{
    qputenv("PLATFORM_REGISTRY", (dir.path() + "/process-registry.reg").toLocal8Bit());
    qputenv("PLATFORM_DRIVE_C", (dir.path() + "/drive_c").toLocal8Bit());
    platform::listOnlyOwnProcessesForTests(true);
}

class Lounge {
public:
    Lounge()
        : registry(std::filesystem::path(root.path().toStdString()) / "registry.reg"),
          boxesGuard(boxes), soundGuard(sounds), browserGuard(browser)
    {
        installDir = std::filesystem::path(root.path().toStdString()) / "install";
        std::filesystem::create_directories(installDir);
        // Unreachable by default: tests that want the web script start their own peer.
        registry.setString(LoungeSettings::kRegistryKey, LoungeSettings::kWebBase, "http://127.0.0.1:1/");
        // The hosts file of race mode lies in the test's folder, never the machine's own.
        systemDir = std::filesystem::path(root.path().toStdString()) / "windows";
        std::filesystem::create_directories(systemDir);
        registry.setString(platform::kWindowsKey, platform::kSystemRootValue, systemDir.string());
    }

    // The install folder as the uninstall key gives it (Linux path with a trailing "/").
    std::string installFolder() const { return installDir.string() + "/"; }
    void registerInstallFolder() { registry.setString(kUninstallKey, kInstallLocationValue, installFolder()); }

    LoungeWindows& create()
    {
        windows = std::make_unique<LoungeWindows>(&registry);
        windows->create();
        // "Save" restarts the program: record it, never start anything.
        windows->Form17->startProgram = [this](const QString& program, const QStringList& arguments,
                                               const QString& folder) {
            restarts.push_back({program, arguments, folder});
            return true;
        };
        windows->Form17->endProgram = [this] { ++programEnds; };
        return *windows;
    }
    LoungeWindows& startUp()
    {
        create();
        windows->Form1->oldButton9Click();
        return *windows;
    }
    TForm1& form1() { return *windows->Form1; }
    TForm17& options() { return *windows->Form17; }

    // The settings file of a folder, written from values or read back.
    static void writeSettings(const std::filesystem::path& folder, const std::map<int, std::string>& values)
    {
        SettingsFile file;
        for (const auto& [line, value] : values)
            file.setValue(line, value);
        QVERIFY(file.write(folder / SettingsFile::kFileName));
    }
    static SettingsFile readSettings(const std::filesystem::path& folder)
    {
        SettingsFile file;
        file.read(folder / SettingsFile::kFileName);
        return file;
    }

    static void writeServers(const std::filesystem::path& file, const std::vector<ServerSlot>& servers)
    {
        ServerTable table;
        for (const ServerSlot& slot : servers)
            table.addserver(slot.name, slot.host, parsePort(slot.port).value_or(0));
        QVERIFY(writeserverfile(table, file));
    }

    std::vector<std::string> chatLines() const
    {
        std::vector<std::string> lines;
        std::istringstream text(platform::fromQString(windows->Form1->RichEdit1->toPlainText()));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }
    bool chatHas(const std::string& line) const
    {
        for (const std::string& shown : chatLines())
            if (shown == line)
                return true;
        return false;
    }

    QTemporaryDir root;
    std::filesystem::path installDir;
    std::filesystem::path systemDir;  // SystemRoot: the hosts file is systemDir / "hosts"
    platform::Registry registry;
    platform::RecordingMessageBoxes boxes;
    platform::RecordingSoundPlayer sounds;
    platform::RecordingWebAddressOpener browser;
    std::unique_ptr<LoungeWindows> windows;
    struct Restart {
        QString program;
        QStringList arguments;
        QString folder;
    };
    std::vector<Restart> restarts;
    int programEnds = 0;

private:
    platform::ScopedMessageBoxes boxesGuard;
    platform::ScopedSoundPlayer soundGuard;
    platform::ScopedWebAddressOpener browserGuard;
};

}  // namespace lounge::testing
