// The test's side of the fake game (FakeGame.cpp): a game folder with the fake game
// copied in under the game's executable name and the two command FIFOs, and the
// commands that change the race values the running fake game holds. Every wait is
// bounded.
#pragma once

#include <filesystem>
#include <string>

namespace peers {

class FakeGameControl {
public:
    // Makes `folder` (and folder/"Savedata"), copies the fake game program `program` into
    // it as `exeName` and makes the FIFOs. Throws std::runtime_error when it cannot.
    FakeGameControl(const std::filesystem::path& folder, const std::string& exeName,
                    const std::filesystem::path& program);
    ~FakeGameControl();
    FakeGameControl(const FakeGameControl&) = delete;
    FakeGameControl& operator=(const FakeGameControl&) = delete;

    const std::filesystem::path& folder() const { return m_folder; }
    std::filesystem::path executable() const { return m_folder / m_exeName; }

    // After the game was started in this folder: true once it has mapped its memory.
    bool waitReady(int timeoutMs = 10000);
    // Sends one command line; true when the game answered "ok".
    bool command(const std::string& line, int timeoutMs = 10000);

    // Race helpers over command().
    bool lobby() { return command("state 80"); }
    bool racing() { return command("state 01"); }

private:
    std::string readLine(int timeoutMs);

    std::filesystem::path m_folder;
    std::string m_exeName;
    int m_in = -1;   // commands to the game
    int m_out = -1;  // its answers
    std::string m_pending;
};

}  // namespace peers
