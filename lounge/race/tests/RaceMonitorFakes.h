// Stand-ins for the race poll's surroundings: game memory as a table of bytes by
// address (with a result code to give instead), a timer that records what it was asked,
// and a main window that records what went out.
#pragma once

#include "lounge/race/GameMemory.h"
#include "lounge/race/PollTimer.h"
#include "lounge/race/RaceMonitorView.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace racetest {

class TableMemory : public lounge::GameMemory {
public:
    int result = lounge::kMemoryRead;  // what every read gives when it is not kMemoryRead
    std::map<uint64_t, uint8_t> bytes;  // absent addresses read as 0
    std::map<uint64_t, int> failAt;     // reads that start here give this code
    std::vector<uint64_t> reads;

    void put(uint64_t address, const std::string& text)
    {
        for (std::size_t i = 0; i < text.size(); ++i)
            bytes[address + i] = static_cast<uint8_t>(text[i]);
        bytes[address + text.size()] = 0;
    }
    void put(uint64_t address, uint8_t value) { bytes[address] = value; }

    int ReadProcessMem(const std::string&, uint64_t address, std::size_t count, uint8_t* buffer) override
    {
        reads.push_back(address);
        if (result != lounge::kMemoryRead)
            return result;
        if (auto fail = failAt.find(address); fail != failAt.end())
            return fail->second;
        for (std::size_t i = 0; i < count; ++i) {
            auto at = bytes.find(address + i);
            buffer[i] = at == bytes.end() ? 0 : at->second;
        }
        return lounge::kMemoryRead;
    }
};

class RecordingTimer : public lounge::PollTimer {
public:
    bool active = false;
    int interval = 0;
    void start(int intervalMs) override { active = true; interval = intervalMs; }
    void stop() override { active = false; }
    void setInterval(int intervalMs) override { interval = intervalMs; }
};

class RecordingMonitorView : public lounge::RaceMonitorView {
public:
    std::vector<std::string> sent;
    std::vector<std::string> sounds;
    std::vector<std::string> lines;
    void write(const std::string& message) override { sent.push_back(message); }
    void makesound(const std::string& name) override { sounds.push_back(name); }
    void systemLine(const std::string& text) override { lines.push_back(text); }
};

}  // namespace racetest
