#include "VRXLogin/LoginServer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/Registry.h"

namespace {

std::mutex g_addressLock;
LoginServerAddress g_address;  // guarded by g_addressLock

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
    g_address.host = host ? std::string(host, strnlen(host, kLoginServerHostSize - 1)) : std::string();
    g_address.port = port;
}

bool GetLoginServer(LoginServerAddress& address)
{
    std::lock_guard guard(g_addressLock);
    if (g_address.host.empty()) {
        platform::Registry& registry = platform::Registry::instance();
        std::optional<std::string> host = registry.getString(kLoginServerKey, "LoginServerIP");
        if (!host || host->empty()) return false;
        host->resize(strnlen(host->c_str(), std::min(host->size(), kLoginServerHostSize - 1)));
        g_address.host = slashesToBackslashes(*host);
        std::optional<std::string> port = registry.getString(kLoginServerKey, "LoginServerPort");
        if (port) {
            port->resize(strnlen(port->c_str(), std::min(port->size(), kPortTextSize - 1)));
            g_address.port = portFromText(slashesToBackslashes(*port));
        } else {
            g_address.port = kDefaultLoginServerPort;
        }
    }
    address = g_address;
    return true;
}

void ForgetLoginServer()
{
    std::lock_guard guard(g_addressLock);
    g_address = {};
}
