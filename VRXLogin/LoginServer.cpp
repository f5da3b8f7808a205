#include "VRXLogin/LoginServer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/Registry.h"

namespace {

// Plain storage with nothing to destroy: a high-score worker still running when the
// process exits reads it after the library's other globals are gone.
std::mutex g_addressLock;
char g_host[kLoginServerHostSize] = {};  // guarded by g_addressLock; always terminated
uint16_t g_port = 0;                     // guarded by g_addressLock

void storeHost(const std::string& host)
{
    const size_t length = std::min(host.size(), kLoginServerHostSize - 1);
    std::memcpy(g_host, host.data(), length);
    std::memset(g_host + length, 0, kLoginServerHostSize - length);
}

constexpr size_t kPortTextSize = 16;

std::string slashesToBackslashes(std::string text)
{
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// The decimal number at the start of the text, as the C library reads it; a text that
// is not a number gives 0.
uint16_t portFromText(const std::string& text)
{
    return static_cast<uint16_t>(std::strtoul(text.c_str(), nullptr, 10));
}

}  // namespace

void SetLoginServer(const char* host, uint16_t port)
{
    std::lock_guard guard(g_addressLock);
    storeHost(host ? std::string(host, strnlen(host, kLoginServerHostSize - 1)) : std::string());
    g_port = port;
}

bool GetLoginServer(LoginServerAddress& address)
{
    std::lock_guard guard(g_addressLock);
    if (g_host[0] == '\0') {
        platform::Registry& registry = platform::Registry::instance();
        std::optional<std::string> host = registry.getString(kLoginServerKey, "LoginServerIP");
        if (!host || host->empty()) return false;
        host->resize(strnlen(host->c_str(), std::min(host->size(), kLoginServerHostSize - 1)));
        storeHost(slashesToBackslashes(*host));
        std::optional<std::string> port = registry.getString(kLoginServerKey, "LoginServerPort");
        if (port) {
            port->resize(strnlen(port->c_str(), std::min(port->size(), kPortTextSize - 1)));
            g_port = portFromText(slashesToBackslashes(*port));
        } else {
            g_port = kDefaultLoginServerPort;
        }
    }
    address.host = g_host;
    address.port = g_port;
    return true;
}

void ForgetLoginServer()
{
    std::lock_guard guard(g_addressLock);
    storeHost({});
    g_port = 0;
}
