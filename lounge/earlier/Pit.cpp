/*
 * Fills the roster. setself writes slot 0 and addracer places lounge names in slots 1..19. The
 * set* calls find a slot by its capture-form address. ageslots ages every used racer slot so that
 * addracer can reuse the stalest one.
 */
#include "lounge/earlier/Pit.h"

namespace lounge::earlier {

void pit::setself(std::string_view name, std::string_view ip)
{
    m_slots[0].name = name;
    m_slots[0].ip = ip;
    m_slots[0].age = 1;
}

void pit::addracer(std::string_view name, std::string_view ip)
{
    for (int i = 1; i < kSlots; ++i) {
        if (m_slots[i].name == name) {
            m_slots[i].ip = ip;
            m_slots[i].age = 1;
            return;
        }
    }
    int oldest = 1;
    // A free slot wins at once; otherwise only a strictly greater age moves the choice, so ages 3,
    // 5, 5 in slots 1..3 pick slot 2.
    for (int i = 1; i < kSlots; ++i) {
        if (m_slots[i].age == 0) {
            oldest = i;
            break;
        }
        if (m_slots[i].age > m_slots[oldest].age)
            oldest = i;
    }
    // A slot given to another racer starts clean: what the previous racer left there
    // (car, modified flag, a pending result) would otherwise go out under the new name.
    Slot& slot = m_slots[oldest];
    slot = Slot{};
    slot.name = name;
    slot.ip = ip;
    slot.age = 1;
}

void pit::findbyip(std::string_view ip, int& index) const
{
    // The scan includes slot 0, so packets from the local user's own address update slot 0.
    for (int i = 0; i < kSlots; ++i) {
        if (m_slots[i].ip == ip) {
            index = i;
            return;
        }
    }
}

pit::Slot* pit::byIp(std::string_view ip)
{
    // Starts at -1 so that a miss, which leaves index untouched, returns nullptr.
    int index = -1;
    findbyip(ip, index);
    return index < 0 ? nullptr : &m_slots[index];
}

void pit::setcar(std::string_view car, std::string_view ip)
{
    if (car == "0")
        return;
    if (Slot* slot = byIp(ip))
        slot->car = car;
}

void pit::setmod(std::string_view flag, std::string_view ip)
{
    if (Slot* slot = byIp(ip))
        slot->mod = flag;
}

void pit::setresult(std::string_view result, std::string_view ip)
{
    if (Slot* slot = byIp(ip)) {
        slot->result = result;
        slot->age = 1;
    }
}

void pit::ageslots()
{
    // Slot 0 is never aged, and free slots stay at 0.
    for (int i = 1; i < kSlots; ++i) {
        if (m_slots[i].age != 0)
            ++m_slots[i].age;
    }
}

void pit::setresultat(std::string_view result, int index)
{
    // at() throws for an index outside 0..19.
    m_slots.at(index).result = result;
}

}  // namespace lounge::earlier
