/*
 * Tests multicomm, which cuts the lounge byte stream into (marker, payload) messages. The helpers
 * copy the receive loop: parse a read, walk the counted slots, clear, and keep calling parse({})
 * while pending() reports waiting batches. flush() plays the part of the quiet timer.
 * Parameterised cases script reads and quiet spells with the messages each must deliver.
 * Exhaustive tests cut one fixed stream at every single position, every pair of positions and byte
 * by byte. The remaining tests cover batches of 101, backlogs that span quiet spells, slot
 * clearing and the held-text limit.
 */
#include "lounge/Comm.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using lounge::multicomm;
using Message = std::pair<std::string, std::string>;  // marker, payload
using Messages = std::vector<Message>;

// Walks one batch in the receive loop's order: rewind, then getcode/getpayload/next
// count times, then clear.
Messages walkBatch(multicomm& splitter, int count)
{
    // Reads the cursor's current slot, then advances, once per counted message. clear() must come
    // last, or the next parse adds to the old count.
    Messages batch;
    splitter.rewind();
    for (int i = 0; i < count; ++i) {
        batch.emplace_back(splitter.getcode(), splitter.getpayload());
        splitter.next();
    }
    splitter.clear();
    return batch;
}

void fetchPending(multicomm& splitter, Messages& out)
{
    while (splitter.pending()) {
        // An empty parse fetches the next waiting batch. The assertion leaves only this helper, so
        // the calling test goes on and fails on its own comparison.
        const Messages more = walkBatch(splitter, splitter.parse({}));
        ASSERT_FALSE(more.empty()) << "pending() promised messages that parse did not deliver";
        out.insert(out.end(), more.begin(), more.end());
    }
}

Messages receive(multicomm& splitter, std::string_view read)
{
    // The messages from this read, plus any backlog fetched right after it.
    Messages out = walkBatch(splitter, splitter.parse(read));
    fetchPending(splitter, out);
    return out;
}

Messages quiet(multicomm& splitter)
{
    // Like receive, but ends the read with flush() first, as when the quiet timer fires.
    Messages out = walkBatch(splitter, splitter.flush());
    fetchPending(splitter, out);
    return out;
}

// One step of a conversation: a read, or (quiet == true) the connection going quiet,
// and the messages that step must deliver.
struct Step {
    std::string read;
    // When quiet is true, read is ignored and flush() runs instead.
    bool quiet;
    Messages delivered;
};

struct SplitCase {
    const char* name;
    std::vector<Step> steps;
};

Step readGives(std::string read, Messages delivered) { return {std::move(read), false, std::move(delivered)}; }
Step quietGives(Messages delivered) { return {{}, true, std::move(delivered)}; }

class SplitterSteps : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitterSteps, DeliversExpectedMessages)
{
    multicomm splitter;
    int stepIndex = 0;
    for (const Step& step : GetParam().steps) {
        // Each step's output is compared on its own, so a message delivered a step too early or
        // too late fails even if the total is right.
        const Messages got = step.quiet ? quiet(splitter) : receive(splitter, step.read);
        EXPECT_EQ(got, step.delivered) << "step " << stepIndex;
        ++stepIndex;
    }
}

// Example from the first case: in "~4~~3~ann~3~bob", "~4~" is complete with an empty payload
// because a marker follows it, and "~3~ann" is complete for the same reason. "bob" might still
// continue in a later read, so it is held until the quiet spell.
INSTANTIATE_TEST_SUITE_P(
    Reads, SplitterSteps,
    ::testing::Values(
        SplitCase{"EmptyMessageThenTwoUsers",
                  {readGives("~4~~3~ann~3~bob", {{"~4~", ""}, {"~3~", "ann"}}),
                   quietGives({{"~3~", "bob"}})}},
        SplitCase{"TimeTextIsOnePayload",
                  {readGives("~T~12:34:56 server time", {}),
                   quietGives({{"~T~", "12:34:56 server time"}})}},
        SplitCase{"BareMarkerIsMessageWithEmptyPayload",
                  {readGives("~5~", {}), quietGives({{"~5~", ""}})}},
        SplitCase{"FieldSeparatorSurvives",
                  {readGives("~2~ann:  hi\xAC" "FF0000~4~", {{"~2~", "ann:  hi\xAC" "FF0000"}}),
                   quietGives({{"~4~", ""}})}},
        SplitCase{"JunkBeforeFirstMarker",
                  {readGives("junk~2~hi~3~x", {{"~2~", "hi"}}), quietGives({{"~3~", "x"}})}},
        SplitCase{"JunkOnly", {readGives("no marker here", {}), quietGives({})}},
        SplitCase{"StrayTildeInsidePayload",
                  {readGives("~2~hi~there~3~bob~4~", {{"~2~", "hi"}, {"~3~", "bob"}}),
                   quietGives({{"~4~", ""}})}},
        SplitCase{"StrayTildeBeforeMarker",
                  {readGives("~~2~x~4~", {{"~2~", "x"}}), quietGives({{"~4~", ""}})}},
        SplitCase{"PartialMarkerDroppedWhenQuiet",
                  {readGives("~2~a~3", {{"~2~", "a"}}), quietGives({})}},
        SplitCase{"LoneTildeDroppedWhenQuiet",
                  {readGives("~2~a~", {{"~2~", "a"}}), quietGives({})}},
        SplitCase{"ContinuationJoinsHeldMessage",
                  {readGives("~2~hel", {}), readGives("lo~3~x", {{"~2~", "hello"}}),
                   quietGives({{"~3~", "x"}})}},
        SplitCase{"MarkerEndsHeldMessage",
                  {readGives("~2~a", {}), readGives("~3~b", {{"~2~", "a"}}), quietGives({{"~3~", "b"}})}},
        SplitCase{"MarkerSplitAcrossReads",
                  {readGives("~2~a~3", {{"~2~", "a"}}), readGives("~b", {}), quietGives({{"~3~", "b"}})}},
        SplitCase{"TextAfterQuietIsNotContinuation",
                  {readGives("~2~a", {}), quietGives({{"~2~", "a"}}),
                   readGives("bc~3~d~4~", {{"~3~", "d"}}), quietGives({{"~4~", ""}})}},
        SplitCase{"QuietTwiceDeliversOnce",
                  {readGives("~2~a", {}), quietGives({{"~2~", "a"}}), quietGives({})}}),
    [](const auto& info) { return std::string(info.param.name); });

// Ends with "~D~", whose empty payload can only be delivered by the final quiet.
const Messages kStream = {
    {"~M~", "10.0.0.7"},  {"~4~", ""},          {"~3~", "ann"},           {"~3~", "bob"},
    {"~2~", "ann:  hello\xAC" "00FF00"},         {"~6~", "1\xAC" "Track\xAC\xAC" "8"},
    {"~5~", ""},          {"~T~", "12:00 UTC"}, {"~W~", "bob\xAC" "psst"}, {"~D~", ""},
};

std::string wire(const Messages& messages)
{
    std::string text;
    for (const auto& [code, payload] : messages)
        text += code + payload;
    return text;
}

TEST(Splitter, SplitReadsAtEveryPositionDeliverEachMessageOnce)
{
    const std::string stream = wire(kStream);
    // The cut runs from 0 to the full size inclusive, so either read may be empty.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        multicomm splitter;
        Messages got = receive(splitter, std::string_view(stream).substr(0, cut));
        const Messages second = receive(splitter, std::string_view(stream).substr(cut));
        got.insert(got.end(), second.begin(), second.end());
        const Messages last = quiet(splitter);
        got.insert(got.end(), last.begin(), last.end());
        ASSERT_EQ(got, kStream) << "cut at " << cut;
    }
}

TEST(Splitter, ThreeReadsAtEveryPairOfPositions)
{
    const std::string stream = wire(kStream);
    const std::string_view view(stream);
    for (std::size_t first = 0; first <= stream.size(); ++first) {
        // Starting second at first allows an empty middle read. The number of runs grows with the
        // square of the stream's length.
        for (std::size_t second = first; second <= stream.size(); ++second) {
            multicomm splitter;
            Messages got;
            for (std::string_view read : {view.substr(0, first), view.substr(first, second - first), view.substr(second)}) {
                const Messages part = receive(splitter, read);
                got.insert(got.end(), part.begin(), part.end());
            }
            const Messages last = quiet(splitter);
            got.insert(got.end(), last.begin(), last.end());
            ASSERT_EQ(got, kStream) << "cuts at " << first << " and " << second;
        }
    }
}

TEST(Splitter, ByteByByteReads)
{
    const std::string stream = wire(kStream);
    multicomm splitter;
    Messages got;
    for (char byte : stream) {
        const Messages part = receive(splitter, std::string_view(&byte, 1));
        got.insert(got.end(), part.begin(), part.end());
    }
    const Messages last = quiet(splitter);
    got.insert(got.end(), last.begin(), last.end());
    EXPECT_EQ(got, kStream);
}

Messages numberedUsers(int count)
{
    Messages messages;
    for (int i = 0; i < count; ++i)
        messages.emplace_back("~3~", "user" + std::to_string(i));
    return messages;
}

// All 150 messages arrive in one read. Only 149 are known to be complete, because the last one
// could still continue. The first parse fills 101 slots, the next fetch gives 149 − 101 = 48, and
// user149 arrives at quiet.
TEST(Splitter, ManyMessagesInOneReadArriveInBatchesOf101)
{
    const Messages sent = numberedUsers(150);
    multicomm splitter;
    ASSERT_EQ(splitter.parse(wire(sent)), 101);
    EXPECT_TRUE(splitter.pending());
    Messages got = walkBatch(splitter, 101);
    ASSERT_EQ(splitter.parse({}), 48);  // the 150th is held until the read is known to end
    EXPECT_FALSE(splitter.pending());
    const Messages second = walkBatch(splitter, 48);
    got.insert(got.end(), second.begin(), second.end());
    const Messages last = quiet(splitter);
    got.insert(got.end(), last.begin(), last.end());
    EXPECT_EQ(got, sent);
}

// Trace: parse fills 101 slots. flush() still returns the uncleared count of 101, yet it ends the
// read, so after the walk the next fetch gives 150 − 101 = 49, including the final marker.
TEST(Splitter, BacklogBeforeQuietStaysComplete)
{
    // 150 empty "~4~" markers, then quiet before the backlog was fetched: the last
    // marker is a message of its own and nothing waits for a further read.
    std::string read;
    for (int i = 0; i < 150; ++i)
        read += "~4~";
    multicomm splitter;
    ASSERT_EQ(splitter.parse(read), 101);
    ASSERT_EQ(splitter.flush(), 101);
    walkBatch(splitter, 101);
    ASSERT_TRUE(splitter.pending());
    EXPECT_EQ(splitter.parse({}), 49);
    EXPECT_FALSE(splitter.pending());
}

TEST(Splitter, NewReadWhileBacklogWaits)
{
    const Messages sent = numberedUsers(150);
    multicomm splitter;
    ASSERT_EQ(splitter.parse(wire(sent)), 101);
    ASSERT_EQ(splitter.flush(), 101);
    Messages got = walkBatch(splitter, 101);
    // The earlier read ended with the quiet spell: "junk" continues nothing and is skipped.
    const Messages rest = receive(splitter, "junk~2~new");
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, sent);
    EXPECT_EQ(quiet(splitter), (Messages{{"~2~", "new"}}));
}

TEST(Splitter, CountAccumulatesUntilClear)
{
    multicomm splitter;
    // "~2~a" is complete and "b" is held, so the count is 1. "~4~" completes "~3~b", so the count
    // is 2, and "~4~" is held. Without a clear in between, the counts add up.
    EXPECT_EQ(splitter.parse("~2~a~3~b"), 1);
    EXPECT_EQ(splitter.parse("~4~"), 2);
    EXPECT_EQ(splitter.count(), 2);
    EXPECT_EQ(walkBatch(splitter, 2), (Messages{{"~2~", "a"}, {"~3~", "b"}}));
}

TEST(Splitter, CursorStopsAtLastSlotAndClearEmptiesEverySlot)
{
    multicomm splitter;
    ASSERT_EQ(splitter.parse(wire(numberedUsers(120))), 101);
    splitter.rewind();
    // Advancing 150 times over 101 filled slots stops on the last one, index 100, which holds
    // "user100".
    for (int i = 0; i < 150; ++i)
        splitter.next();
    EXPECT_EQ(splitter.getpayload(), "user100");

    splitter.clear();
    EXPECT_EQ(splitter.count(), 0);
    splitter.rewind();
    for (std::size_t i = 0; i < multicomm::kSlots; ++i) {
        EXPECT_EQ(splitter.getcode(), "") << "slot " << i;
        EXPECT_EQ(splitter.getpayload(), "") << "slot " << i;
        splitter.next();
    }
    // The messages beyond the first batch are still delivered after the clear.
    EXPECT_EQ(walkBatch(splitter, splitter.parse({})).front(), (Message{"~3~", "user101"}));
}

}  // namespace

TEST(SplitterLimits, UnfinishedMessageBeyondTheHoldLimitIsDeliveredNotHoarded)
{
    multicomm splitter;
    const std::string chunk(64 * 1024, 'x');
    std::string payload;
    Messages got = receive(splitter, "~2~");
    // Sends 64 KiB chunks after "~2~" until the splitter delivers something, stopping once more
    // than kMaxHeldText has been sent. If nothing was delivered by then, the size assertion below
    // fails.
    for (std::size_t sent = 0; sent <= multicomm::kMaxHeldText && got.empty(); sent += chunk.size()) {
        got = receive(splitter, chunk);
        if (got.empty())
            payload += chunk;
    }
    // The chunk that crossed the limit is part of the delivered payload too.
    payload += chunk;
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, "~2~");
    EXPECT_EQ(got[0].second, payload);
    // Further text of that message is skipped; the next marker starts afresh.
    EXPECT_EQ(receive(splitter, "yyy~4~"), Messages{});
    EXPECT_EQ(quiet(splitter), (Messages{{"~4~", ""}}));
}

TEST(SplitterLimits, EachQuietSpellEndsTheTextBeforeItWhileBatchesAreStillWaiting)
{
    multicomm splitter;
    std::string read;
    for (int i = 0; i < 303; ++i)
        read += "~4~";
    read += "~2~a";
    // 303 empty "~4~" markers followed by "~2~a". The first parse fills only 101 slots, and the
    // rest wait as backlog.
    Messages got = walkBatch(splitter, splitter.parse(read));
    // The receive loop has not drained the backlog when the connection goes quiet, and
    // again after a further read: each quiet spell ends the text received before it.
    const Messages second = walkBatch(splitter, splitter.flush());
    // A quiet spell came before this read, so "bc" does not continue "a" and is dropped. "~3~d"
    // arrives after the backlog.
    const Messages third = walkBatch(splitter, splitter.parse("bc~3~d"));
    got.insert(got.end(), second.begin(), second.end());
    got.insert(got.end(), third.begin(), third.end());
    const Messages rest = quiet(splitter);
    got.insert(got.end(), rest.begin(), rest.end());

    // Every marker exactly once and in order, with "a" ending at the quiet spell and "d" ending at
    // the final quiet.
    Messages expected(303, Message{"~4~", ""});
    expected.push_back({"~2~", "a"});
    expected.push_back({"~3~", "d"});
    EXPECT_EQ(got, expected);
}
