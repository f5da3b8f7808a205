/*
 * Tests the cQ queue, mostly through a subclass that overrides its hooks and counts how many
 * elements are made, copied and deleted. Config builds the cQConfig each queue starts from. A
 * nonzero elementSize makes the queue copy elements, while zero makes it hold the caller's
 * pointers. maximumCount caps the length by dropping the oldest element, with 0 meaning unbounded,
 * and useLock adds an internal lock. Scripted operation sequences run both locked and unlocked.
 * Other tests cover ownership, criteria, sorter and visitor objects, iteration orders, re-entrant
 * use from a visitor, and reconfiguration.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "VRXDll/SharedRecords.h"
#include "VRXDll/cQ.h"
#include "platform/Debug.h"

namespace {

// The element the tests store: a value to match on and a tag to tell copies apart.
struct Item {
    // The field Compare matches a key against and Order sorts by.
    int32_t value;
    // Told apart from value, this shows whether a copy or the caller's original is seen.
    char tag[12];
};

// Item{} zeroes the tag first, and strncpy copies at most 11 characters, so the last byte always
// stays the terminator.
Item MakeItem(int32_t value, const char* tag = "")
{
    Item item{};
    item.value = value;
    std::strncpy(item.tag, tag, sizeof item.tag - 1);
    return item;
}

// Lives outside the queue so deletions made by the destructor can still be checked once the queue
// is gone.
struct Counters {
    int made = 0;
    int copied = 0;
    int deleted = 0;  // DeleteElement calls with an element
    // Hint passed to each MakeElement call, with an empty string standing for null.
    std::vector<std::string> hints;
};

// A queue of Items (copied or referenced) that counts what the queue does with them.
class CountingQueue : public cQ {
public:
    // The counters are held by reference and must outlive the queue.
    CountingQueue(const cQConfig& config, Counters& counters) : cQ(&config), m_counters(counters) {}
    // Deletion is counted by this class's override, which the base destructor can no
    // longer reach.
    ~CountingQueue() override { RemoveAll(); }

    // Matches when the element is non-null and its value equals the key. The key must point to an
    // int32_t.
    int32_t Compare(const void* key, const void* element) override
    {
        return element && static_cast<const Item*>(element)->value == *static_cast<const int32_t*>(key)
                   ? 1
                   : 0;
    }
    // For example, with mode 2 and input 3, 1, 2, SortedAscending visits 1, 2, 3. With mode 0
    // every pair compares equal and the list order is kept.
    int32_t Order(const void* a, const void* b, void*) override
    {
        const int32_t x = static_cast<const Item*>(a)->value;
        const int32_t y = static_cast<const Item*>(b)->value;
        return orderMode == 2 ? (x < y ? 1 : 0) : orderMode == 3 ? (x > y ? -1 : 0) : 0;
    }
    // Records each visit, then returns 0 on the stopAt value to end the walk. The stopping element
    // itself is still recorded, so stopping at 2 in 3, 2, 1 records 3 and then 2.
    int32_t Visit(void* element, int32_t index, uint32_t mark, void*) override
    {
        visits.push_back({static_cast<Item*>(element)->value, index, mark});
        return static_cast<Item*>(element)->value == stopAt ? 0 : 1;
    }
    // Counts the call, then lets the base build the element. The copy the base makes goes through
    // CopyElement and is counted there too.
    void* MakeElement(const void* source, const char* hint) override
    {
        ++m_counters.made;
        m_counters.hints.push_back(hint ? hint : "");
        return cQ::MakeElement(source, hint);
    }
    // Null elements reach the base uncounted, so deleted counts only real elements.
    void DeleteElement(void* element) override
    {
        if (element)
            ++m_counters.deleted;
        cQ::DeleteElement(element);
    }
    // Counts copies both into new elements and out to callers.
    void CopyElement(void* destination, const void* source, uint32_t byteCount) override
    {
        ++m_counters.copied;
        cQ::CopyElement(destination, source, byteCount);
    }

    // The defaulted == lets whole vectors of visits be compared in one EXPECT.
    struct VisitRecord {
        int32_t value;
        int32_t index;
        uint32_t mark;
        bool operator==(const VisitRecord&) const = default;
    };
    std::vector<VisitRecord> visits;
    // -1 matches no value any test appends, so by default the walk runs to the end.
    int32_t stopAt = -1;
    // 0 makes Order report every pair equal.
    int orderMode = 0;

private:
    Counters& m_counters;
};

// Walks head to tail through a visitor object that always returns 1, so every element is
// collected, with -1 for a null element.
std::vector<int32_t> Contents(cQ& queue)
{
    struct Collect : cQVisitor {
        std::vector<int32_t> values;
        int32_t Test(void* element, int32_t, uint32_t, void*) override
        {
            values.push_back(element ? static_cast<Item*>(element)->value : -1);
            return 1;
        }
    } collect;
    queue.Iterate(cQ::HeadToTail, nullptr, &collect);
    return collect.values;
}

// Fields of cQConfig not set here keep whatever cQConfig's own construction gives them.
cQConfig Config(uint32_t elementSize, uint32_t maximumCount, uint32_t useLock)
{
    cQConfig config;
    config.elementSize = elementSize;
    config.maximumCount = maximumCount;
    config.useLock = useLock;
    return config;
}

// ---------------------------------------------------------------------------------------
// Operation scripts on a queue of copied Items, run with and without the internal lock.

struct Step {
    // Append is checked only by its ASSERT. The other kinds compare both the result and the
    // copied-out value.
    enum Kind { Append, Pop, PopKey, Remove, Find } kind;
    int32_t value;           // appended value, or key
    int32_t expectedResult;  // for all but Append
    int32_t expectedOut;     // value copied out (-1: out left untouched)
};

// deletedBeforeDestruction counts DeleteElement calls while the queue is alive: elements dropped
// by the cap, popped or removed.
struct Script {
    const char* name;
    uint32_t maximumCount;
    std::vector<Step> steps;
    std::vector<int32_t> contents;
    int deletedBeforeDestruction;
};

// Test names in listings: the case name rather than the bytes.
void PrintTo(const Script& c, std::ostream* out)
{
    *out << c.name;
}

// For example, MaximumCountDropsOldest appends four values under a cap of 3, so 1 is dropped and
// deleted, leaving 2, 3, 4 and one deletion. Find copies out without deleting, so
// FindCopiesOutAndKeeps ends with zero deletions.
const Script kScripts[] = {
    {"MaximumCountDropsOldest", 3,
     {{Step::Append, 1, 0, 0}, {Step::Append, 2, 0, 0}, {Step::Append, 3, 0, 0},
      {Step::Append, 4, 0, 0}},
     {2, 3, 4}, 1},
    {"UnboundedKeepsAll", 0,
     {{Step::Append, 1, 0, 0}, {Step::Append, 2, 0, 0}, {Step::Append, 3, 0, 0},
      {Step::Append, 4, 0, 0}},
     {1, 2, 3, 4}, 0},
    {"PopOnEmptyLeavesOutUntouched", 0, {{Step::Pop, 0, 0, -1}}, {}, 0},
    {"PopTakesHeadFirst", 0,
     {{Step::Append, 1, 0, 0}, {Step::Append, 2, 0, 0}, {Step::Pop, 0, 1, 1}, {Step::Pop, 0, 1, 2},
      {Step::Pop, 0, 0, -1}},
     {}, 2},
    {"PopByKeyTakesOnlyThatElement", 0,
     {{Step::Append, 1, 0, 0}, {Step::Append, 2, 0, 0}, {Step::Append, 3, 0, 0},
      {Step::Append, 4, 0, 0}, {Step::PopKey, 3, 1, 3}, {Step::PopKey, 9, 0, -1}},
     {1, 2, 4}, 1},
    {"RemoveByKey", 0,
     {{Step::Append, 1, 0, 0}, {Step::Append, 2, 0, 0}, {Step::Append, 3, 0, 0},
      {Step::Remove, 2, 1, -1}, {Step::Remove, 9, 0, -1}},
     {1, 3}, 1},
    {"FindCopiesOutAndKeeps", 0,
     {{Step::Append, 1, 0, 0}, {Step::Append, 2, 0, 0}, {Step::Find, 2, 1, 2},
      {Step::Find, 7, 0, -1}},
     {1, 2}, 0},
    {"FindOnEmpty", 0, {{Step::Find, 1, 0, -1}}, {}, 0},
};

// Each parameter pairs a script with a useLock of 0 or 1.
class QueueScript : public ::testing::TestWithParam<std::tuple<Script, uint32_t>> {};

TEST_P(QueueScript, RunsAsScripted)
{
    // A structured binding of the tuple gives the script and the lock flag.
    const auto& [script, useLock] = GetParam();
    Counters counters;
    {
        // The enclosing block destroys the queue before the final made-versus-deleted check.
        CountingQueue queue(Config(sizeof(Item), script.maximumCount, useLock), counters);
        // HasLock follows useLock exactly.
        EXPECT_EQ(queue.HasLock(), useLock != 0);
        for (size_t i = 0; i < script.steps.size(); ++i) {
            const Step& step = script.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            // Preset to -1 so an out buffer left untouched reads as -1.
            Item out = MakeItem(-1);
            int32_t result = 0;
            switch (step.kind) {
            case Step::Append: {
                const Item item = MakeItem(step.value);
                // continue skips the result and out checks, which Append steps do not set.
                ASSERT_EQ(queue.Append(&item, "listnode"), 1);
                continue;
            }
            // A null key pops the head.
            case Step::Pop:
                result = queue.Pop(nullptr, &out);
                break;
            case Step::PopKey:
                result = queue.Pop(&step.value, &out);
                break;
            case Step::Remove:
                result = queue.RemoveByKey(&step.value);
                break;
            case Step::Find:
                result = queue.Find(&step.value, &out);
                break;
            }
            EXPECT_EQ(result, step.expectedResult);
            EXPECT_EQ(out.value, step.expectedOut);
        }
        // Contents must match in order, and Count must agree with it.
        EXPECT_EQ(Contents(queue), script.contents);
        EXPECT_EQ(queue.Count(), static_cast<int32_t>(script.contents.size()));
        // Checked inside the block, before the destructor deletes the elements that are left.
        EXPECT_EQ(counters.deleted, script.deletedBeforeDestruction);
    }
    // Every element made is deleted exactly once by the end.
    EXPECT_EQ(counters.deleted, counters.made);
}

// Eight scripts times two lock settings give sixteen tests, named for example
// MaximumCountDropsOldest_Locked.
INSTANTIATE_TEST_SUITE_P(Scripts, QueueScript,
                         ::testing::Combine(::testing::ValuesIn(kScripts), ::testing::Values(0u, 1u)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Locked" : "_Unlocked");
                         });

// ---------------------------------------------------------------------------------------
// Copied and referenced elements.

TEST(cQ, CopiedElementsAreTheQueuesOwn)
{
    // Counters for the single queue below.
    Counters counters;
    CountingQueue queue(Config(sizeof(Item), 0, 1), counters);
    Item item = MakeItem(5, "first");
    // The queue copies the item here, so the later changes to the caller's item are not seen.
    ASSERT_EQ(queue.Append(&item, "listnode"), 1);
    item.value = 6;
    std::strcpy(item.tag, "changed");

    Item out = MakeItem(0);
    const int32_t key = 5;
    // Key 5 still matches because the stored copy kept the old value.
    ASSERT_EQ(queue.Find(&key, &out), 1);
    // The copied-out tag shows the stored copy, not the caller's changed item.
    EXPECT_STREQ(out.tag, "first");
    EXPECT_EQ(counters.made, 1);
    EXPECT_EQ(counters.copied, 2);  // made, then copied out
    EXPECT_EQ(counters.hints, std::vector<std::string>{"listnode"});
}

TEST(cQ, ReferencedElementsStayTheCallers)
{
    Counters counters;
    // An element size of 0 makes the queue hold the caller's pointer, with nothing made or copied.
    CountingQueue queue(Config(0, 0, 1), counters);
    Item item = MakeItem(5, "mine");
    ASSERT_EQ(queue.Append(&item), 1);
    item.value = 6;  // the queue sees the change: it holds the pointer

    struct PointerOf : cQVisitor {
        void* seen = nullptr;
        int32_t Test(void* element, int32_t, uint32_t, void*) override
        {
            seen = element;
            return 0;
        }
    } pointerOf;
    // The visitor returns 0, so the walk stops after the one element it records.
    queue.Iterate(cQ::HeadToTail, nullptr, &pointerOf);
    EXPECT_EQ(pointerOf.seen, &item);

    // Taking it out moves 0 bytes into the out buffer and frees nothing of the caller's.
    Item out = MakeItem(-1);
    const int32_t key = 6;
    // Key 6 matches only because the queue reads the caller's changed item through its pointer.
    ASSERT_EQ(queue.Pop(&key, &out), 1);
    EXPECT_EQ(out.value, -1);
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(item.value, 6);
}

TEST(cQ, PointerCellsHandOwnershipToTheCaller)
{
    // Each cell holds a pointer value. Pop copies that value out, and the record then belongs to
    // the caller, who must delete it.
    cQConfig config = Config(kPointerElementSize, 0, 1);
    cQ queue(&config);
    // Allocated by the test and freed below once it has been popped.
    auto* record = new UserRecord{};
    record->userId = 77;
    UserRecord* cell = record;
    ASSERT_EQ(queue.Append(&cell, "cReadMessage"), 1);
    cell = nullptr;  // the queue keeps its own copy of the pointer

    UserRecord* taken = nullptr;
    ASSERT_EQ(queue.Pop(nullptr, &taken), 1);
    ASSERT_EQ(taken, record);
    // The popped pointer still reaches the original allocation and its fields.
    EXPECT_EQ(taken->userId, 77u);
    delete taken;
}

TEST(cQ, RecordSizedCopiesIgnoreLaterChanges)
{
    // A whole-record element size, so the queue keeps a snapshot of the record taken when Append
    // is called.
    cQConfig config = Config(sizeof(UserRecord), 0, 0);
    cQ queue(&config);
    UserRecord record{};
    record.userId = 1;
    std::strcpy(record.userName, "alpha");
    ASSERT_EQ(queue.Append(&record, "UserNode"), 1);
    // Changed after Append, so the popped snapshot still reads "alpha".
    std::strcpy(record.userName, "beta");

    UserRecord out{};
    ASSERT_EQ(queue.Pop(nullptr, &out), 1);
    EXPECT_STREQ(out.userName, "alpha");
}

// CountingQueue's destructor calls RemoveAll, so all four elements are deleted and counted.
TEST(cQ, DestructionDeletesWhatIsLeft)
{
    Counters counters;
    {
        // Locked, with no cap, so all four appends are kept.
        CountingQueue queue(Config(sizeof(Item), 0, 1), counters);
        for (int32_t i = 0; i < 4; ++i) {
            const Item item = MakeItem(i);
            queue.Append(&item);
        }
    }
    EXPECT_EQ(counters.made, 4);
    EXPECT_EQ(counters.deleted, 4);
}

// The hook captures debug text and is reset right after Find, so later tests do not write into
// this local string.
TEST(cQ, FindWithNullKeyReportsCriteria)
{
    std::string debugOutput;
    platform::setDebugOutputHook([&](std::string_view text) { debugOutput += text; });
    Counters counters;
    CountingQueue queue(Config(sizeof(Item), 0, 1), counters);
    const Item item = MakeItem(1);
    queue.Append(&item);
    Item out = MakeItem(-1);
    // A null key with no criteria object finds nothing, reports "criteria", and leaves out
    // untouched.
    EXPECT_EQ(queue.Find(nullptr, &out), 0);
    platform::setDebugOutputHook(nullptr);
    EXPECT_NE(debugOutput.find("criteria"), std::string::npos) << debugOutput;
    EXPECT_EQ(out.value, -1);
}

// A cQKeyCriteria object takes the place of Compare for Find and RemoveByKey.
TEST(cQ, CriteriaObjectsReplaceCompare)
{
    // Matches on the tag text instead of the value.
    struct ByTag : cQKeyCriteria {
        int32_t Test(const void* key, void* element) override
        {
            return std::strcmp(static_cast<Item*>(element)->tag, static_cast<const char*>(key)) == 0
                       ? 1
                       : 0;
        }
    } byTag;
    Counters counters;
    CountingQueue queue(Config(sizeof(Item), 0, 1), counters);
    for (const char* tag : {"red", "green", "blue"}) {
        // The value is the tag's length: red 3, green 5, blue 4.
        const Item item = MakeItem(static_cast<int32_t>(std::strlen(tag)), tag);
        queue.Append(&item);
    }
    Item out = MakeItem(-1);
    EXPECT_EQ(queue.Find("green", &out, &byTag), 1);
    EXPECT_EQ(out.value, 5);
    // The first removal deletes blue. The second finds nothing and returns 0, leaving 3 and 5.
    EXPECT_EQ(queue.RemoveByKey("blue", &byTag), 1);
    EXPECT_EQ(queue.RemoveByKey("blue", &byTag), 0);
    EXPECT_EQ(Contents(queue), (std::vector<int32_t>{3, 5}));
}

// A plain cQ without a Compare override matches no key, so Find, RemoveByKey and keyed Pop all
// return 0 and the element stays.
TEST(cQ, PlainQueueMatchesNothingByDefault)
{
    cQConfig config = Config(sizeof(Item), 0, 0);
    cQ queue(&config);
    const Item item = MakeItem(1);
    queue.Append(&item);
    const int32_t key = 1;
    EXPECT_EQ(queue.Find(&key), 0);
    EXPECT_EQ(queue.RemoveByKey(&key), 0);
    EXPECT_EQ(queue.Pop(&key), 0);
    EXPECT_EQ(queue.Count(), 1);
}

// ---------------------------------------------------------------------------------------
// Iteration orders.

struct IterateCase {
    const char* name;
    // Values 4 and -1 lie outside the defined orders and visit nothing.
    int32_t order;
    // Copied into CountingQueue::orderMode before the items are appended.
    int orderMode;  // CountingQueue::Order: 2 "1 when a < b", 3 "-1 when a > b", 0 always 0
    std::vector<int32_t> input;
    // The value whose Visit returns 0, or -1 to run to the end.
    int32_t stopAt;
    // Expected values in visiting order; the index expected for each is its position in this list.
    std::vector<int32_t> visited;
};

void PrintTo(const IterateCase& c, std::ostream* out)
{
    *out << c.name;
}

// SortedWithEqualOrderKeepsListOrder shows that pairs Order reports as equal keep their list
// order.
const IterateCase kIterateCases[] = {
    {"HeadToTail", cQ::HeadToTail, 0, {1, 2, 3}, -1, {1, 2, 3}},
    {"TailToHead", cQ::TailToHead, 0, {1, 2, 3}, -1, {3, 2, 1}},
    {"TailToHeadStopsAfterB", cQ::TailToHead, 0, {1, 2, 3}, 2, {3, 2}},
    {"AscendingByOrder", cQ::SortedAscending, 2, {3, 1, 2}, -1, {1, 2, 3}},
    {"DescendingByOrder", cQ::SortedDescending, 3, {1, 3, 2}, -1, {3, 2, 1}},
    {"SortedWithEqualOrderKeepsListOrder", cQ::SortedAscending, 0, {3, 1, 2}, -1, {3, 1, 2}},
    {"SortedStops", cQ::SortedAscending, 2, {3, 1, 2}, 2, {1, 2}},
    {"OrderOutOfRangeVisitsNothing", 4, 0, {1, 2}, -1, {}},
    {"NegativeOrderVisitsNothing", -1, 0, {1, 2}, -1, {}},
    {"EmptyQueueVisitsNothing", cQ::HeadToTail, 0, {}, -1, {}},
};

class QueueIterate : public ::testing::TestWithParam<IterateCase> {};

// Each visit is expected to carry a 0-based index in visiting order and a mark of 0.
TEST_P(QueueIterate, VisitsInOrderWithIndexes)
{
    const IterateCase& c = GetParam();
    Counters counters;
    CountingQueue queue(Config(sizeof(Item), 0, 1), counters);
    queue.orderMode = c.orderMode;
    queue.stopAt = c.stopAt;
    for (int32_t value : c.input) {
        const Item item = MakeItem(value);
        queue.Append(&item);
    }
    // With no visitor object given, Iterate calls the Visit override.
    queue.Iterate(c.order);
    std::vector<CountingQueue::VisitRecord> expected;
    for (size_t i = 0; i < c.visited.size(); ++i)
        expected.push_back({c.visited[i], static_cast<int32_t>(i), 0u});
    EXPECT_EQ(queue.visits, expected);
}

INSTANTIATE_TEST_SUITE_P(Orders, QueueIterate, ::testing::ValuesIn(kIterateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The sorter's Test returns 1 when a > b, and under SortedAscending this gives 9, 7, 4, 2. So the
// resulting order follows what the sorter returns, not the order's name. Each object receives its
// own argument pointer.
TEST(cQ, SorterAndVisitorObjectsReplaceTheOverrides)
{
    struct Descending : cQSorter {
        void* seenArgument = nullptr;
        int32_t Test(const void* a, const void* b, void* argument) override
        {
            seenArgument = argument;
            return static_cast<const Item*>(a)->value > static_cast<const Item*>(b)->value ? 1 : 0;
        }
    } sorter;
    struct Collect : cQVisitor {
        std::vector<int32_t> values;
        void* seenArgument = nullptr;
        int32_t Test(void* element, int32_t, uint32_t, void* argument) override
        {
            seenArgument = argument;
            values.push_back(static_cast<Item*>(element)->value);
            return 1;
        }
    } visitor;
    Counters counters;
    CountingQueue queue(Config(sizeof(Item), 0, 1), counters);
    for (int32_t value : {2, 9, 4, 7}) {
        const Item item = MakeItem(value);
        queue.Append(&item);
    }
    int argument = 0;
    int sortArgument = 0;
    // The arguments run: order, visitor argument, visitor, sorter argument, sorter.
    queue.Iterate(cQ::SortedAscending, &argument, &visitor, &sortArgument, &sorter);
    EXPECT_EQ(visitor.values, (std::vector<int32_t>{9, 7, 4, 2}));
    EXPECT_EQ(visitor.seenArgument, &argument);
    EXPECT_EQ(sorter.seenArgument, &sortArgument);
    EXPECT_TRUE(queue.visits.empty());  // the Visit override was not used
}

// The base Visit stops the walk after the first element, so three elements give one visit.
TEST(cQ, DefaultVisitEndsTheWalkAtOnce)
{
    struct Watching : cQ {
        using cQ::cQ;
        int visits = 0;
        // Counts each visit and defers to the base, whose return value decides whether the walk
        // goes on.
        int32_t Visit(void* element, int32_t index, uint32_t mark, void* argument) override
        {
            ++visits;
            return cQ::Visit(element, index, mark, argument);
        }
    };
    cQConfig config = Config(sizeof(Item), 0, 0);
    Watching queue(&config);
    for (int32_t value : {1, 2, 3}) {
        const Item item = MakeItem(value);
        queue.Append(&item);
    }
    queue.Iterate(cQ::HeadToTail);
    EXPECT_EQ(queue.visits, 1);
}

TEST(cQ, VisitorMayUseTheQueueFromTheSameThread)
{
    // Counting and removing the visited element from inside the walk: the internal lock
    // is re-entrant and the walk has already stepped past the node.
    Counters counters;
    CountingQueue queue(Config(sizeof(Item), 0, 1), counters);
    for (int32_t value : {1, 2, 3, 4}) {
        const Item item = MakeItem(value);
        queue.Append(&item);
    }
    struct RemoveEven : cQVisitor {
        CountingQueue* queue = nullptr;
        std::vector<int32_t> counts;
        int32_t Test(void* element, int32_t, uint32_t, void*) override
        {
            const int32_t value = static_cast<Item*>(element)->value;
            // Count is read before any removal. Visiting 1 and 2 sees 4, then 2 is removed;
            // visiting 3 and 4 sees 3, then 4 is removed.
            counts.push_back(queue->Count());
            if (value % 2 == 0)
                queue->RemoveByKey(&value);
            return 1;
        }
    } visitor;
    visitor.queue = &queue;
    queue.Iterate(cQ::HeadToTail, nullptr, &visitor);
    EXPECT_EQ(visitor.counts, (std::vector<int32_t>{4, 4, 3, 3}));
    EXPECT_EQ(Contents(queue), (std::vector<int32_t>{1, 3}));
}

// ---------------------------------------------------------------------------------------
// Configuration.

TEST(cQ, ConfigureFollowsUseLock)
{
    // A cap of 2 with the lock on, the starting point for the reconfigurations below.
    cQConfig locked = Config(sizeof(Item), 2, 1);
    cQ queue(&locked);
    EXPECT_TRUE(queue.HasLock());

    // A null config leaves the lock and the cap as they were.
    queue.Configure(nullptr);  // changes nothing
    EXPECT_TRUE(queue.HasLock());
    EXPECT_EQ(queue.MaximumCount(), 2u);

    cQConfig unlocked = Config(sizeof(Item), 0, 0);
    // Reconfiguring drops the lock and resets the cap to 0, which is unbounded.
    queue.Configure(&unlocked);
    EXPECT_FALSE(queue.HasLock());
    EXPECT_EQ(queue.MaximumCount(), 0u);
    // Unlocked operations still work.
    for (int32_t value : {1, 2, 3}) {
        const Item item = MakeItem(value);
        EXPECT_EQ(queue.Append(&item), 1);
    }
    // Lock and Unlock are allowed on a queue without a lock and do nothing.
    queue.Lock();  // no lock: no effect
    queue.Unlock();
    EXPECT_EQ(queue.Count(), 3);

    // The lock can be added back while the queue holds elements.
    queue.Configure(&locked);
    EXPECT_TRUE(queue.HasLock());
    queue.RemoveAll();
    EXPECT_EQ(queue.Count(), 0);
}

TEST(cQ, DefaultConstructedQueueHoldsReferences)
{
    // A default-constructed queue has no lock and an element size of 0, so it holds references.
    cQ queue;
    EXPECT_FALSE(queue.HasLock());
    EXPECT_EQ(queue.ConfiguredElementSize(), 0u);
    int value = 3;
    EXPECT_EQ(queue.Append(&value), 1);
    int* out = nullptr;
    // Pop succeeds but copies 0 bytes, so out stays null.
    EXPECT_EQ(queue.Pop(nullptr, &out), 1);
    EXPECT_EQ(out, nullptr);  // 0 bytes copied for references
}

TEST(cQ, NullSourceInACopyingQueueStoresNothingToCopy)
{
    // A copying queue with useLock set; its cap is left unbounded.
    cQConfig config = Config(sizeof(Item), 0, 1);
    cQ queue(&config);
    // Appending null to a copying queue still succeeds, and popping it copies nothing into out.
    EXPECT_EQ(queue.Append(nullptr), 1);
    Item out = MakeItem(-1);
    EXPECT_EQ(queue.Pop(nullptr, &out), 1);
    EXPECT_EQ(out.value, -1);
}

}  // namespace
