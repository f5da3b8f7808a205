/*
 * Judges every present car of a replay and builds the report the Replay View shows. cheatcheck
 * checks each car in turn for race-wide flags, setup values against the SetupLimit ranges, gear
 * texts, checkparts, a set-up stock car and the car catalogue, copying the user's own values into
 * current. One FindingLog counts findings for all cars; its count compared with the value when a
 * car began decides that car's lamp, and the total decides the verdict.
 */
#include "lounge/race/SetupCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace lounge {
namespace {

// Car codes whose gear offsets are allowed; for any other car a gear text other than the zero and
// unknown texts is a finding.
constexpr int kGearOffsetCars[] = {168, 169, 170};

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string firstThree(const std::string& text)
{
    return text.substr(0, 3);
}

// The car name the parts catalogue keys by: the description without its mod mark.
std::string catalogueCarName(std::string description)
{
    // The mod mark is the last two characters: "Viper *" becomes "Viper", and a lone "*" becomes
    // empty.
    if (!description.empty() && description.back() == '*')
        description.resize(description.size() >= 2 ? description.size() - 2 : 0);
    return description;
}

// Findings of the race flags, the oversize flag, the setup values and the gears: a line
// equal to the last one of these is not repeated, though it still counts.
class FindingLog {
public:
    explicit FindingLog(std::vector<std::string>& lines) : m_lines(lines) {}

    // Only the line last logged through once() is compared, and it carries across cars: a
    // race-wide flag line is hidden for the next car when no other once() line came between, yet
    // it still counts, so that car turns Red too.
    void once(const std::string& line)
    {
        ++m_count;
        if (line == m_last)
            return;
        m_last = line;
        m_lines.push_back(line);
    }
    void always(const std::string& line)
    {
        ++m_count;
        m_lines.push_back(line);
    }
    void count() { ++m_count; }
    int findings() const { return m_count; }

private:
    std::vector<std::string>& m_lines;
    std::string m_last;
    int m_count = 0;
};

}  // namespace

std::string carCodeHex(int code)
{
    char text[8];
    // Only the low byte is printed: 168 gives "A8", 256 gives "00" and -1 gives "FF".
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(code) & 0xFF);
    return text;
}

PartsCheck checkparts(const Replay& replay, int car, const Catalogues& catalogues)
{
    PartsCheck check;
    const std::string driver = replay.getdriver(car);
    const std::string carName = catalogueCarName(replay.getcardesc(car));
    const int codeValue = replay.getcarcode(car);
    const std::string code = codeValue == 0 ? std::string() : carCodeHex(codeValue);

    bool carNameFound = false;
    std::string lastIllegal;
    std::vector<std::string> ids;
    for (int slot = 0; slot < kPartSlots; ++slot) {
        const std::string id = replay.partId(car, slot);
        if (id == kNoPart)
            continue;
        ids.push_back(id);
        // Without the catalogue the scan stops at the first real part; the car name is then never
        // found, so the result ends as 2 with both the missing-file and the car-name line.
        if (!catalogues.parts) {
            check.lines.push_back(driver + " - RDN Missing File");
            check.result = 1;
            break;
        }
        // kPartAlwaysKnown counts as known without a matching entry, but the catalogue is still
        // scanned for the car name.
        bool known = id == kPartAlwaysKnown;
        for (const PartRecord& record : *catalogues.parts) {
            if (record.partId == id && record.carCode == code)
                known = true;
            if (record.carName == carName)
                carNameFound = true;
        }
        if (!known) {
            const std::string line = driver + " - Illegal Part ID";
            // Within one car every illegal-part line has the same text, so at most one is added;
            // the result becomes 2 whichever part failed, 3 with an unknown car name.
            if (line != lastIllegal)
                check.lines.push_back(line);
            lastIllegal = line;
            check.result = 2;
        }
    }
    if (!carNameFound) {
        check.result += 1;
        check.lines.push_back(driver + " - Illegal Car Name");
    }
    std::vector<std::string> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        check.lines.push_back(driver + " - Duplicate Parts");
    return check;
}

CheckReport cheatcheck(const Replay& replay, const Catalogues& catalogues, const CheckContext& context,
                       ResultRecord& current)
{
    CheckReport report;
    FindingLog log(report.lines);

    // The own car is decided afresh by every check; an empty name is no driver's.
    for (int car = 0; car < kReplayCars && report.ownCarIndex < 0; ++car)
        if (!context.inGameName.empty() && replay.getdriver(car) == context.inGameName)
            report.ownCarIndex = context.createdRace ? 0 : car;

    const std::string track = replay.trackFolder();
    for (int car = 0; car < kReplayCars; ++car) {
        if (!replay.present(car))
            continue;
        report.lamps[car] = Lamp::Yellow;
        const std::string driver = replay.getdriver(car);
        // isUser compares names itself, so in a created race current still takes the values of the
        // car carrying the name, not those of car 0.
        const bool isUser = !context.inGameName.empty() && driver == context.inGameName;
        const int before = log.findings();
        bool setUp = false;

        if (track.size() >= 2 && track[1] == 'k')
            log.once(driver + " - Smash Up Cheat");
        if (replay.firstCheatFlag())
            log.once("Dakar Cheat in use");
        if (replay.secondCheatFlag())
            log.once("Fetherw8 Cheat in use");
        if (replay.oversize(car))
            log.once(driver + " - Gulliver Cheat");

        // Each setting's slot in ResultRecord::integers, paired with its limit; slot 5 is not
        // checked, and settings must keep the same order.
        const std::pair<int, const SetupLimit&> values[] = {
            {0, kRideHeightLimit}, {1, kStiffnessLimit}, {2, kTravelLimit}, {3, kToeInLimit},
            {4, kBrakeBalanceLimit}, {6, kFrontDownforceLimit}, {7, kRearDownforceLimit},
            {8, kFrontTyreLimit}, {9, kRearTyreLimit},
        };
        const int settings[] = {
            replay.getrideheight(car), replay.getstiffness(car), replay.gettravel(car), replay.gettoein(car),
            replay.getbrakebal(car), replay.frontDownforce(car), replay.rearDownforce(car),
            replay.frontTyrePressure(car), replay.rearTyrePressure(car),
        };
        for (std::size_t i = 0; i < std::size(values); ++i) {
            const auto& [slot, limit] = values[i];
            const int value = settings[i];
            if (isUser)
                current.integers[static_cast<std::size_t>(slot)] = value;
            if (value != limit.standard)
                setUp = true;
            // Example: stiffness 100000 differs from the standard 72089, so the car counts as set
            // up, and it exceeds 98304, so it is also a finding.
            if (value < limit.low || value > limit.high)
                log.once(driver + limit.finding);
        }

        const int code = replay.getcarcode(car);
        const bool offsetsAllowed = std::find(std::begin(kGearOffsetCars), std::end(kGearOffsetCars), code) !=
                                    std::end(kGearOffsetCars);
        for (int gear = 0; gear < kGearCount; ++gear) {
            const std::string text = replay.gear(car, gear);
            if (isUser)
                current.gears[static_cast<std::size_t>(gear)] = text;
            // The zero text is neither a setup nor a finding, while the unknown text is a finding
            // even for the allowed cars.
            if (text == kGearZero)
                continue;
            if (text == kGearUnknown) {
                log.once(driver + " - Illegal Gear Setting");
                continue;
            }
            setUp = true;
            if (!offsetsAllowed)
                log.once(driver + " - Illegal Gear Setting");
        }

        const PartsCheck parts = checkparts(replay, car, catalogues);
        for (const std::string& line : parts.lines)
            report.lines.push_back(line);
        // checkparts' lines skip the FindingLog, and a positive result counts one finding;
        // duplicate parts alone keep its result at 0, so that line shows without a finding and the
        // lamp can stay Lime.
        if (parts.result > 0)
            log.count();

        if (setUp && replay.getcartype(car) == "Stock")
            log.always(driver + " - Illegal Stock Car");

        if (!catalogues.carSpecs) {
            log.always("Missing File");
            continue;  // this car's lamp stays yellow
        }
        const std::string hex = carCodeHex(code);
        const std::string model = replay.getcarmodel(car);
        const std::string physics = firstThree(replay.getcarphysics(car));
        const std::string spec = firstThree(replay.getcarspec(car));
        const std::string sound = replay.getcarsound(car);
        for (const CarSpecRecord& record : *catalogues.carSpecs) {
            // Entries are chosen by the third and fourth characters of their code field: code 168
            // matches a field such as "00A8"; each matching entry adds its own lines, and none
            // adds nothing.
            if (record.codeField.size() < 4 || record.codeField.substr(2, 2) != hex)
                continue;
            if (model != record.model) {
                log.always(driver + " - Illegal 3D Model");
            }
            if (!sameIgnoringCase(physics, firstThree(record.physics))) {
                log.always(driver + " - Illegal Physics");
            }
            if (!sameIgnoringCase(spec, firstThree(record.spec))) {
                log.always(driver + " - Illegal Spec");
            }
            if (sound != record.sound) {
                log.always(driver + " - Illegal Sound");
            }
        }
        report.lamps[car] = log.findings() != before ? Lamp::Red : Lamp::Lime;
    }
    // The verdict fails on any counted finding of any car, including a Missing File whose car
    // stays Yellow.
    report.result = log.findings() > 0 ? 1 : 0;
    return report;
}

}  // namespace lounge
