// Every export of the login library, called with every allocation of the calling thread
// failing, lets no exception out and reports the failure. The login server's address is a
// port of the loopback on which nothing listens, so each request gets as far as its
// connection and fails there at once.
#include <gtest/gtest.h>

#include "VRXLogin/LoginLibrary.h"
#include "VRXLogin/LoginServer.h"
#include "VRXLogin/VRXLoginExports.h"
#include "VRXLogin/VersionControl.h"
#include "platform/Registry.h"
#include "tests/exports/ExportCheck.h"
#include "tests/support/RefusingPort.h"

using exportcheck::Row;

namespace {

// The records the calls fill or read.
struct Records {
    // SetUp sets this to the refusing port, so the VRXSetLoginServer row points the library at the
    // same dead address as the fixture does.
    uint16_t port = 0;
    CustomerRecord customer{};
    PersonaRecord persona{};
    BuddyRecord buddy{};
    AddBuddyRecord addBuddy{};
    AddBuddyByNameRecord addBuddyByName{};
    MailRecord mail{};
    MailDescription mailDescription{};
    TopPlayerRecord topPlayer{};
    ServerDataRecord serverData{};
    HighScoreRecord highScore{};
    char version[64]{};
    char leaderBoard[512]{};
    uint32_t rank = 0;
    uint32_t count = 1;
};
// The static table's lambdas capture this one global by reference, once. SetUp resets its contents
// before each test, so every row starts from fresh records.
Records g_at;

const std::vector<Row>& Rows()
{
    auto& s = g_at;
    // The table is built on the first call and kept. The instantiation and the coverage test both
    // read this same table.
    static const std::vector<Row> rows = {
        {"VRXSetLoginServer",
         [&s] {
             // VRXSetLoginServer returns nothing, so the lambda returns 0. Like the version-string
             // check, this row carries false as its third field.
             VRXSetLoginServer("127.0.0.1", s.port);
             return 0;
         },
         false},
        {"VRXUserLogin", [&s] { return VRXUserLogin("racer", "pass", "Game", &s.customer, nullptr, nullptr); }},
        {"VRXLogOutUser", [] { return VRXLogOutUser(); }},
        {"VRXLogOutGameUser", [] { return VRXLogOutGameUser(7, nullptr, nullptr); }},
        {"VRXCreateObAccount", [&s] { return VRXCreateObAccount(&s.customer, nullptr, nullptr); }},
        {"VRXUpdateObAccount", [&s] { return VRXUpdateObAccount(&s.customer, nullptr, nullptr); }},
        {"VRXGetGameVersion", [&s] { return VRXGetGameVersion("Game", s.version, nullptr, nullptr); }},
        {"VRXGetNextServer", [] { return VRXGetNextServer(); }},
        {"VRXFileBugReport", [] { return VRXFileBugReport(1, 2, "Subject", "Report", nullptr, nullptr); }},
        {"VRXLOGINCLIENTDLL_CheckVersionString", [] { return VRXLOGINCLIENTDLL_CheckVersionString("1.0"); }, false},
        {"VRXGetFirstGamePersona", [&s] { return VRXGetFirstGamePersona(7, "Game", &s.persona, nullptr, nullptr); }},
        {"VRXGetNextGamePersona", [&s] { return VRXGetNextGamePersona(&s.persona); }},
        {"VRXGetPersonaInfo", [&s] { return VRXGetPersonaInfo(7, &s.persona, nullptr, nullptr); }},
        {"VRXGetPersonaInfoByName",
         [&s] { return VRXGetPersonaInfoByName("racer", "Game", &s.persona, nullptr, nullptr); }},
        {"VRXCreateGamePersona", [&s] { return VRXCreateGamePersona(7, "Game", &s.persona, nullptr, nullptr); }},
        {"VRXUpdateGamePersona", [&s] { return VRXUpdateGamePersona(&s.persona, nullptr, nullptr); }},
        {"VRXDeleteGamePersona", [] { return VRXDeleteGamePersona(7, nullptr, nullptr); }},
        {"VRXSelectGamePersona", [] { return VRXSelectGamePersona(7, nullptr, nullptr); }},
        {"VRXGetFirstBuddy", [&s] { return VRXGetFirstBuddy(7, &s.buddy, nullptr, nullptr); }},
        {"VRXGetNextBuddy", [&s] { return VRXGetNextBuddy(&s.buddy); }},
        {"VRXGetBuddyInfo", [&s] { return VRXGetBuddyInfo(7, 8, &s.buddy, nullptr, nullptr); }},
        {"VRXGetBuddyInfoByName",
         [&s] { return VRXGetBuddyInfoByName(7, "friend", "Game", &s.buddy, nullptr, nullptr); }},
        {"VRXAddToBuddyList", [&s] { return VRXAddToBuddyList(&s.addBuddy, nullptr, nullptr); }},
        {"VRXAddToBuddyListByName",
         [&s] { return VRXAddToBuddyListByName(&s.addBuddyByName, "Game", nullptr, nullptr); }},
        {"VRXRemoveFromBuddyList", [] { return VRXRemoveFromBuddyList(7, 8, nullptr, nullptr); }},
        {"VRXClearBuddyList", [] { return VRXClearBuddyList(7, nullptr, nullptr); }},
        {"VRXGetMail", [] { return VRXGetMail(1, 2, 3, nullptr, nullptr); }},
        {"VRXGetFirstMail", [&s] { return VRXGetFirstMail(&s.mail, 7, 1, nullptr, nullptr); }},
        {"VRXGetNextMail", [&s] { return VRXGetNextMail(&s.mail, 7, 1, nullptr, nullptr); }},
        {"VRXSendMail", [&s] { return VRXSendMail(&s.mailDescription, nullptr, nullptr); }},
        {"VRXDeleteMail", [] { return VRXDeleteMail(1, 2, nullptr, nullptr); }},
        {"VRXGetGenericFieldRanking",
         [&s] { return VRXGetGenericFieldRanking(1, "Laps", 1, 2, &s.rank, nullptr, nullptr); }},
        {"VRXGetPlayerRank", [&s] { return VRXGetPlayerRank(7, &s.rank, nullptr, nullptr); }},
        {"VRXGetFirstTopPlayer", [&s] { return VRXGetFirstTopPlayer(1, &s.topPlayer, nullptr, nullptr); }},
        {"VRXGetNextTopPlayer", [&s] { return VRXGetNextTopPlayer(&s.topPlayer); }},
        {"VRXGetFirstLeaderBoard",
         [&s] {
             return VRXGetFirstLeaderBoard(1, "Laps", 1, 2, 3, 4, 0, s.leaderBoard, &s.count, nullptr, nullptr);
         }},
        {"VRXGetNextLeaderBoard", [&s] { return VRXGetNextLeaderBoard(s.leaderBoard); }},
        {"VRXGetFirstServerData", [&s] { return VRXGetFirstServerData(1, &s.serverData, nullptr, nullptr); }},
        {"VRXGetNextServerData", [&s] { return VRXGetNextServerData(&s.serverData); }},
        // A record the library refuses: no worker thread is started.
        {"VRXPutGenericHighScoreData", [&s] { return VRXPutGenericHighScoreData(&s.highScore, nullptr, nullptr); }},
        {"VRXGetGenericHighScoreData", [&s] { return VRXGetGenericHighScoreData(&s.highScore, nullptr, nullptr); }},
        {"VRXDeleteGenericHighScoreData",
         [&s] { return VRXDeleteGenericHighScoreData(&s.highScore, nullptr, nullptr); }},
    };
    return rows;
}

// A negative status counts as a reported failure; zero and positive codes do not.
bool IsFailure(int64_t status) { return status < 0; }

class ExportGuard : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override
    {
        // Attach comes before the address is set, and detach comes after it is forgotten, so each
        // test starts and ends with the library in the same state.
        LoginLibraryAttach();
        // With the key deleted, the address set just below is the only one the library can find.
        platform::Registry::instance().deleteKey(kLoginServerKey);
        // The rows write into these records, so they are cleared for each test rather than carried
        // over from the last row that ran.
        g_at = {};
        g_at.port = m_refusing.port();
        ASSERT_NE(g_at.port, 0);
        SetLoginServer("127.0.0.1", g_at.port);
    }
    void TearDown() override
    {
        // The reverse of SetUp's order: the address is forgotten before the library is detached.
        ForgetLoginServer();
        LoginLibraryDetach();
    }

    // Held for the whole test, so that no other test's server takes the port meanwhile.
    const testsupport::RefusingPort m_refusing;
};

// ExpectGuarded receives the row together with IsFailure, which decides whether the returned
// status counts as the reported failure.
TEST_P(ExportGuard, LetsNoExceptionOut) { exportcheck::ExpectGuarded(GetParam(), IsFailure); }

// Creates one test per row, named by RowName, so a failing test shows which export it came from.
INSTANTIATE_TEST_SUITE_P(EveryExport, ExportGuard, ::testing::ValuesIn(Rows()), exportcheck::RowName());

// Checks the table against the exports listed in EXPORT_VERSION_SCRIPT, so an export added without
// a row does not go untested unnoticed.
TEST(ExportGuardTable, HasARowPerExport) { exportcheck::ExpectTableCoversExports(Rows(), EXPORT_VERSION_SCRIPT); }

}  // namespace
