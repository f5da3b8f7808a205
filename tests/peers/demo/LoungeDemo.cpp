/*
 * Plays the demo lounge's bots. It welcomes users as they log in and records their version text.
 * It answers whispers to a bot and greets "hello" lines, and outside race mode it comments on a
 * race being opened. Race reports are printed and turned into words: the coded ones are broadcast
 * by the race desk and also kept per racer in `m_results`, which a racer receives once on `~X~`.
 * `m_versions` and `m_results` are shared across calls under `m_lock`. `setUpLoungeDemo` gives a
 * `LoungePeer` its script and an observer that sends each `Send` (an empty `to` means everyone).
 * `loungeDemoBeat` sends the time and every third beat an idle bot line.
 */
#include "tests/peers/demo/LoungeDemo.h"

#include "lounge/tests/TestTexts.h"
#include "tests/peers/sockets/LoungePeer.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace peers {
namespace {

// A bot whose `address` is null is left out of the roster sent when a race window opens.
struct Bot {
    const char* name;
    const char* colour;
    const char* whisperReply;
    const char* address;  // where it races from: the demo recording's addresses
};

constexpr Bot kBots[] = {
    {"Marta", "C00000", "Hi! Create a race and I will look out for it.", "127.0.0.2"},
    {"Jonas", "008000", "I am in the middle of a setup, talk later.", "127.0.0.3"},
    {"Priya", "0000C0", "Good luck on the track!", nullptr},
};
// Priya has no address, so she only speaks for the race desk.
constexpr const Bot& kRaceDesk = kBots[2];

constexpr const char* kIdleLines[] = {
    "Anyone up for a race on the coast track?",
    "New setup for the stock class works well in the wet.",
    "Remember to run a scan before you join.",
    "Three laps or five?",
};

// The cars of the demo's races: the stand-in game's and the recording's.
const std::map<std::string, std::string> kCarNames = {
    {"A0", "Roadster"}, {"40", "Hawk"}, {"41", "Falcon"}, {"2C", "Comet"}, {"57", "Bison"}, {"12", "Vixen"},
};

// raceden logs in with this version text; it alone has the "AX History" window.
constexpr const char* kHistoryClientVersion = "v3.16";

std::string chatLine(const Bot& bot, const std::string& text)
{
    // The colour follows the separator; the game adds two spaces after the name.
    return "~2~" + std::string(bot.name) + ":  " + text + kLoungeSeparator + bot.colour;
}

// A text fit for a chat line: no "~" and no separator byte.
std::string chatSafe(std::string text)
{
    // These are removed so that outside text cannot split or recode a chat line.
    std::erase_if(text, [](char c) { return c == '~' || c == kLoungeSeparator[0]; });
    return text;
}

// A race report as the server's output shows it: the code letter, then the payload, or
// the coded fields decoded (the caller word left out).
std::string printedReport(const std::string& code, const std::string& payload,
                          const std::map<std::string, std::string>& fields)
{
    // The letter between the tildes is kept, so "~G~" gives "G:".
    std::string text = code.substr(1, 1) + ":";
    // Uncoded reports show their raw payload. Coded ones show their decoded fields in key order,
    // leaving out "aa" and any empty values.
    if (code != "~G~" && code != "~Q~")
        return chatSafe(text + " " + payload);
    for (const auto& [key, value] : fields)
        if (key != "aa" && !value.empty())
            text += " " + key + "=" + value;
    return chatSafe(text);
}

std::string carWords(const std::string& code, const std::string& modified)
{
    const auto named = kCarNames.find(code);
    // An unknown code reads as "car XX", and a `modified` other than "0" or "1" adds no word.
    std::string words = named != kCarNames.end() ? named->second : "car " + code;
    if (modified == "1")
        words += " (modified)";
    else if (modified == "0")
        words += " (stock)";
    return words;
}

// A result report in words: who, in what time, in which car.
std::string resultWords(const std::map<std::string, std::string>& fields)
{
    auto field = [&fields](const char* key) {
        const auto found = fields.find(key);
        return found == fields.end() ? std::string() : found->second;
    };
    long units = 0;
    try {
        // A missing or non-numeric "b" gives 0 units, so the time reads "0:00.00".
        units = std::stol(field("b"));
    } catch (...) {
        units = 0;
    }
    // For example, a=Marta, b=6400, e=41 and f=0 give "Marta finished in 1:40.00 driving the
    // Falcon (stock)".
    return field("a") + " finished in " + finishTimeText(units) + " driving the " + carWords(field("e"), field("f"));
}

// A game-1 result record in words: the racers it names, in order.
std::string resultRecordWords(const std::map<std::string, std::string>& fields)
{
    std::string names;
    // The names are taken in this fixed key order; a missing or empty key is skipped.
    for (const char* key : {"a", "c", "e", "g", "i", "k", "m", "o"}) {
        const auto found = fields.find(key);
        if (found == fields.end() || found->second.empty())
            continue;
        names += (names.empty() ? "" : ", ") + found->second;
    }
    return names.empty() ? std::string("a race ended without finishers") : "finishers of the race: " + names;
}

bool isRaceReport(const std::string& code)
{
    for (const char* report : {"~A~", "~C~", "~E~", "~G~", "~Q~", "~S~", "~B~"})
        if (code == report)
            return true;
    return false;
}

// Results told to a racer back in the lounge: the latest few of its race.
constexpr std::size_t kToldResults = 8;

}  // namespace

LoungeDemo::LoungeDemo(LoungeDemoOptions options) : m_options(std::move(options)) {}

std::vector<LoungeDemo::Send> LoungeDemo::answer(const std::string& code, const std::string& payload,
                                                 const std::string& sender)
{
    try {
        // Race reports are routed before the payload is split into fields.
        if (isRaceReport(code))
            return answerReport(code, payload, sender);
        const std::vector<std::string> fields = LoungePeer::fields(payload);
        if (code == "~1~") {
            {
                const std::lock_guard<std::mutex> guard(m_lock);
                // The third field is stored as the version text, or an empty string if there is
                // none; a later login overwrites it.
                m_versions[fields[0]] = fields.size() > 2 ? fields[2] : std::string();
            }
            return {{"", chatLine(kBots[0], chatSafe("Welcome to the demo lounge, " + fields[0] + "!"))}};
        }
        // Only a whisper to a bot's name gets an answer, and that answer goes back to the sender
        // alone.
        if (code == "~W~") {
            for (const Bot& bot : kBots)
                if (fields[0] == bot.name)
                    return {{sender, "~W~" + std::string(bot.name) + kLoungeSeparator + bot.whisperReply}};
        } else if (code == "~2~") {
            const std::string line = payload.substr(0, payload.find(kLoungeSeparator));
            // The match is on substrings, so any line containing "hi" (as in "this") is greeted
            // too.
            if (line.find("hello") != std::string::npos || line.find("hi") != std::string::npos)
                return {{"", chatLine(kBots[1], chatSafe("Hello " + sender + "!"))}};
        } else if (code == "~5~" && !m_options.raceMode) {
            return {{"", chatLine(kRaceDesk, chatSafe("Nice, " + sender + " has a race open. I will join when I am ready."))}};
        } else if (code == "~X~") {
            std::vector<std::string> results;
            bool hasHistory = false;
            {
                const std::lock_guard<std::mutex> guard(m_lock);
                const auto found = m_results.find(sender);
                // Without stored results, `~X~` gets no answer.
                if (found == m_results.end())
                    return {};
                // The results are moved out and erased, so each one is told only once.
                results = std::move(found->second);
                m_results.erase(found);
                const auto version = m_versions.find(sender);
                // The History wording needs an exact match with `kHistoryClientVersion`.
                hasHistory = version != m_versions.end() && version->second == kHistoryClientVersion;
            }
            std::string words;
            for (const std::string& result : results)
                words += (words.empty() ? "" : "; ") + result;
            return {{sender, chatLine(kBots[0], chatSafe(hasHistory ? "Your result reached the lounge, " + sender + ": " +
                                                                          words + ". It is in your AX History too."
                                                                    : "Your race's results reached the lounge, " +
                                                                          sender + ": " + words + "."))}};
        }
    } catch (const std::exception& error) {
        // Any exception thrown while handling a message is logged with its bytes and answered with
        // nothing.
        complainCannotRead(m_options.complain, "lounge-demo-server", "a message from " + sender, error.what(),
                           code + payload);
    }
    return {};
}

std::vector<LoungeDemo::Send> LoungeDemo::answerReport(const std::string& code, const std::string& payload,
                                                       const std::string& sender)
{
    const bool coded = code == "~G~" || code == "~Q~";
    std::map<std::string, std::string> report;
    if (coded) {
        std::optional<std::map<std::string, std::string>> read = loungetest::readReportFields(payload);
        // A coded report that cannot be decoded is logged and neither printed nor stored.
        if (!read) {
            complainCannotRead(m_options.complain, "lounge-demo-server", "a race report from " + sender,
                               "a field is not digit-coded", code + payload);
            return {};
        }
        report = std::move(*read);
    }
    if (m_options.print)
        m_options.print("lounge-demo-server: race report from " + sender + ": " + printedReport(code, payload, report));
    // In race mode an "Opening" report makes the server send the sender one `~P~` line for each
    // bot that has an address (Marta and Jonas). It returns before anything is stored.
    if (code == "~A~" && payload == "Opening" && m_options.raceMode) {
        // The race window of the host is open: it learns who races from where.
        std::vector<Send> roster;
        for (const Bot& bot : kBots)
            if (bot.address)
                roster.push_back({sender, "~P~" + std::string(bot.address) + kLoungeSeparator + bot.name});
        return roster;
    }
    // Other uncoded reports are printed only.
    if (!coded)
        return {};
    const std::string words = code == "~G~" ? resultWords(report) : resultRecordWords(report);
    {
        // The racer's lounge is hidden while racing: it hears its results when it is back.
        const std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::string>& told = m_results[sender];
        told.push_back(words);
        // Each sender keeps only its latest 8 results; the oldest is dropped first.
        if (told.size() > kToldResults)
            told.erase(told.begin());
    }
    // The empty `to` broadcasts the race desk line to everyone.
    return {{"", chatLine(kRaceDesk, chatSafe("Race desk, " + sender + "'s race: " + words + "."))}};
}

std::string finishTimeText(long units)
{
    // Negative units are clamped to 0 so that the fields never show a minus sign.
    if (units < 0)
        units = 0;
    // Units are 1/64 s. 6400 gives 100 s, shown as "1:40.00". 7100 gives 110 s with 60 units left
    // over, 60*100/64 = 93 hundredths, shown as "1:50.93".
    const long wholeSeconds = units / 64;
    const long hundredths = units % 64 * 100 / 64;
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld.%02ld", wholeSeconds / 60, wholeSeconds % 60, hundredths);
    return text;
}

void setUpLoungeDemo(LoungePeer& peer, const LoungeDemoOptions& options)
{
    LoungeScript script;
    script.timeText = LoungePeer::localTimeText("%H:%M:%S");
    script.tracksets = {"default"};
    script.raceMode = options.raceMode;
    script.followRaces = true;
    if (options.scriptedUsers) {
        for (const Bot& bot : kBots)
            script.users.push_back(bot.name);
        // Listed races and users appear only with scripted users.
        script.races = {
            {"1", "Marta", "default", "Evening run", "Stock CD Off", "Waiting", "Coast", "35", "19:30"},
            {"2", "Jonas", "default", "Mods only", "Mods CD On", "Racing", "Harbour", "60", "19:05"},
        };
    }
    peer.setScript(script);
    // Without scripted users no observer is installed, so the peer gets no bot answers at all.
    if (!options.scriptedUsers)
        return;
    // The demo lives as long as the peer keeps the observer.
    auto demo = std::make_shared<LoungeDemo>(options);
    peer.setObserver([demo](LoungePeer& from, const LoungePeer::Message& message, const std::string& sender) {
        for (const LoungeDemo::Send& send : demo->answer(message.code, message.payload, sender)) {
            if (send.to.empty())
                from.sendToAll(send.bytes);
            else
                from.sendTo(send.to, send.bytes);
        }
    });
}

void loungeDemoBeat(LoungePeer& peer, unsigned beat, bool scriptedUsers)
{
    const std::string now = LoungePeer::localTimeText("%H:%M:%S");
    peer.setTimeText(now);
    // The time is sent on every beat, and the script's time text is kept in step with it.
    peer.sendToAll("~T~" + now);
    if (scriptedUsers && beat % 3 == 0) {
        const Bot& bot = kBots[beat / 3 % std::size(kBots)];
        peer.sendToAll(chatLine(bot, kIdleLines[beat / 3 % std::size(kIdleLines)]));
    }
}

}  // namespace peers
