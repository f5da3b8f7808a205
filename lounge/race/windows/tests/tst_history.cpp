// The results history window over a generated results log and parts catalogue:
// 10,001 rows at once, the filters through their boxes and "Refresh", a row's car
// settings and parts, "Reset", and a screenshot.
#include "lounge/windows/tests/LoungeFixture.h"

#include "lounge/race/ResultsHistory.h"
#include "lounge/race/windows/TForm8.h"
#include "platform/qt/Application.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QStyle>
#include <QTreeView>
#include <cstring>

using namespace lounge;
using lounge::testing::Lounge;

namespace {

// Writes a length-prefixed text: one count byte at `at`, then at most `capacity` characters. A
// field therefore takes capacity + 1 bytes, and longer values are cut. "Mod" at 497 sets byte 497
// to 3 and fills bytes 498 to 500.
void text(std::string& bytes, std::size_t at, std::size_t capacity, const std::string& value)
{
    const std::size_t n = std::min(value.size(), capacity);
    bytes[at] = static_cast<char>(n);
    std::memcpy(bytes.data() + at + 1, value.data(), n);
}

// Builds one 768-byte results log record, zero wherever no field is written. Ride height goes in
// bytes 0 to 3, lowest byte first, so 300 would give 44, 1, 0, 0.
std::string resultRecord(const std::string& track, const std::string& car, const std::string& mode,
                         const std::string& time, int rideHeight)
{
    std::string bytes(768, '\0');
    const uint32_t ride = static_cast<uint32_t>(rideHeight);
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((ride >> (8 * i)) & 0xFF);
    bytes[24] = 7;  // front downforce
    bytes[28] = 9;  // rear downforce
    const char* gears[8] = {"+0.05", " 0.00", "-0.25", " ?.??", " 0.00", " 0.00", "+0.10", " 0.00"};
    // Eight gear texts of capacity 10, each 11 bytes after the last: the first at 52, the eighth
    // at 52 + 77 = 129, ending at 139 just before the track at 140.
    for (std::size_t i = 0; i < 8; ++i)
        text(bytes, 52 + 11 * i, 10, gears[i]);
    text(bytes, 140, 50, track);
    text(bytes, 191, 50, "12");
    text(bytes, 242, 50, mode);
    text(bytes, 344, 50, car);
    text(bytes, 446, 50, time);
    text(bytes, 497, 50, "Mod");
    // These two ids come back as the row's parts: 0101 is in the catalogue written below, 01FD is
    // not.
    text(bytes, 548, 10, "0101");
    text(bytes, 559, 10, "01FD");
    return bytes;
}

// Builds one 132-byte parts catalogue record: code at 0 (3 bytes), car at 3 (61), id at 64 (5) and
// name at 69 (63), which ends exactly at 132.
std::string partRecord(const std::string& code, const std::string& car, const std::string& id, const std::string& name)
{
    std::string bytes(132, '\0');
    text(bytes, 0, 2, code);
    text(bytes, 3, 60, car);
    text(bytes, 64, 4, id);
    text(bytes, 69, 62, name);
    return bytes;
}

}  // namespace

class HistoryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tenThousandRowsFiltersAndDetails();
    void resetDeletesTheLog();

private:
    QTemporaryDir m_process;
};

void HistoryTest::initTestCase()
{
    QVERIFY(m_process.isValid());
    lounge::testing::keepProcessInTemp(m_process);
}

void HistoryTest::tenThousandRowsFiltersAndDetails()
{
    Lounge lounge;
    lounge.registerInstallFolder();
    {
        std::ofstream log(lounge.installDir / "results.log", std::ios::binary);
        // 10,002 records alternate track and mode by odd and even index. Every third one from 0
        // has car "Rover *", the time text is the index, and ride height cycles 0 to 19.
        for (int i = 0; i < 10002; ++i)
            log << resultRecord(i % 2 ? "Dune Sprint" : "Meadow Ring", i % 3 ? "Rover" : "Rover *",
                                i % 2 ? "1" : "44", std::to_string(i), i % 20);
        std::ofstream parts(lounge.installDir / "parts.log", std::ios::binary);
        parts << partRecord("0C", "Rover", "0101", "Spoiler") << partRecord("0C", "Rover", "0102", "Skirt")
              << partRecord("07", "Hawk", "0101", "Wing") << partRecord("09", "Cop Car", "0101", "Lights");
    }
    lounge.startUp();
    TForm8& history = *lounge.windows->Form8;
    history.show();
    QVERIFY(QTest::qWaitForWindowExposed(&history));
    // The history holds kHistoryMaxRecords records although 10,002 are written, and unfiltered the
    // list shows 10,001 rows.
    QCOMPARE(history.historyCount(), kHistoryMaxRecords);
    QCOMPARE(history.model().rowCount(), 10001);
    QCOMPARE(history.ComboBox3->currentText(), QStringLiteral("Newest"));
    QCOMPARE(history.ComboBox1->count(), 15);
    QCOMPARE(history.ComboBox2->count(), 3);  // Any, Rover, Hawk
    // Newest first, row 0 shows time "10000", so record 10001, the last one written, is the one
    // not loaded.
    QCOMPARE(history.model().data(history.model().index(0, 7), Qt::DisplayRole).toString(), QStringLiteral("10000"));

    QVERIFY(!windowtest::saveShot(history.grab(), QStringLiteral("raceden-history.png")).isEmpty());

    // Filters apply at "Refresh" and keep their choice.
    history.ComboBox1->setCurrentText(QStringLiteral("Dune Sprint"));
    history.ComboBox3->setCurrentText(QStringLiteral("Oldest"));
    // Filter and sort choices take effect only here, at "Refresh".
    history.DsFancyButton1Click();
    QCOMPARE(history.ComboBox1->currentText(), QStringLiteral("Dune Sprint"));
    // Dune Sprint holds the loaded odd records 1 to 9999, which makes 5000 rows, and "Oldest" puts
    // record 1 first.
    QCOMPARE(history.model().rowCount(), 5000);
    QCOMPARE(history.model().data(history.model().index(0, 7), Qt::DisplayRole).toString(), QStringLiteral("1"));
    history.ComboBox1->setCurrentText(QStringLiteral("Any"));
    history.ComboBox7->setCurrentText(QStringLiteral("On"));
    history.DsFancyButton1Click();
    // With any track, Collision "On" keeps the even records 0 to 10000, the ones written with mode
    // "44": 5001 rows.
    QCOMPARE(history.model().rowCount(), 5001);
    QCOMPARE(history.model().data(history.model().index(0, 4), Qt::DisplayRole).toString(), QStringLiteral("*"));
    QCOMPARE(history.model().data(history.model().index(0, 6), Qt::DisplayRole).toString(), QStringLiteral(""));

    // A row shows its car.
    history.ListView1->setCurrentIndex(history.model().index(1, 0));  // record 2
    // Under these filters row 1 is record 2, written with ride height 2 % 20 = 2 and car "Rover".
    history.ListView1Click();
    // The caption takes the text written at 497.
    QCOMPARE(history.CarSettings->text(), QStringLiteral("Car Settings - Mod"));
    QCOMPARE(history.TrackBars[0]->value(), 2);
    // Byte 24 (7) shows in Edits[1] and byte 28 (9) shows in Edits[0].
    QCOMPARE(history.Edits[1]->text(), QStringLiteral("7"));
    QCOMPARE(history.Edits[0]->text(), QStringLiteral("9"));
    // The first two gear texts fill Edits[4] and Edits[5] exactly as written, with the sign and
    // leading space kept.
    QCOMPARE(history.Edits[4]->text(), QStringLiteral("+0.05"));
    QCOMPARE(history.Edits[5]->text(), QStringLiteral(" 0.00"));
    // Every setting box shows its whole text: its frame, the line edit's margins of 2 on
    // each side and the text fit in it.
    const int frame = history.style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    for (QLineEdit* box : history.Edits) {
        // The width needed in pixels is the text's advance, plus 2 of margin on each side, plus
        // the style's frame on each side.
        const int needed = box->fontMetrics().horizontalAdvance(box->text()) + 2 * 2 + 2 * frame;
        QVERIFY2(box->width() >= needed, qPrintable(box->objectName() + " cuts " + box->text()));
    }
    QVERIFY(!windowtest::saveShot(history.grab(), QStringLiteral("raceden-history-car.png")).isEmpty());
    QStringList parts;
    for (int i = 0; i < history.ListBox1->count(); ++i)
        parts << history.ListBox1->item(i)->text();
    // Of the two catalogue entries with id 0101, the Rover one names the part. 01FD has no entry
    // and shows its id.
    QCOMPARE(parts, (QStringList{"Spoiler", "01FD - Unable to ID Part"}));
    history.hide();
}

void HistoryTest::resetDeletesTheLog()
{
    Lounge lounge;
    lounge.registerInstallFolder();
    // A single record, and no parts.log at all.
    std::ofstream(lounge.installDir / "results.log", std::ios::binary) << resultRecord("Dune Sprint", "Rover", "1", "1:00", 0);
    lounge.startUp();
    TForm8& history = *lounge.windows->Form8;
    history.show();
    QCOMPARE(history.model().rowCount(), 1);
    // No parts catalogue: only "Any" to choose, and the parts say so.
    QCOMPARE(history.ComboBox2->count(), 1);
    history.ListView1->setCurrentIndex(history.model().index(0, 0));
    history.ListView1Click();
    // With no catalogue, the parts list holds only this notice.
    QCOMPARE(history.ListBox1->item(0)->text(), QStringLiteral("Unable to locate Parts File"));

    // Answering No to the confirmation leaves the log file in place.
    lounge.boxes.answers = {false};
    history.DsFancyButton2Click();
    QVERIFY(std::filesystem::exists(lounge.installDir / "results.log"));
    // Answering Yes deletes it; the box asked is the reset confirmation with Yes and No buttons.
    lounge.boxes.answers = {true};
    history.DsFancyButton2Click();
    QCOMPARE(lounge.boxes.boxes.back().text, std::string(kResetHistoryConfirm));
    QCOMPARE(lounge.boxes.boxes.back().buttons, platform::ConfirmButtons::YesNo);
    QVERIFY(!std::filesystem::exists(lounge.installDir / "results.log"));
    QCOMPARE(history.model().rowCount(), 1);  // until the next "Refresh"
    history.DsFancyButton1Click();
    // Refresh reads the now missing log and empties the list.
    QCOMPARE(history.model().rowCount(), 0);
    history.hide();
}

int main(int argc, char** argv)
{
    // The application object is made before any window the tests create.
    platform::LoungeApplication app(argc, argv);
    HistoryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history.moc"
