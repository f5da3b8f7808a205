// The main window: button modes, server choice, moderator tools, system lines, sounds,
// web pages, Scroll Free, the exception handler and how the window looks.
#include "LoungeFixture.h"

#include "platform/qt/PathEdit.h"

#include "platform/qt/Application.h"
#include "platform/qt/DsFancyButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QLabel>
#include <QPushButton>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTreeWidget>
#include <stdexcept>

using namespace lounge;
using lounge::testing::Lounge;
namespace fs = std::filesystem;

namespace {

// Throws from its event handler, as a failing handler of the program would.
class ThrowingObject : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("handler failed");
        return QObject::event(event);
    }
};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void buttonMode_data();
    void buttonMode();
    void unknownModeChangesNothing();
    void moderatorsSeeBootAndReset();
    void serverChoiceSwitchesGameFolderAndSavedLogin_data();
    void serverChoiceSwitchesGameFolderAndSavedLogin();
    void savedPasswordIsShownWholeButTypingStopsAtEight();
    void exitClosesTheMainWindow();
    void systemLinesArePlainBlackText();
    void scrollFreeTogglesBetweenTwoCaptions();
    void soundsFollowAllowSounds();
    void statisticsNeedsAServer();
    void siteButtonsOpenTheSite();
    void webButtonsWithoutABrowserSaySo();
    void exceptionsInHandlersAreCountedAndSwallowed();
    void screenshotOfMainWindow();
    void minimumSizeCutsNoCaption();

private:
    QTemporaryDir m_process;
    std::unique_ptr<Lounge> m_lounge;
};

void MainWindowTest::initTestCase()
{
    QVERIFY(m_process.isValid());
    lounge::testing::keepProcessInTemp(m_process);
}

void MainWindowTest::init()
{
    m_lounge = std::make_unique<Lounge>();
    m_lounge->registerInstallFolder();
    m_lounge->registry.setString(kGame2AppPathKey, kAppPathValue, "C:\\Games\\Apex");
    m_lounge->registry.setString(kGame1AppPathKey, kAppPathValue, "C:\\Games\\Ostre");
    m_lounge->registry.setString(LoungeSettings::kRegistryKey, LoungeSettings::kModeratorNames, "Boss, Chief");
    m_lounge->startUp();
}

void MainWindowTest::cleanup()
{
    m_lounge.reset();
}

// One row per control and situation: what the control shows after setbmode when it
// was on before and when it was off before ("same" keeps either).
void MainWindowTest::buttonMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("scanOk");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("expected");

    struct Row {
        const char* control;
        const char* login;
        const char* logout;
    };
    const Row rows[] = {
        {"DsFancyButton1", "off", "on"},   {"DsFancyButton5", "same", "off"}, {"DsFancyButton3", "same", "off"},
        {"DsFancyButton6", "on", "off"},   {"DsFancyButton9", "on", "on"},    {"DsFancyButton10", "on", "same"},
        {"DsFancyButton12", "on", "off"},  {"DsFancyButton13", "off", "on"},  {"DsFancyButton14", "on", "off"},
        {"Edit5", "off", "on"},            {"Edit7", "on", "off"},            {"Edit3", "same", "on"},
        {"ListBox1", "same", "on"},        {"ListView1", "same", "on"},       {"RichEdit1", "same", "on"},
    };
    for (const Row& row : rows) {
        QTest::addRow("login %s", row.control) << "login" << false << row.control << row.login;
        QTest::addRow("logout %s", row.control) << "logout" << false << row.control << row.logout;
    }
    QTest::addRow("login Create scan ok") << "login" << true << "DsFancyButton2" << "on";
    QTest::addRow("login Create no scan") << "login" << false << "DsFancyButton2" << "off";
    QTest::addRow("logout Create scan ok") << "logout" << true << "DsFancyButton2" << "off";
}

void MainWindowTest::buttonMode()
{
    QFETCH(QString, mode);
    QFETCH(bool, scanOk);
    QFETCH(QString, control);
    QFETCH(QString, expected);
    TForm1& form1 = m_lounge->form1();
    QWidget* widget = form1.findChild<QWidget*>(control);
    QVERIFY(widget);
    form1.state.scanOk = scanOk;
    for (const bool before : {true, false}) {
        widget->setEnabled(before);
        form1.setbmode(mode.toStdString());
        const bool wanted = expected == "same" ? before : expected == "on";
        QCOMPARE(widget->isEnabled(), wanted);
    }
}

void MainWindowTest::unknownModeChangesNothing()
{
    TForm1& form1 = m_lounge->form1();
    form1.Edit7->setText(QStringLiteral("10.0.0.9"));
    form1.DsFancyButton6->setEnabled(true);
    form1.setbmode("Login");  // modes are exact texts
    QVERIFY(form1.DsFancyButton6->isEnabled());
    QCOMPARE(form1.Edit7->text(), QStringLiteral("10.0.0.9"));
    form1.setbmode(kModeLogout);
    QVERIFY(form1.Edit7->text().isEmpty());
    QVERIFY(!form1.DsFancyButton6->isEnabled());
}

void MainWindowTest::moderatorsSeeBootAndReset()
{
    TForm1& form1 = m_lounge->form1();
    const auto shown = [&form1] {
        return form1.DsFancyButton21->isVisibleTo(&form1) && form1.DsFancyButton22->isVisibleTo(&form1);
    };
    const auto hidden = [&form1] {
        return !form1.DsFancyButton21->isVisibleTo(&form1) && !form1.DsFancyButton22->isVisibleTo(&form1);
    };
    QVERIFY(hidden());
    form1.state.userName = "Chief";
    form1.setbmode(kModeLogin);
    QVERIFY(shown());
    form1.state.userName.clear();  // logout clears the name
    form1.setbmode(kModeLogout);
    QVERIFY(hidden());

    form1.state.userName = "chief";  // names match exactly
    form1.setbmode(kModeLogin);
    QVERIFY(hidden());
}

void MainWindowTest::serverChoiceSwitchesGameFolderAndSavedLogin_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("game");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::newRow("game 1") << "TZ - Tuesday" << "TZ" << "C:\\Games\\Ostre\\" << "tzname" << "tzpass";
    QTest::newRow("game 2") << "AX - Monday" << "AX" << "C:\\Games\\Apex\\" << "axname" << "axpass";
}

void MainWindowTest::serverChoiceSwitchesGameFolderAndSavedLogin()
{
    QFETCH(QString, server);
    QFETCH(QString, game);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, password);
    TForm1& form1 = m_lounge->form1();
    SettingsFile& settings = form1.state.settings;
    settings.setValue(SettingsLine::Game2UserName, "axname");
    settings.setValue(SettingsLine::Game2Password, "axpass");
    settings.setValue(SettingsLine::Game1UserName, "tzname");
    settings.setValue(SettingsLine::Game1Password, "tzpass");
    form1.ComboBox2->clear();
    form1.ComboBox2->addItems({QStringLiteral("AX - Monday"), QStringLiteral("TZ - Tuesday"), QStringLiteral("XY - Odd")});

    form1.ComboBox2->setCurrentText(server);
    form1.ComboBox2Change();
    QCOMPARE(platform::toQString(form1.state.gameSelector), game);
    QCOMPARE(platform::toQString(form1.state.gameFolder), folder);
    QCOMPARE(form1.Edit5->text(), name);
    QCOMPARE(form1.Edit1->text(), password);

    // A server of neither game empties the boxes and keeps the game folder.
    form1.ComboBox2->setCurrentText(QStringLiteral("XY - Odd"));
    form1.ComboBox2Change();
    QCOMPARE(form1.state.gameSelector, std::string("XY"));
    QCOMPARE(platform::toQString(form1.state.gameFolder), folder);
    QVERIFY(form1.Edit5->text().isEmpty());
    QVERIFY(form1.Edit1->text().isEmpty());
}

void MainWindowTest::savedPasswordIsShownWholeButTypingStopsAtEight()
{
    TForm1& form1 = m_lounge->form1();
    form1.state.settings.setValue(SettingsLine::Game2Password, "twelve-chars");
    form1.ComboBox2->clear();
    form1.ComboBox2->addItem(QStringLiteral("AX - Monday"));
    form1.ComboBox2Change();
    QCOMPARE(form1.Edit1->text(), QStringLiteral("twelve-chars"));

    form1.Edit1->clear();
    form1.Edit1->setEnabled(true);
    QTest::keyClicks(form1.Edit1, "abcdefghijk");
    QCOMPARE(form1.Edit1->text(), QStringLiteral("abcdefgh"));
}

void MainWindowTest::exitClosesTheMainWindow()
{
    TForm1& form1 = m_lounge->form1();
    form1.show();
    QVERIFY(form1.isVisible());
    form1.DsFancyButton8Click();
    QVERIFY(!form1.isVisible());
    form1.undoHostsRedirect();  // harmless with no redirect in place, also twice
}

void MainWindowTest::systemLinesArePlainBlackText()
{
    TForm1& form1 = m_lounge->form1();
    form1.addChatLine("red line", QColor(Qt::red));
    const std::string hostile = "<b>bold</b> <img src=\"http://example.invalid/x.png\"> &amp;";
    form1.sendmess(hostile);
    QTextBlock block = form1.RichEdit1->document()->lastBlock();
    QCOMPARE(platform::fromQString(block.text()), hostile);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        QCOMPARE(format.foreground().color(), QColor(Qt::black));
        QVERIFY(format.fontWeight() <= QFont::Normal);
        QVERIFY(!format.isImageFormat());
    }
    QCOMPARE(block.previous().begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
}

void MainWindowTest::scrollFreeTogglesBetweenTwoCaptions()
{
    TForm1& form1 = m_lounge->form1();
    QCOMPARE(form1.DsFancyButton16->text(), QStringLiteral("Scroll Free"));
    form1.DsFancyButton16Click();
    QCOMPARE(form1.DsFancyButton16->text(), QStringLiteral("Scroll Lock"));
    QVERIFY(form1.chatHideSelection());
    form1.DsFancyButton16Click();
    QCOMPARE(form1.DsFancyButton16->text(), QStringLiteral("Scroll Free"));
    QVERIFY(!form1.chatHideSelection());
}

void MainWindowTest::soundsFollowAllowSounds()
{
    TForm1& form1 = m_lounge->form1();
    form1.makesound("join");
    QCOMPARE(m_lounge->sounds.played.size(), std::size_t(1));
    QCOMPARE(m_lounge->sounds.played[0], m_lounge->installDir / "sounds" / "join.wav");
    m_lounge->options().CheckBox1->setChecked(false);
    form1.makesound("join");
    QCOMPARE(m_lounge->sounds.played.size(), std::size_t(1));
}

void MainWindowTest::statisticsNeedsAServer()
{
    TForm1& form1 = m_lounge->form1();
    form1.state.gameSelector.clear();
    form1.DsFancyButton11Click();
    QCOMPARE(m_lounge->boxes.texts(), std::vector<std::string>{kSelectServerMessage});
    QVERIFY(m_lounge->browser.opened.empty());

    form1.state.gameSelector = "TZ";
    form1.DsFancyButton11Click();
    QCOMPARE(m_lounge->browser.opened, std::vector<std::string>{LoungeSettings::kDefaultStatisticsAddressTZ});
}

void MainWindowTest::siteButtonsOpenTheSite()
{
    TForm1& form1 = m_lounge->form1();
    form1.DsFancyButton4Click();
    form1.DsFancyButton7Click();
    const std::vector<std::string> expected(2, LoungeSettings::kDefaultSiteAddress);
    QCOMPARE(m_lounge->browser.opened, expected);
}

void MainWindowTest::webButtonsWithoutABrowserSaySo()
{
    TForm1& form1 = m_lounge->form1();
    m_lounge->browser.browserPresent = false;
    form1.state.loungeSettings.siteAddress = "https://racer:secret@example.org/help?page=1";
    form1.state.gameSelector = "TZ";
    form1.DsFancyButton4Click();
    form1.DsFancyButton7Click();
    form1.DsFancyButton11Click();
    QCOMPARE(m_lounge->browser.opened.size(), std::size_t(3));
    const std::string site = "No web browser to open https://example.org/help?page=1";
    QVERIFY(m_lounge->chatHas(site));
    QVERIFY(m_lounge->chatHas(std::string("No web browser to open ") + LoungeSettings::kDefaultStatisticsAddressTZ));
    QVERIFY(!form1.RichEdit1->toPlainText().contains(QStringLiteral("secret")));
}

void MainWindowTest::exceptionsInHandlersAreCountedAndSwallowed()
{
    TForm1& form1 = m_lounge->form1();
    const int before = form1.state.exceptionCount;
    ThrowingObject thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCOMPARE(form1.state.exceptionCount, before + 2);
    // A window handler that throws from a click stops there, and the count goes up.
    QObject::connect(form1.DsFancyButton15, &QPushButton::clicked, &thrower,
                     platform::guarded([] { throw std::runtime_error("scan failed"); }));
    form1.DsFancyButton15->setEnabled(true);
    QTest::mouseClick(form1.DsFancyButton15, Qt::LeftButton);
    QCOMPARE(form1.state.exceptionCount, before + 3);
    QVERIFY(form1.DsFancyButton15->isEnabled());
}

void MainWindowTest::screenshotOfMainWindow()
{
    TForm1& form1 = m_lounge->form1();
    // Servers from the manual list, and a skin picture behind the panels.
    Lounge::writeServers(m_lounge->installDir / kManualServerFileName,
                         {{"AX - Demo Lounge", "127.0.0.1", "4000", "U"}, {"TZ - Demo Lounge", "127.0.0.1", "4001", "U"}});
    m_lounge->options().ComboBox1->setCurrentText(QString::fromLatin1(kServerModeManual));
    m_lounge->options().getservers();
    QImage sky(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < sky.height(); ++y)
        for (int x = 0; x < sky.width(); ++x)
            sky.setPixelColor(x, y, QColor(40 + y, 70 + y, 140 + x));
    const fs::path picture = m_lounge->installDir / "sky.png";
    QVERIFY(sky.save(QString::fromStdString(picture.string())));
    m_lounge->options().pictureChosen(picture.string());
    form1.inetcall();
    form1.sendmess("Welcome to the lounge");
    form1.addChatLine("Boss: evening all", QColor(0x20, 0x40, 0xC0));
    form1.ListBox1->addItems({QStringLiteral("Boss"), QStringLiteral("Chief"), QStringLiteral("Rookie")});
    auto* race = new QTreeWidgetItem(form1.ListView1, QStringList{"1", "Boss", "Boss's Game", "Open", "Oval", "", "40"});
    Q_UNUSED(race);
    form1.resize(980, 660);
    form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1));
    const QPixmap shot = form1.grab();
    const QString file = windowtest::saveShot(shot, QStringLiteral("raceden-main.png"));
    QVERIFY(!file.isEmpty());
    QVERIFY(QFileInfo(file).size() > 0);
    const QImage image(file);
    QCOMPARE(image.size(), form1.size() * form1.devicePixelRatio());
    // The panels carry the skin's default panel colour.
    QCOMPARE(form1.findChild<QFrame*>(QStringLiteral("Panel1"))->palette().color(QPalette::Window),
             QColor(0xB0, 0xB0, 0xB0));
    QCOMPARE(form1.ComboBox2->currentText(), QStringLiteral("AX - Demo Lounge"));
    // The skin picture shows in the gap between the panels (top-left corner).
    QCOMPARE(image.pixelColor(2, 2), sky.pixelColor(2, 2));
    form1.hide();

    TForm17& options = m_lounge->options();
    options.FormActivate();
    // A long folder path shows elided in the middle, whole as its tooltip and while edited.
    const QString longPath = QStringLiteral("/home/racer/.wine/drive_c/Program Files/Games/Apex Line Racing "
                                            "Championship Edition/Installed Copy/");
    options.show();
    QVERIFY(QTest::qWaitForWindowExposed(&options));
    options.Edit2->setText(longPath);
    auto* pathBox = dynamic_cast<platform::TPathEdit*>(options.Edit2);
    QVERIFY(pathBox);
    const QString shown = pathBox->shownText();
    // The ellipsis character, or three dots where the font has none.
    QVERIFY2(shown.contains(QChar(0x2026)) || shown.contains(QStringLiteral("...")), qPrintable(shown));
    QVERIFY(shown.size() < longPath.size());
    QVERIFY(shown.startsWith(QStringLiteral("/home")));
    QVERIFY(shown.endsWith(QStringLiteral("Copy/")));
    QCOMPARE(pathBox->toolTip(), longPath);
    QCOMPARE(pathBox->text(), longPath);
    const QString optionsFile = windowtest::saveShot(options.grab(), QStringLiteral("raceden-options.png"));
    QVERIFY(!optionsFile.isEmpty());
    QVERIFY(QFileInfo(optionsFile).size() > 0);
    options.hide();
}

void MainWindowTest::minimumSizeCutsNoCaption()
{
    TForm1& form1 = m_lounge->form1();
    form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1));
    const QSize minimum = form1.minimumSize();
    QVERIFY2(!minimum.isEmpty(), "the main window has a minimum size");
    // It fits a small desktop.
    QVERIFY2(minimum.width() <= 800 && minimum.height() <= 600,
             qPrintable(QStringLiteral("%1x%2").arg(minimum.width()).arg(minimum.height())));
    form1.resize(0, 0);  // the window keeps its minimum
    QCOMPARE(form1.size(), minimum);
    QCoreApplication::processEvents();

    // Every caption, label and clock shows whole, and no two controls of a panel overlap.
    for (QFrame* panel : form1.findChildren<QFrame*>(QRegularExpression(QStringLiteral("^Panel")))) {
        std::vector<QWidget*> shown;
        for (QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisible())
                continue;
            shown.push_back(w);
            if (auto* button = qobject_cast<QPushButton*>(w))
                QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
            if (auto* label = qobject_cast<QLabel*>(w))
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
            if (auto* box = qobject_cast<QCheckBox*>(w))
                QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->text()));
        }
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t k = i + 1; k < shown.size(); ++k)
                QVERIFY2(!shown[i]->geometry().intersects(shown[k]->geometry()),
                         qPrintable(shown[i]->objectName() + " / " + shown[k]->objectName()));
    }
    for (QLineEdit* clock : {form1.Edit8, form1.Edit9}) {
        const int text = clock->fontMetrics().horizontalAdvance(QStringLiteral("00:00"));
        QVERIFY2(clock->contentsRect().width() >= text + 6, qPrintable(clock->objectName()));
    }

    // The race list's description and the chat input stay usable.
    const int description = form1.ListView1->fontMetrics().horizontalAdvance(QStringLiteral("Description")) + 8;
    QVERIFY2(form1.ListView1->columnWidth(2) >= description, qPrintable(QString::number(form1.ListView1->columnWidth(2))));
    QVERIFY2(form1.Edit3->width() >= kChatInputMinimumWidth, qPrintable(QString::number(form1.Edit3->width())));

    QVERIFY(!windowtest::saveShot(form1.grab(), QStringLiteral("raceden-main-minimum.png")).isEmpty());
    // A small desktop's whole screen.
    form1.resize(800, 600);
    QCoreApplication::processEvents();
    QVERIFY(form1.ListView1->columnWidth(2) >= description);
    QVERIFY(!windowtest::saveShot(form1.grab(), QStringLiteral("raceden-main-800x600.png")).isEmpty());
    form1.hide();
}

int main(int argc, char** argv)
{
    platform::LoungeApplication app(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
