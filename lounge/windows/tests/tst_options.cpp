// Options: reading and saving the settings file, the skin, paths, language flags and
// the server panel with its messages.
#include "LoungeFixture.h"

#include "lounge/ServerList.h"
#include "lounge/sharedwindows/Skin.h"
#include "lounge/SkinPage.h"
#include "lounge/TextCodecs.h"
#include "platform/Module.h"
#include "platform/qt/DsFancyButton.h"
#include "platform/qt/WebBrowser.h"
#include "tests/peers/HttpPeer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace lounge;
using lounge::testing::Lounge;
using Box = platform::RecordingMessageBoxes::Box;
namespace fs = std::filesystem;

class OptionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void allowSoundsFollowsLine23_data();
    void allowSoundsFollowsLine23();
    void emptyPanelColourPaintsDefaultAndIsSaved();
    void saveWritesAllLinesAndRestarts();
    void saveAnsweredAbortChangesNothing();
    void saveThatCannotWriteDoesNotRestart();
    void typingGame2FolderWithdrawsScanOk();
    void newGameFolderDisablesCreateAndJoin();
    void languageFlagAskedFirst_data();
    void languageFlagAskedFirst();
    void backgroundPictureWritesSkinPage();
    void colourSelectColoursTheBox();
    void cancelRereadsTheFile();
    void manualControlsShowOnlyInManualMode();
    void addServerChecks_data();
    void addServerChecks();
    void addRemoveAndSaveManualList();
    void fullTableIsNotReportedAsAdded();
    void deleteFileRemovesManualList();
    void lastUsedModeReadsLastUsedFile();
    void formActivateFillsTheBoxes();
    void saveWritesLanguageAndPictureLines();
    void cancelReloadsTheServerList();
    void removingAnUnknownNameSaysSo();
    void fileModeCancelsTheRunningWebLoad();
    void lateWebReplyKeepsTheFileList();
    void serverloadWhileLoggedInKeepsTheChoice();
    void serverNameBoxLimitsTypingOnly();

private:
    Lounge& start(const std::map<int, std::string>& settings = {});
    QTemporaryDir m_process;
    std::unique_ptr<Lounge> m_lounge;
};

void OptionsTest::initTestCase()
{
    QVERIFY(m_process.isValid());
    lounge::testing::keepProcessInTemp(m_process);
}

void OptionsTest::cleanup()
{
    m_lounge.reset();
}

Lounge& OptionsTest::start(const std::map<int, std::string>& settings)
{
    m_lounge = std::make_unique<Lounge>();
    m_lounge->registerInstallFolder();
    if (!settings.empty())
        Lounge::writeSettings(m_lounge->installDir, settings);
    m_lounge->startUp();
    return *m_lounge;
}

void OptionsTest::allowSoundsFollowsLine23_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("no") << "no" << false;
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("other keeps the start state") << "maybe" << true;
}

void OptionsTest::allowSoundsFollowsLine23()
{
    QFETCH(QString, line);
    QFETCH(bool, ticked);
    Lounge& lounge = start({{SettingsLine::Sounds, line.toStdString()}});
    QCOMPARE(lounge.options().CheckBox1->isChecked(), ticked);
}

void OptionsTest::emptyPanelColourPaintsDefaultAndIsSaved()
{
    Lounge& lounge = start({{SettingsLine::LabelColour, "102030"}, {SettingsLine::ButtonColour, "4080C0"}});
    const QColor panel(0xB0, 0xB0, 0xB0);
    for (QWidget* window : lounge.windows->skinned())
        for (QFrame* frame : window->findChildren<QFrame*>())
            if (frame->objectName().startsWith("Panel"))
                QCOMPARE(frame->palette().color(QPalette::Window), panel);
    // The server panel's labels are on a skin panel too.
    const QList<QLabel*> serverLabels = lounge.options().ServerPanel->findChildren<QLabel*>();
    QVERIFY(!serverLabels.isEmpty());
    for (QLabel* label : serverLabels)
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0x10, 0x20, 0x30));
    QCOMPARE(lounge.form1().DsFancyButton1->faceColor(), QColor(0x40, 0x80, 0xC0));
    QCOMPARE(lounge.options().DsFancyButton9->faceColor(), QColor(0x40, 0x80, 0xC0));

    lounge.options().FormActivate();
    lounge.options().DsFancyButton9Click();
    QCOMPARE(Lounge::readSettings(lounge.installDir).value(SettingsLine::PanelColour), std::string("B0B0B0"));
    QCOMPARE(Lounge::readSettings(lounge.installDir).value(SettingsLine::LabelColour), std::string("102030"));
}

void OptionsTest::saveWritesAllLinesAndRestarts()
{
    Lounge& lounge = start();
    TForm17& options = lounge.options();
    options.FormActivate();
    options.Edit4->setText(QStringLiteral("racer"));
    options.Edit5->setText(QStringLiteral("secret"));
    options.CheckBox1->setChecked(false);
    options.DsFancyButton9Click();

    QCOMPARE(lounge.boxes.boxes.size(), std::size_t(2));
    QCOMPARE(lounge.boxes.boxes[0].text, std::string(kSaveConfirmText));
    QCOMPARE(lounge.boxes.boxes[0].buttons, platform::ConfirmButtons::OkAbort);
    QCOMPARE(lounge.boxes.boxes[1].text, std::string(kSaveCompletedText));
    QCOMPARE(lounge.restarts.size(), std::size_t(1));
    QCOMPARE(lounge.restarts[0].program, QString::fromStdString(platform::programPath().string()));
    QVERIFY(lounge.restarts[0].arguments.isEmpty());
    QVERIFY(fs::equivalent(lounge.restarts[0].folder.toStdString(), lounge.installDir));
    QCOMPARE(lounge.programEnds, 1);

    std::ifstream in(lounge.installDir / SettingsFile::kFileName, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    int lines = 0;
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2)
        ++lines;
    QCOMPARE(lines, SettingsFile::kLineCount);
    SettingsFile saved = Lounge::readSettings(lounge.installDir);
    QCOMPARE(saved.value(SettingsLine::Game2UserName), std::string("racer"));
    QCOMPARE(saved.value(SettingsLine::Game2Password), std::string("secret"));
    QCOMPARE(saved.value(SettingsLine::Sounds), std::string("no"));
    QCOMPARE(saved.value(SettingsLine::ServerListMode), std::string("Automatic"));
    QCOMPARE(saved.value(SettingsLine::Language), std::string("English"));
    QCOMPARE(saved.value(SettingsLine::ChatColour), std::string("000000"));
    QCOMPARE(saved.value(SettingsLine::InstallFolder), lounge.installFolder());
    // An empty value is still a line of six digits.
    QCOMPARE(saved.codedLines()[40].size(), std::size_t(6));
}

void OptionsTest::saveAnsweredAbortChangesNothing()
{
    Lounge& lounge = start();
    TForm17& options = lounge.options();
    options.FormActivate();
    options.Edit4->setText(QStringLiteral("racer"));
    lounge.boxes.answers = {false};
    options.DsFancyButton9Click();
    QCOMPARE(lounge.boxes.boxes.size(), std::size_t(1));
    QVERIFY(lounge.restarts.empty());
    QCOMPARE(Lounge::readSettings(lounge.installDir).value(SettingsLine::Game2UserName), std::string());
}

void OptionsTest::saveThatCannotWriteDoesNotRestart()
{
    Lounge& lounge = start();
    TForm17& options = lounge.options();
    fs::remove(lounge.installDir / SettingsFile::kFileName);
    fs::create_directories(lounge.installDir / SettingsFile::kFileName / "blocked");
    options.DsFancyButton9Click();
    QCOMPARE(lounge.boxes.texts().back(), std::string(kSaveFailedText));
    QVERIFY(lounge.restarts.empty());
}

void OptionsTest::typingGame2FolderWithdrawsScanOk()
{
    Lounge& lounge = start();
    lounge.form1().state.scanOk = true;
    lounge.options().FormActivate();
    QVERIFY(lounge.form1().state.scanOk);  // filling the box is not typing
    QTest::keyClicks(lounge.options().Edit2, "x");
    QVERIFY(!lounge.form1().state.scanOk);
}

void OptionsTest::newGameFolderDisablesCreateAndJoin()
{
    Lounge& lounge = start({{SettingsLine::Game2Folder, "C:\\Games\\Apex\\"}});
    TForm1& form1 = lounge.form1();
    TForm17& options = lounge.options();
    options.FormActivate();
    form1.state.scanOk = true;
    form1.DsFancyButton2->setEnabled(true);
    form1.DsFancyButton5->setEnabled(true);

    options.pathChosen(options.Edit2, "C:\\Games\\Apex\\apexline.exe");  // same folder
    QVERIFY(form1.state.scanOk);
    options.pathChosen(options.Edit2, "/opt/games/apex2/apexline.exe");
    QCOMPARE(options.Edit2->text(), QStringLiteral("\\opt\\games\\apex2\\"));
    QVERIFY(!form1.state.scanOk);
    QVERIFY(!form1.DsFancyButton2->isEnabled());
    QVERIFY(!form1.DsFancyButton5->isEnabled());
}

void OptionsTest::languageFlagAskedFirst_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("selected");
    QTest::newRow("OK") << true << "French";
    QTest::newRow("Abort") << false << "English";
}

void OptionsTest::languageFlagAskedFirst()
{
    QFETCH(bool, answer);
    QFETCH(QString, selected);
    Lounge& lounge = start();
    lounge.boxes.answers = {answer};
    QTest::mouseClick(lounge.options().findChild<QToolButton*>(QStringLiteral("Image6")), Qt::LeftButton);
    QCOMPARE(lounge.boxes.texts(), std::vector<std::string>{kImmediateEffectConfirmText});
    QCOMPARE(lounge.options().Edit19->text(), selected);
}

void OptionsTest::backgroundPictureWritesSkinPage()
{
    Lounge& lounge = start();
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(QColor(10, 120, 30));
    fs::create_directories(lounge.installDir / "images");
    const fs::path file = lounge.installDir / "images" / "grass.png";
    QVERIFY(picture.save(QString::fromStdString(file.string())));

    lounge.options().pictureChosen(file.string());
    // Stored like the other path boxes: "\" separators, read back through the path map.
    const std::string stored = platform::toWindowsSeparators(file.string());
    QCOMPARE(lounge.options().Edit18->text().toStdString(), stored);
    std::ifstream page(lounge.installDir / kSkinPageName, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(page)), {});
    QVERIFY(text.find("background-image: url(" + stored + ")") != std::string::npos);
    QCOMPARE(lounge.options().WebBrowser1->backgroundPicture(), file);

    // The main window shows the same page once its skin page is shown again.
    lounge.form1().inetcall();
    QCOMPARE(lounge.form1().WebBrowser1->backgroundPicture(), file);
}

void OptionsTest::colourSelectColoursTheBox()
{
    Lounge& lounge = start();
    TForm17& options = lounge.options();
    options.colourChosen(options.Edit17, QColor(0x12, 0x34, 0x56));
    QCOMPARE(options.Edit17->text(), QStringLiteral("      "));
    options.DsFancyButton9Click();
    QCOMPARE(Lounge::readSettings(lounge.installDir).value(SettingsLine::PanelColour), std::string("123456"));
    QCOMPARE(lounge.form1().findChild<QFrame*>("Panel3")->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
}

void OptionsTest::cancelRereadsTheFile()
{
    Lounge& lounge = start({{SettingsLine::Game2UserName, "kept"}});
    TForm17& options = lounge.options();
    options.FormActivate();
    options.Edit4->setText(QStringLiteral("changed"));
    options.ComboBox1->setCurrentText(QStringLiteral("Manual"));
    options.DsFancyButton10Click();
    QCOMPARE(options.Edit4->text(), QStringLiteral("kept"));
    QCOMPARE(options.serverListMode(), std::string("Automatic"));
}

void OptionsTest::manualControlsShowOnlyInManualMode()
{
    Lounge& lounge = start();
    TForm17& options = lounge.options();
    options.FormActivate();
    QVERIFY(options.ServerPanel->isHidden());
    options.ComboBox1->setCurrentText(QStringLiteral("Manual"));
    options.ComboBox1Change();
    QVERIFY(!options.ServerPanel->isHidden());
    options.ComboBox1->setCurrentText(QStringLiteral("Last Used"));
    options.ComboBox1Change();
    QVERIFY(options.ServerPanel->isHidden());
}

void OptionsTest::addServerChecks_data()
{
    QTest::addColumn<QString>("game");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");
    QTest::newRow("port checked first") << "AX" << "Home" << "1.2.3." << "40a0" << kInvalidPortMessage;
    QTest::newRow("empty port") << "AX" << "Home" << "10.0.0.1" << "" << kInvalidPortMessage;
    QTest::newRow("short address") << "AX" << "Home" << "1.2.3." << "4000" << kInvalidIpMessage;
    QTest::newRow("two dots") << "AX" << "Home" << "10.0.0" << "4000" << kInvalidIpMessage;
    QTest::newRow("address with port") << "AX" << "Home" << "10.0.0.1:4000" << "4000" << kInvalidIpMessage;
    QTest::newRow("no name") << "AX" << "" << "10.0.0.1" << "4000" << kNoServerNameMessage;
    QTest::newRow("no game") << "XX" << "Home" << "10.0.0.1" << "4000" << kSelectGameMessage;
    QTest::newRow("good") << "TZ" << "Home" << "10.0.0.1" << "4000" << kServerAddedMessage;
}

void OptionsTest::addServerChecks()
{
    QFETCH(QString, game);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, message);
    Lounge& lounge = start({{SettingsLine::ServerListMode, kServerModeManual}});
    TForm17& options = lounge.options();
    options.ComboBox3->setCurrentText(game);
    options.Edit8->setText(name);
    options.Edit9->setText(address);
    options.Edit10->setText(port);
    options.DsFancyButton11Click();
    QCOMPARE(lounge.boxes.texts(), std::vector<std::string>{message.toStdString()});
    const bool added = message == kServerAddedMessage;
    QCOMPARE(lounge.form1().ComboBox2->count(), added ? 1 : 0);
    if (added)
        QCOMPARE(lounge.form1().state.servers.slot(0),
                 (ServerSlot{"TZ - Home", "10.0.0.1", "4000", "U"}));
    // Nothing reaches the file before "SaveFile".
    QVERIFY(!fs::exists(lounge.installDir / kManualServerFileName));
}

void OptionsTest::addRemoveAndSaveManualList()
{
    Lounge& lounge = start({{SettingsLine::ServerListMode, kServerModeManual}});
    TForm17& options = lounge.options();
    MainState& state = lounge.form1().state;
    for (const char* name : {"One", "Two", "Three"}) {
        options.ComboBox3->setCurrentText(QStringLiteral("AX"));
        options.Edit8->setText(QString::fromLatin1(name));
        options.Edit9->setText(QStringLiteral("10.0.0.1"));
        options.Edit10->setText(QStringLiteral("4000"));
        options.DsFancyButton11Click();
    }
    QCOMPARE(options.ComboBox2->count(), 3);

    // Remove slot 0: the others move up.
    options.ComboBox2->setCurrentIndex(0);
    lounge.boxes.clear();
    options.DsFancyButton13Click();
    QCOMPARE(lounge.boxes.boxes[0].text,
             std::string("You are about to remove the AX - One server from your Server List\rPress OK to continue"));
    QCOMPARE(lounge.boxes.boxes[0].buttons, platform::ConfirmButtons::OkCancel);
    QCOMPARE(lounge.boxes.boxes[1].text, std::string(kServerRemovedMessage));
    QCOMPARE(state.servers.usedNames(), (std::vector<std::string>{"AX - Two", "AX - Three"}));
    QCOMPARE(options.Edit8->text(), QStringLiteral("Two"));

    // Picking a server from the list box fills the boxes.
    options.ComboBox2->setCurrentIndex(1);
    options.ComboBox2Change();
    QCOMPARE(options.Edit8->text(), QStringLiteral("Three"));

    // Cancel keeps the table; OK saves, and Manual mode then reloads the same list.
    lounge.boxes.clear();
    lounge.boxes.answers = {false};
    options.DsFancyButton14Click();
    QVERIFY(!fs::exists(lounge.installDir / kManualServerFileName));
    lounge.boxes.clear();
    options.DsFancyButton14Click();
    QCOMPARE(lounge.boxes.texts(), (std::vector<std::string>{kSaveFileConfirmText, kManualListSavedMessage}));
    options.ComboBox1Change();
    QCOMPARE(state.servers.usedNames(), (std::vector<std::string>{"AX - Two", "AX - Three"}));
}

void OptionsTest::fullTableIsNotReportedAsAdded()
{
    Lounge& lounge = start({{SettingsLine::ServerListMode, kServerModeManual}});
    TForm17& options = lounge.options();
    for (int i = 0; i < ServerTable::kSlots; ++i)
        QVERIFY(lounge.form1().state.servers.addserver("AX - S" + std::to_string(i), "10.0.0.1", 4000));
    options.ComboBox3->setCurrentText(QStringLiteral("AX"));
    options.Edit8->setText(QStringLiteral("Eleventh"));
    options.Edit9->setText(QStringLiteral("10.0.0.1"));
    options.Edit10->setText(QStringLiteral("4000"));
    options.DsFancyButton11Click();
    QCOMPARE(lounge.boxes.texts(), std::vector<std::string>{kServerListFullText});
}

void OptionsTest::deleteFileRemovesManualList()
{
    Lounge& lounge = start({{SettingsLine::ServerListMode, kServerModeManual}});
    Lounge::writeServers(lounge.installDir / kManualServerFileName, {{"AX - Home", "10.0.0.1", "4000", "U"}});
    TForm17& options = lounge.options();
    options.getservers();
    QCOMPARE(options.ComboBox2->count(), 1);

    lounge.boxes.answers = {false};
    options.DsFancyButton12Click();
    QVERIFY(fs::exists(lounge.installDir / kManualServerFileName));
    options.DsFancyButton12Click();
    QCOMPARE(lounge.boxes.boxes.back().text, std::string(kDeleteFileConfirmText));
    QCOMPARE(lounge.boxes.boxes.back().buttons, platform::ConfirmButtons::OkAbort);
    QVERIFY(!fs::exists(lounge.installDir / kManualServerFileName));
    QCOMPARE(options.ComboBox2->count(), 0);
}

void OptionsTest::lastUsedModeReadsLastUsedFile()
{
    Lounge& lounge = start({{SettingsLine::ServerListMode, kServerModeLastUsed}});
    Lounge::writeServers(lounge.installDir / kLastUsedServerFileName,
                         {{"AX - Last", "10.0.0.7", "4007", "U"}, {"TZ - Before", "10.0.0.8", "4008", "U"}});
    lounge.options().getservers();
    QCOMPARE(lounge.form1().ComboBox2->count(), 2);
    QCOMPARE(lounge.form1().ComboBox2->currentText(), QStringLiteral("AX - Last"));
    QVERIFY(lounge.form1().DsFancyButton1->isEnabled());
}

void OptionsTest::formActivateFillsTheBoxes()
{
    Lounge& lounge = start();
    TForm17& options = lounge.options();
    MainState& state = lounge.form1().state;

    // Line 0 empty: the program box shows the install folder. Line 10 empty: the colour
    // boxes keep what they show.
    options.Edit1->setText(QStringLiteral("typed"));
    options.colourChosen(options.Edit17, QColor(0x01, 0x02, 0x03));
    state.scanGame = "TZ";
    options.FormActivate();
    QCOMPARE(options.Edit1->text().toStdString(), lounge.installFolder());
    QCOMPARE(boxColour(options.Edit17), QColor(0x01, 0x02, 0x03));
    QCOMPARE(options.ComboBox3->currentText(), QStringLiteral("TZ"));

    state.settings.setValue(SettingsLine::InstallFolder, "C:\\Mine\\");
    state.settings.setValue(SettingsLine::ChatColour, "112233");
    state.settings.setValue(SettingsLine::PanelColour, "445566");
    state.settings.setValue(SettingsLine::LabelColour, "778899");
    state.settings.setValue(SettingsLine::ButtonColour, "AABBCC");
    state.scanGame = "AX";
    options.FormActivate();
    QCOMPARE(options.Edit1->text(), QStringLiteral("C:\\Mine\\"));
    QCOMPARE(boxColour(options.Edit16), QColor(0x11, 0x22, 0x33));
    QCOMPARE(boxColour(options.Edit17), QColor(0x44, 0x55, 0x66));
    QCOMPARE(boxColour(options.Edit20), QColor(0x77, 0x88, 0x99));
    QCOMPARE(boxColour(options.Edit21), QColor(0xAA, 0xBB, 0xCC));
    QCOMPARE(options.ComboBox3->currentText(), QStringLiteral("AX"));
}

void OptionsTest::saveWritesLanguageAndPictureLines()
{
    Lounge& lounge = start();
    TForm17& options = lounge.options();
    options.FormActivate();
    options.Image8Click();  // German, answered OK
    options.Edit18->setText(QStringLiteral("C:\\pictures\\sky.bmp"));
    options.DsFancyButton9Click();
    const SettingsFile saved = Lounge::readSettings(lounge.installDir);
    QCOMPARE(saved.value(SettingsLine::LanguageCopy), std::string("German"));
    QCOMPARE(saved.value(SettingsLine::Language), std::string("German"));
    QCOMPARE(saved.value(SettingsLine::BackgroundPicture), std::string("C:\\pictures\\sky.bmp"));
}

void OptionsTest::cancelReloadsTheServerList()
{
    Lounge& lounge = start({{SettingsLine::ServerListMode, kServerModeManual}});
    Lounge::writeServers(lounge.installDir / kManualServerFileName, {{"AX - Saved", "10.0.0.1", "4000", "U"}});
    TForm17& options = lounge.options();
    options.getservers();
    options.ComboBox3->setCurrentText(QStringLiteral("TZ"));
    options.Edit8->setText(QStringLiteral("Unsaved"));
    options.Edit9->setText(QStringLiteral("10.0.0.2"));
    options.Edit10->setText(QStringLiteral("4001"));
    options.DsFancyButton11Click();
    QCOMPARE(lounge.form1().ComboBox2->count(), 2);

    options.DsFancyButton10Click();
    QCOMPARE(lounge.form1().state.servers.usedNames(), std::vector<std::string>{"AX - Saved"});
    QCOMPARE(lounge.form1().ComboBox2->count(), 1);
    QCOMPARE(options.ComboBox2->count(), 1);
}

void OptionsTest::removingAnUnknownNameSaysSo()
{
    Lounge& lounge = start({{SettingsLine::ServerListMode, kServerModeManual}});
    Lounge::writeServers(lounge.installDir / kManualServerFileName, {{"AX - Home", "10.0.0.1", "4000", "U"}});
    TForm17& options = lounge.options();
    options.getservers();
    options.ComboBox2->setCurrentText(QStringLiteral("AX - Nobody"));
    lounge.boxes.clear();
    options.DsFancyButton13Click();
    QCOMPARE(lounge.boxes.texts(), (std::vector<std::string>{removeServerConfirmText("AX - Nobody"),
                                                             kServerNotInListMessage}));
    QCOMPARE(lounge.form1().state.servers.usedNames(), std::vector<std::string>{"AX - Home"});
}

void OptionsTest::fileModeCancelsTheRunningWebLoad()
{
    peers::HttpPeer peer;
    QVERIFY(peer.start());
    peer.setReply("/server1.php", peers::HttpReply::silent());
    m_lounge = std::make_unique<Lounge>();
    Lounge& lounge = *m_lounge;
    lounge.registerInstallFolder();
    lounge.registry.setString(LoungeSettings::kRegistryKey, LoungeSettings::kWebBase, peer.baseUrl());
    Lounge::writeServers(lounge.installDir / kManualServerFileName, {{"TZ - Manual", "10.0.0.1", "4000", "U"}});
    Lounge::writeServers(lounge.installDir / kLastUsedServerFileName, {{"AX - Last", "10.0.0.2", "4001", "U"}});
    lounge.startUp();
    TForm17& options = lounge.options();

    struct Step {
        const char* mode;
        const char* server;
    };
    std::size_t loads = 0;
    for (const Step& step : {Step{kServerModeManual, "TZ - Manual"}, Step{kServerModeLastUsed, "AX - Last"}}) {
        if (loads > 0) {
            options.ComboBox1->setCurrentText(QString::fromLatin1(kServerModeAutomatic));
            options.ComboBox1Change();
        }
        ++loads;
        QVERIFY(options.WebBrowser2().busy());
        QVERIFY(peer.waitForRequests(loads, std::chrono::seconds(10)));
        options.ComboBox1->setCurrentText(QString::fromLatin1(step.mode));
        options.ComboBox1Change();
        QVERIFY2(!options.WebBrowser2().busy(), step.mode);
        QCOMPARE(lounge.form1().state.servers.usedNames(), std::vector<std::string>{step.server});
    }
}

void OptionsTest::lateWebReplyKeepsTheFileList()
{
    peers::HttpPeer peer;
    QVERIFY(peer.start());
    peer.setReply("/server1.php", peers::HttpReply::text("ok---AX - Web(10.0.0.9/4009)"));
    m_lounge = std::make_unique<Lounge>();
    Lounge& lounge = *m_lounge;
    lounge.registerInstallFolder();
    lounge.registry.setString(LoungeSettings::kRegistryKey, LoungeSettings::kWebBase, peer.baseUrl());
    Lounge::writeServers(lounge.installDir / kManualServerFileName, {{"TZ - File", "10.0.0.1", "4000", "U"}});
    lounge.startUp();
    TForm17& options = lounge.options();
    QTRY_COMPARE_WITH_TIMEOUT(lounge.form1().ComboBox2->currentText(), QStringLiteral("AX - Web"), 10000);

    options.ComboBox1->setCurrentText(QString::fromLatin1(kServerModeManual));
    options.ComboBox1Change();
    // A page finishing now, after the mode changed, leaves the file's list in place.
    options.WebBrowser2NavigateComplete2();
    QCOMPARE(lounge.form1().state.servers.usedNames(), std::vector<std::string>{"TZ - File"});
    QCOMPARE(lounge.form1().ComboBox2->currentText(), QStringLiteral("TZ - File"));
    QCOMPARE(lounge.form1().state.gameSelector, std::string("TZ"));
}

void OptionsTest::serverloadWhileLoggedInKeepsTheChoice()
{
    Lounge& lounge = start({{SettingsLine::ServerListMode, kServerModeManual},
                            {SettingsLine::Game2UserName, "axname"}});
    Lounge::writeServers(lounge.installDir / kManualServerFileName,
                         {{"AX - One", "10.0.0.1", "4000", "U"}, {"TZ - Two", "10.0.0.2", "4001", "U"}});
    TForm17& options = lounge.options();
    TForm1& form1 = lounge.form1();
    options.getservers();
    form1.ComboBox2->setCurrentIndex(1);
    form1.ComboBox2Change();
    QCOMPARE(form1.state.gameSelector, std::string("TZ"));
    form1.state.loggedIn = true;
    form1.Edit5->setText(QStringLiteral("racer"));

    // serverload from "Add/Save": the main window keeps the server it is logged in to.
    options.ComboBox3->setCurrentText(QStringLiteral("AX"));
    options.Edit8->setText(QStringLiteral("Three"));
    options.Edit9->setText(QStringLiteral("10.0.0.3"));
    options.Edit10->setText(QStringLiteral("4002"));
    options.DsFancyButton11Click();
    QCOMPARE(form1.ComboBox2->count(), 3);
    QCOMPARE(form1.ComboBox2->currentText(), QStringLiteral("TZ - Two"));
    QCOMPARE(form1.state.gameSelector, std::string("TZ"));
    QCOMPARE(form1.Edit5->text(), QStringLiteral("racer"));

    // The server it is logged in to removed from the list: no other one is chosen.
    options.ComboBox2->setCurrentText(QStringLiteral("TZ - Two"));
    options.DsFancyButton13Click();
    QCOMPARE(form1.ComboBox2->currentIndex(), -1);
    QCOMPARE(form1.state.gameSelector, std::string("TZ"));
}

void OptionsTest::serverNameBoxLimitsTypingOnly()
{
    const std::string longName = "AX - A Rather Long Server Name";
    Lounge& lounge = start({{SettingsLine::ServerListMode, kServerModeManual}});
    Lounge::writeServers(lounge.installDir / kManualServerFileName,
                         {{"TZ - Short", "10.0.0.1", "4000", "U"}, {longName, "10.0.0.2", "4001", "U"}});
    TForm17& options = lounge.options();
    options.getservers();
    options.ComboBox2->setCurrentIndex(1);
    options.ComboBox2Change();
    QCOMPARE(options.Edit8->text().toStdString(), serverDisplayName(longName));

    // "Add/Save" of the shown entry stores the whole name.
    options.Edit9->setText(QStringLiteral("10.0.0.3"));
    options.DsFancyButton11Click();
    QCOMPARE(lounge.form1().state.servers.slot(2).name, longName);

    // What the user types stops at 15 characters.
    options.Edit8->clear();
    QTest::keyClicks(options.Edit8, "abcdefghijklmnopqrst");
    QCOMPARE(options.Edit8->text(), QStringLiteral("abcdefghijklmno"));
}

QTEST_MAIN(OptionsTest)
#include "tst_options.moc"
