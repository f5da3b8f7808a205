/*
 * Sets up a game folder for the fake game and speaks its line protocol with it. The constructor
 * leaves the copied program and both FIFOs in place. command() writes one line to fakegame.in, and
 * readLine() gathers the game's answers from fakegame.out into m_pending until a whole line is
 * there or the time runs out. A second line that arrives with the first stays buffered for the
 * next read, so answers are taken in the order the commands went out.
 */
#include "tests/peers/game/FakeGameControl.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace fs = std::filesystem;

namespace peers {

FakeGameControl::FakeGameControl(const fs::path& folder, const std::string& exeName, const fs::path& program)
    : m_folder(folder), m_exeName(exeName)
{
    fs::create_directories(folder / "Savedata");
    fs::copy_file(program, folder / exeName, fs::copy_options::overwrite_existing);
    for (const char* name : {"fakegame.in", "fakegame.out"}) {
        const fs::path fifo = folder / name;
        // A FIFO or file left by an earlier run would make mkfifo fail, so it is removed first.
        fs::remove(fifo);
        if (::mkfifo(fifo.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make " + fifo.string());
    }
    // Both ends opened read-write: neither open waits for the game.
    m_in = ::open((folder / "fakegame.in").c_str(), O_RDWR | O_CLOEXEC);
    // Non-blocking, so a read after poll returns at once instead of stalling when nothing is left
    // to take.
    m_out = ::open((folder / "fakegame.out").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_in < 0 || m_out < 0)
        throw std::runtime_error("cannot open the fake game's FIFOs");
}

FakeGameControl::~FakeGameControl()
{
    // The game is told to quit. A failed write is ignored, and the descriptor is closed either
    // way.
    if (m_in >= 0) {
        const char quit[] = "quit\n";
        if (::write(m_in, quit, sizeof quit - 1) < 0) {
        }
        ::close(m_in);
    }
    if (m_out >= 0)
        ::close(m_out);
}

std::string FakeGameControl::readLine(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto end = m_pending.find('\n');
        if (end != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return line;
        }
        // When poll times out or fails, the loop comes back here, so only the deadline ends the
        // wait. It then returns the text "timeout", which neither waitReady nor command takes for
        // success.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return "timeout";
        pollfd wait{m_out, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(left)) <= 0)
            continue;
        char chunk[256];
        const ssize_t got = ::read(m_out, chunk, sizeof chunk);
        if (got > 0)
            m_pending.append(chunk, static_cast<std::size_t>(got));
    }
}

bool FakeGameControl::waitReady(int timeoutMs)
{
    return readLine(timeoutMs) == "ready";
}

bool FakeGameControl::command(const std::string& line, int timeoutMs)
{
    const std::string text = line + "\n";
    // A short or failed write gives false without waiting for an answer.
    if (::write(m_in, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return false;
    return readLine(timeoutMs) == "ok";
}

}  // namespace peers
