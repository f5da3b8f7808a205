// Sounds of the lounge programs: a .wav file played asynchronously. Playing never
// blocks the caller and is silent when the file or an audio output is missing.
// Tests install a recorder in place of the player.
#pragma once

#include <filesystem>
#include <vector>

namespace platform {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const std::filesystem::path& wavFile) = 0;
    // Stops every sound still playing (the idle check's alarm when its window closes).
    virtual void stop() {}
};

// The player in use: Qt Multimedia unless a test installed its own.
SoundPlayer& soundPlayer();
void setSoundPlayer(SoundPlayer* player);  // not owned; nullptr restores the real one

class RecordingSoundPlayer : public SoundPlayer {
public:
    void play(const std::filesystem::path& wavFile) override { played.push_back(wavFile); }
    void stop() override { ++stops; }
    std::vector<std::filesystem::path> played;
    int stops = 0;
};

class ScopedSoundPlayer {
public:
    explicit ScopedSoundPlayer(SoundPlayer& player) { setSoundPlayer(&player); }
    ~ScopedSoundPlayer() { setSoundPlayer(nullptr); }
    ScopedSoundPlayer(const ScopedSoundPlayer&) = delete;
    ScopedSoundPlayer& operator=(const ScopedSoundPlayer&) = delete;
};

}  // namespace platform
