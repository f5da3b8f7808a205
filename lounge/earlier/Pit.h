// The racer roster of a hosted race: 20 slots that tie the addresses seen in captured
// game packets to lounge user names. Slot 0 is the local user; slots 1..19 are filled
// from the lounge server's roster lines and refreshed by captured packets. Addresses are
// kept in the capture form (octets in reverse order); names and addresses compare as
// exact, case-sensitive texts and the first matching slot in index order wins.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace lounge::earlier {

class pit {
public:
    static constexpr int kSlots = 20;

    struct Slot {
        std::string name;
        std::string car;     // two upper-case hex digits
        std::string mod;     // "1", "0", or empty when the car set was never seen
        std::string ip;      // capture form
        std::string result;  // empty when none is pending
        int age = 0;         // 0 free; 1 just added, refreshed or given a result
    };

    void settrack(std::string_view text) { m_track = text; }
    void setmode(std::string_view text) { m_mode = text; }
    void setextra(std::string_view text) { m_extra = text; }
    const std::string& track() const { return m_track; }
    const std::string& mode() const { return m_mode; }
    const std::string& extra() const { return m_extra; }

    void setself(std::string_view name, std::string_view ip);
    // Adds or refreshes a racer in slots 1..19. A known name keeps its slot (car, mod and
    // result stay) and takes the new address; a new name takes the first free slot, or
    // else the oldest one (lowest index on a tie), which then starts clean.
    void addracer(std::string_view name, std::string_view ip);
    // Stores the first slot holding `ip` in `index`; leaves `index` as it is on a miss.
    void findbyip(std::string_view ip, int& index) const;
    void setcar(std::string_view car, std::string_view ip);  // "0" changes nothing
    void setmod(std::string_view flag, std::string_view ip);
    void setresult(std::string_view result, std::string_view ip);  // also makes the slot young
    void ageslots();
    void setresultat(std::string_view result, int index);

    const std::string& getname(int index) const { return m_slots.at(index).name; }
    const std::string& getcar(int index) const { return m_slots.at(index).car; }
    const std::string& getresult(int index) const { return m_slots.at(index).result; }
    const std::string& getselfip() const { return m_slots[0].ip; }
    int slotcount() const { return kSlots; }

    const Slot& slot(int index) const { return m_slots.at(index); }

private:
    Slot* byIp(std::string_view ip);

    std::string m_track;
    std::string m_mode;
    std::string m_extra;
    std::array<Slot, kSlots> m_slots;
};

}  // namespace lounge::earlier
