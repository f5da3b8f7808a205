// vrxlogin-check: loads the login library as a game does, checks its version, logs a
// user in and asks for the game's version.
//
//   vrxlogin-check [--server HOST PORT] [--library PATH] USER PASSWORD GAME
//
// Without --server the library reads the login server from the registry store (or uses
// its default port). Try it with the demo server:
//   build/default/tests/peers/login-demo-server --port 8225 &
//   build/default/examples/vrxlogin-check --server 127.0.0.1 8225 demo secret Apexline
// The library prints the customer record it gets back; its log is VRXLogin_Log.txt in
// the current folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/LibraryLoader.h"

namespace {

// The parts of the exported interface this program calls (see VRXLogin/VRXLoginExports.h).
using CancelCallback = int (*)(void*);
using CheckVersion = int32_t(const char*);
using SetLoginServer = void(const char*, uint16_t);
using UserLogin = int32_t(const char*, const char*, const char*, void*, CancelCallback, void*);
using GetGameVersion = int32_t(const char*, char*, CancelCallback, void*);

constexpr size_t kCustomerRecordSize = 1000;

template <typename Signature>
Signature* bind(platform::ModuleHandle library, const char* name)
{
    auto* function = reinterpret_cast<Signature*>(platform::GetProcAddress(library, name));
    if (!function) std::fprintf(stderr, "the library lacks %s\n", name);
    return function;
}

int usage(const char* program)
{
    std::fprintf(stderr, "usage: %s [--server HOST PORT] [--library PATH] USER PASSWORD GAME\n", program);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* host = nullptr;
    uint16_t port = 0;
    std::string libraryPath = VRXLOGIN_LIBRARY_PATH;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--server") == 0 && i + 2 < argc) {
            host = argv[++i];
            port = static_cast<uint16_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--library") == 0 && i + 1 < argc) {
            libraryPath = argv[++i];
        } else {
            return usage(argv[0]);
        }
    }
    if (argc - i != 3) return usage(argv[0]);
    const char* user = argv[i];
    const char* password = argv[i + 1];
    const char* game = argv[i + 2];

    platform::ModuleHandle library = platform::LoadLibrary(libraryPath);
    if (!library) {
        std::fprintf(stderr, "cannot load %s\n", libraryPath.c_str());
        return 1;
    }
    auto* check = bind<CheckVersion>(library, "VRXLOGINCLIENTDLL_CheckVersionString");
    auto* setServer = bind<SetLoginServer>(library, "VRXSetLoginServer");
    auto* login = bind<UserLogin>(library, "VRXUserLogin");
    auto* version = bind<GetGameVersion>(library, "VRXGetGameVersion");
    int exitCode = 1;
    if (check && setServer && login && version) {
        std::printf("version check 2.0.0.4: %d\n", check("2.0.0.4"));
        if (host) setServer(host, port);
        unsigned char record[kCustomerRecordSize] = {};
        const int32_t result = login(user, password, game, record, nullptr, nullptr);
        std::printf("VRXUserLogin: %d\n", result);
        char text[32] = {};
        std::printf("VRXGetGameVersion: %d \"%s\"\n", version(game, text, nullptr, nullptr), text);
        std::memset(record, 0, sizeof record);
        exitCode = result == 0 ? 0 : 1;
    }
    platform::FreeLibrary(library);
    return exitCode;
}
