/*
 * Exercises the driver's information block, state calls and message path without setting a video
 * mode. The info block is checked before initialisation and then under version and flag overrides
 * from the environment, which ScopedEnvironment restores after each case. Messages go to the host
 * callback record installed through state 19, or by default to a system message box captured here
 * through a hook. The last case shows how stage-qualified state ids are stored and reported to a
 * state callback.
 */
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "dx8/Quarve.h"
#include "dx8/tests/DriverFixture.h"
#include "platform/SystemMessageBox.h"

namespace {

using quarve_test::DriverTest;
using quarve_test::recordedMessages;
using quarve_test::ScopedEnvironment;

using DriverFrame = DriverTest;

TEST_F(DriverFrame, AboutBeforeInitialisation) {
    const DriverInfo* info = QUARVE_about();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->signature, 0x44334438u);
    // The same signature word compared as bytes in memory order.
    EXPECT_EQ(std::memcmp(&info->signature, "8D3D", 4), 0);
    EXPECT_EQ(info->size, 208u);
    EXPECT_EQ(info->version, 114);
    EXPECT_STREQ(info->name, "DX8 3uarve");
    EXPECT_EQ(info->formatCount, 34);
    for (int k = 0; k < 34; ++k) EXPECT_EQ(info->formatTable[k], 0) << k;
    EXPECT_EQ(info->modeCount, 0);
    EXPECT_EQ(info->flags, kInfoLineWidth | kInfoWindowed);
    EXPECT_EQ(info->textureWidthMin, 1);
    EXPECT_EQ(info->textureHeightMultiple, 1);
    EXPECT_EQ(info->tableCount, 11);
    const int32_t table[11] = {0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(info->table, table, sizeof table), 0);
    EXPECT_EQ(info->dxVersion, 8);
    EXPECT_NE(info->buildText, nullptr);
    EXPECT_EQ(QUARVE_is(), 100);
    QUARVE_idle();
    // Idle and the earlier calls leave the block in place: about returns the same pointer.
    EXPECT_EQ(QUARVE_about(), info);
}

TEST_F(DriverFrame, VersionFollowsStateAndEnvironment) {
    // State 31 replaces the reported version.
    QUARVE_setstate(31, 120);
    EXPECT_EQ(QUARVE_about()->version, 120);

    struct Case {
        const char* dx8;
        const char* quarve;
        int expected;
    } cases[] = {{"200", nullptr, 200}, {nullptr, "300", 300}, {"200", "300", 200}, {"x7", nullptr, 0}};
    for (const Case& c : cases) {
        ScopedEnvironment a("DX8_version", c.dx8), b("QUARVE_version", c.quarve);
        EXPECT_EQ(QUARVE_about()->version, c.expected) << (c.dx8 ? c.dx8 : "-") << (c.quarve ? c.quarve : "-");
    }
}

TEST_F(DriverFrame, FlagOverridesTakeBitZeroOfTheValue) {
    struct Case {
        const char* name;
        const char* value;
        uint32_t bit;
        bool set;
    } cases[] = {{"DX8_windowed", "0", kInfoWindowed, false},  {"DX8_windowed", "3", kInfoWindowed, true},
                 {"DX8_windowed", "2", kInfoWindowed, false},  {"DX8_software", "1", kInfoSoftware, true},
                 {"QUARVE_linewidth", "0", kInfoLineWidth, false}, {"DX8_trilinear2pass", "1", kInfoTrilinear2Pass, true}};
    for (const Case& c : cases) {
        ScopedEnvironment env(c.name, c.value);
        EXPECT_EQ((QUARVE_about()->flags & c.bit) != 0, c.set) << c.name << "=" << c.value;
    }
    ScopedEnvironment subtype("DX8_subtype", "7");
    EXPECT_EQ(QUARVE_about()->subtype, 7);
}

TEST_F(DriverFrame, HostCallbackRecordControlsTheMessagePath) {
    HostCallbacks host{};
    host.messageCallback = quarve_test::recordMessage;
    EXPECT_EQ(QUARVE_setstate(19, reinterpret_cast<intptr_t>(&host)).status, 0);
    // The file and line are appended after the text as " FILE ..., LINE ...\n".
    quarve::raiseMessage("dx8\\dx8wind", 272, "pageflip called while buffer was locked\n");
    ASSERT_EQ(recordedMessages().size(), 1u);
    EXPECT_EQ(recordedMessages()[0], "pageflip called while buffer was locked\n FILE dx8\\dx8wind, LINE 272\n");

    // A NULL record keeps the callback.
    QUARVE_setstate(19, 0);
    // With no file name, the formatted text arrives with no position suffix.
    quarve::raiseMessage(nullptr, 0, "second %d", 2);
    ASSERT_EQ(recordedMessages().size(), 2u);
    EXPECT_EQ(recordedMessages()[1], "second 2");

    // A record with a NULL entry silences the driver.
    HostCallbacks silent{};
    QUARVE_setstate(19, reinterpret_cast<intptr_t>(&silent));
    // With a null callback entry, raiseMessage returns 0 and records nothing.
    EXPECT_EQ(quarve::raiseMessage(nullptr, 0, "dropped"), 0);
    EXPECT_EQ(recordedMessages().size(), 2u);
}

TEST_F(DriverFrame, LongMessagesStayWithinTheBufferWithTheirPosition) {
    HostCallbacks host{};
    host.messageCallback = quarve_test::recordMessage;
    QUARVE_setstate(19, reinterpret_cast<intptr_t>(&host));
    const std::string longText(5000, 'x');
    // 5000 characters are cut to at most 1023 while keeping the position suffix and final newline.
    quarve::raiseMessage("dx8\\dx8wind", 272, "%s", longText.c_str());
    ASSERT_EQ(recordedMessages().size(), 1u);
    const std::string& text = recordedMessages()[0];
    EXPECT_LE(text.size(), 1023u);
    EXPECT_NE(text.find(" FILE dx8\\dx8wind, LINE 272\n"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');

    const std::string longFile(900, 'f');
    // Even a 900-character file name keeps the whole message within 1023 characters.
    quarve::raiseMessage(longFile.c_str(), 1, "%s", longText.c_str());
    EXPECT_LE(recordedMessages()[1].size(), 1023u);
}

TEST_F(DriverFrame, DefaultCallbackShowsTheAbortBox) {
    struct Box {
        std::string text, caption;
        uint32_t style;
    };
    std::vector<Box> boxes;
    // Captures each box and answers cancel, which raiseMessage passes back as its result.
    platform::setSystemMessageBoxHook([&](std::string_view text, std::string_view caption, uint32_t style) {
        boxes.push_back({std::string(text), std::string(caption), style});
        return platform::kBoxAnswerCancel;
    });
    QUARVE_setstate(71, 0);  // keep standard output quiet
    EXPECT_EQ(quarve::raiseMessage(nullptr, 0, "hello"), platform::kBoxAnswerCancel);
    // Called directly with 5, the default callback returns 5 and shows no box, as the single
    // recorded box confirms.
    EXPECT_EQ(quarve::defaultMessageCallback(5, "not shown"), 5);
    // The hook is removed before the assertions, because a failing ASSERT returns early and would
    // leave it installed.
    platform::setSystemMessageBoxHook(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "hello");
    EXPECT_EQ(boxes[0].caption, "Abort Message");
    EXPECT_EQ(boxes[0].style, platform::kBoxOkCancel | platform::kBoxErrorIcon | platform::kBoxSystemModal |
                                  platform::kBoxForeground);
}

TEST_F(DriverFrame, SystemStatesAreStoredAndReported) {
    std::vector<std::pair<int, intptr_t>> seen;
    // A captureless lambda converted with + cannot capture, so it reaches the vector through this
    // static pointer.
    static std::vector<std::pair<int, intptr_t>>* sink;
    sink = &seen;
    QUARVE_setstate(39, reinterpret_cast<intptr_t>(+[](int id, intptr_t value) { sink->emplace_back(id, value); }));
    seen.clear();  // the callback has just seen its own installation
    // The high part carries the stage; the callback sees the plain id 62, and the plain id reads
    // back 0.
    EXPECT_EQ(QUARVE_setstate(0x30000 | 62, 9).value, 9);  // stage 3
    EXPECT_EQ(QUARVE_getstate(0x30000 | 62), 9);
    EXPECT_EQ(QUARVE_getstate(62), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(62, intptr_t{9}));
    // State 70 rejects 3 with value 0 and keeps 0, then accepts 2.
    EXPECT_EQ(QUARVE_setstate(70, 3).value, 0);
    EXPECT_EQ(QUARVE_getstate(70), 0);
    EXPECT_EQ(QUARVE_setstate(70, 2).value, 2);
    // Ids 75 and 99 read back as -1.
    EXPECT_EQ(QUARVE_getstate(75), -1);
    EXPECT_EQ(QUARVE_getstate(99), -1);
    // A value stored under 0x80000 reads back through the plain id 61.
    EXPECT_EQ(QUARVE_setstate(0x80000 | 61, 4).value, 4);  // stage 0
    EXPECT_EQ(QUARVE_getstate(61), 4);
}

}  // namespace
