/*
 * Checks the pit roster's slot rules through its public calls. Slot 0 holds the local user, and
 * names fill slots 1 to 19 in order. Once all slots are taken, a new name replaces the oldest
 * slot, the lowest index on a tie. ageslots raises the age of each filled slot except slot 0, and
 * a set call matched by address makes that slot young again. Each test builds its own roster, so
 * no state carries from one test to the next.
 */
#include "lounge/earlier/Pit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lounge::earlier {
namespace {

// Name and address of racer i come from the same index, so that ipOf(i) reaches the slot that
// nameOf(i) was added to.
std::string nameOf(int i) { return "r" + std::to_string(i); }
std::string ipOf(int i) { return "1.0.0." + std::to_string(i); }

// Slots 1..19 filled with r1..r19.
pit fullRoster()
{
    pit roster;
    roster.setself("me", "9.9.9.9");
    // kSlots is 20, so i runs from 1 to 19; slot 0 is already taken by setself.
    for (int i = 1; i < pit::kSlots; ++i)
        roster.addracer(nameOf(i), ipOf(i));
    return roster;
}

TEST(Pit, StartsEmpty)
{
    pit roster;
    // An empty roster has twenty slots, each with age 0 and an empty name, and no track or mode.
    EXPECT_EQ(roster.slotcount(), 20);
    for (int i = 0; i < roster.slotcount(); ++i) {
        EXPECT_EQ(roster.slot(i).age, 0);
        EXPECT_EQ(roster.getname(i), "");
    }
    EXPECT_EQ(roster.track(), "");
    EXPECT_EQ(roster.mode(), "");
}

TEST(Pit, NamesFillSlotsOneToNineteenInOrder)
{
    pit roster = fullRoster();
    EXPECT_EQ(roster.getname(0), "me");
    EXPECT_EQ(roster.getselfip(), "9.9.9.9");
    for (int i = 1; i < pit::kSlots; ++i) {
        EXPECT_EQ(roster.getname(i), nameOf(i));
        // A freshly added racer starts at age 1.
        EXPECT_EQ(roster.slot(i).age, 1);
    }
    // The local user's own name takes a slot of its own.
    pit second;
    second.setself("me", "9.9.9.9");
    second.addracer("me", "8.8.8.8");
    EXPECT_EQ(second.getname(1), "me");
    EXPECT_EQ(second.slot(1).ip, "8.8.8.8");
}

// Which slot a twentieth name replaces, after some racers were made young again.
TEST(Pit, TwentiethNameTakesTheOldestSlotLowestOnATie)
{
    struct Case {
        const char* label;
        std::vector<int> refreshedAfterAgeing;  // ages reset to 1 after two ageings
        int replaced;
    };
    // Trace of the second case: two ageslots calls take every racer from 1 to 3; setresult at slot
    // 1's address puts it back to 1, so slots 2 to 19 tie at 3 and the lowest of them, slot 2, is
    // replaced.
    const Case cases[] = {
        {"all equal: lowest", {}, 1},
        {"slot 1 young: next lowest", {1}, 2},
        {"only slot 7 old", {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        pit roster = fullRoster();
        roster.ageslots();
        roster.ageslots();
        for (int i : c.refreshedAfterAgeing)
            roster.setresult("x", ipOf(i));
        roster.addracer("new", "5.5.5.5");
        EXPECT_EQ(roster.getname(c.replaced), "new");
        EXPECT_EQ(roster.slot(c.replaced).ip, "5.5.5.5");
        EXPECT_EQ(roster.slot(c.replaced).age, 1);
    }
}

TEST(Pit, ReplacedSlotStartsCleanKnownNameKeepsItsOwn)
{
    pit roster = fullRoster();
    // Slot 1 gets a car, mod and result and is then left old, while slot 2 is refreshed after the
    // ageing.
    roster.setcar("D3", ipOf(1));
    roster.setmod("1", ipOf(1));
    roster.setresult("01 02 ", ipOf(1));
    roster.setcar("2A", ipOf(2));
    roster.setmod("0", ipOf(2));
    roster.setresult("07 ", ipOf(2));
    roster.ageslots();
    roster.setresult("07 ", ipOf(2));  // slot 2 young again; slot 1 is now the oldest

    // A known name arriving from a new address keeps its slot and what it holds.
    roster.addracer(nameOf(2), "6.6.6.6");
    // Only the address changes; the car, mod and result stay with the name.
    EXPECT_EQ(roster.slot(2).ip, "6.6.6.6");
    EXPECT_EQ(roster.getcar(2), "2A");
    EXPECT_EQ(roster.slot(2).mod, "0");
    EXPECT_EQ(roster.getresult(2), "07 ");

    // A new racer in slot 1 inherits nothing of r1.
    roster.addracer("newcomer", "5.5.5.5");
    EXPECT_EQ(roster.getname(1), "newcomer");
    EXPECT_EQ(roster.getcar(1), "");
    EXPECT_EQ(roster.slot(1).mod, "");
    EXPECT_EQ(roster.getresult(1), "");
}

TEST(Pit, SetcarSkipsZeroButStoresDoubleZero)
{
    // A car of "0" is ignored and leaves "41" in place, while "00" and any other code replace it.
    const struct {
        const char* car;
        const char* stored;
    } cases[] = {{"0", "41"}, {"00", "00"}, {"C5", "C5"}};
    for (const auto& c : cases) {
        pit roster;
        roster.addracer("bob", "4.3.2.1");
        roster.setcar("41", "4.3.2.1");
        roster.setcar(c.car, "4.3.2.1");
        EXPECT_EQ(roster.getcar(1), c.stored) << c.car;
    }
}

TEST(Pit, UnknownAddressChangesNothingAndFindbyipLeavesTheIndex)
{
    pit roster;
    roster.setself("me", "9.9.9.9");
    roster.addracer("bob", "4.3.2.1");
    roster.addracer("ann", "4.3.2.1");  // same address: the first slot wins

    // 7 is a marker: findbyip writes the index only when the address matches a slot.
    int index = 7;
    roster.findbyip("1.1.1.1", index);
    EXPECT_EQ(index, 7);
    roster.findbyip("4.3.2.1", index);
    EXPECT_EQ(index, 1);
    roster.findbyip("9.9.9.9", index);
    // The self address set by setself is found in slot 0.
    EXPECT_EQ(index, 0);

    // Writes to an address that no slot holds change none of the three slots, slot 0 included.
    roster.setcar("41", "1.1.1.1");
    roster.setmod("1", "1.1.1.1");
    roster.setresult("r", "1.1.1.1");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(roster.getcar(i), "");
        EXPECT_EQ(roster.slot(i).mod, "");
        EXPECT_EQ(roster.getresult(i), "");
    }
    roster.setcar("41", "4.3.2.1");
    EXPECT_EQ(roster.getcar(1), "41");
    // Only the first slot with the address takes the car, so "ann" in slot 2 keeps an empty one.
    EXPECT_EQ(roster.getcar(2), "");
}

TEST(Pit, AgeslotsLeavesFreeSlotsAndSlotZero)
{
    pit roster;
    roster.setself("me", "9.9.9.9");
    roster.addracer("bob", "4.3.2.1");
    roster.ageslots();
    roster.ageslots();
    // Slot 0 is not aged and the empty slot 2 stays at 0, while slot 1 goes from 1 to 2 to 3.
    EXPECT_EQ(roster.slot(0).age, 1);
    EXPECT_EQ(roster.slot(1).age, 3);
    EXPECT_EQ(roster.slot(2).age, 0);
    roster.setresult("x", "4.3.2.1");
    EXPECT_EQ(roster.slot(1).age, 1);
    // setresultat writes by index instead of address; an empty string clears the stored result.
    roster.setresultat("", 1);
    EXPECT_EQ(roster.getresult(1), "");
}

}  // namespace
}  // namespace lounge::earlier
