// The game as the lobby client starts it, for tests: it appends to "launched.txt" in its
// own folder what it was started with (its process id, working folder, each argument, each
// open descriptor), then ends, or, while a file "hold" lies in its folder, waits until a file
// "release" appears there, or "release.<its process id>" for this game alone (at most a
// minute, so a failed test leaves nothing behind).
#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    std::vector<int> open;
    if (DIR* listing = ::opendir("/proc/self/fd")) {
        while (dirent* item = ::readdir(listing)) {
            if (item->d_name[0] == '.')
                continue;
            const int fd = std::atoi(item->d_name);
            if (fd != ::dirfd(listing))
                open.push_back(fd);
        }
        ::closedir(listing);
    }
    std::error_code ec;
    const fs::path folder = fs::read_symlink("/proc/self/exe", ec).parent_path();
    char here[PATH_MAX] = {};
    if (!::getcwd(here, sizeof here))
        here[0] = '\0';
    {
        std::ofstream report(folder / "launched.txt", std::ios::app);
        report << "pid=" << ::getpid() << '\n';
        report << "cwd=" << here << '\n';
        for (int i = 0; i < argc; ++i)
            report << "arg" << i << '=' << argv[i] << '\n';
        for (int fd : open)
            report << "fd=" << fd << '\n';
        report << "end\n";
    }
    if (fs::exists(folder / "hold", ec)) {
        const fs::path mine = folder / ("release." + std::to_string(::getpid()));
        for (int tick = 0; tick < 6000 && !fs::exists(folder / "release", ec) && !fs::exists(mine, ec); ++tick)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}
