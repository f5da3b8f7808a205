/*
 * Reads the push library's settings from the platform registry store and prepares the proxy text
 * for logging. ReadRegistryText is the single reader; the other functions apply their own buffer
 * limits, log failures and normalise path separators.
 */
#include "PushConfig.h"

#include <algorithm>

#include "Common/VRXLib/Src/LogStream.h"
#include "platform/Registry.h"

namespace {

constexpr std::size_t kHostSize = 256;
constexpr std::size_t kPortSize = 10;
constexpr std::size_t kInstallPathSize = 256;

}  // namespace

// A bufferSize of 256 accepts at most 255 characters, because the terminating zero must fit: a
// 256-character value returns nullopt. Only the text before the first embedded zero is kept.
std::optional<std::string> ReadRegistryText(std::string_view key, std::string_view name,
                                            std::size_t bufferSize)
{
    const std::optional<platform::RegistryValue> value = platform::Registry::instance().value(key, name);
    if (!value || value->type != platform::RegistryType::String)
        return std::nullopt;
    std::string text = value->data.substr(0, value->data.find('\0'));
    if (bufferSize != 0 && text.size() + 1 > bufferSize)
        return std::nullopt;
    return text;
}

std::optional<PatchServerLocation> ReadPatchServerLocation()
{
    PatchServerLocation location;
    std::optional<std::string> host = ReadRegistryText(kSystemKey, "PatchServerIP", kHostSize);
    if (!host) {
        VRXLOG(<< "Can't read reg 'PatchServerIP'");
        return std::nullopt;
    }
    std::optional<std::string> port = ReadRegistryText(kSystemKey, "PatchServerPort", kPortSize);
    if (!port) {
        VRXLOG(<< "Can't read reg 'PatchServerPort'");
        return std::nullopt;
    }
    location.host = std::move(*host);
    location.port = std::move(*port);
    return location;
}

std::optional<std::string> ReadInstallPath()
{
    // Checking the key first separates a missing key, logged with the store's missing-key code,
    // from a missing or empty value inside it.
    if (!platform::Registry::instance().keyExists(kVexmoorKey)) {
        // The store has no error codes of its own; 2 is what a missing key reports.
        VRXLOG(<< "RegOpenKeyEx failed err = " << 2);
        return std::nullopt;
    }
    std::optional<std::string> path = ReadRegistryText(kVexmoorKey, "InstallPath", kInstallPathSize);
    if (!path || path->empty()) {
        VRXLOG(<< "ERR: can't read reg 'InstallPath'");
        return std::nullopt;
    }
    std::replace(path->begin(), path->end(), '/', '\\');
    return path;
}

std::optional<std::string> ReadProxy()
{
    // A size of 0 means the proxy text has no length limit.
    return ReadRegistryText(kSystemKey, "Proxy", 0);
}

// Example: "u:p@h/x" has no scheme, so start is 0 and the authority is "u:p@h". Its last '@' is at
// 3, so the result is "***@h/x". An '@' after the first '/' is in the path and is left as it is.
std::string MaskProxyCredentials(std::string_view proxy)
{
    const std::size_t scheme = proxy.find("://");
    const std::size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
    // The authority ends at the first '/' after the scheme; credentials end at its last '@'.
    const std::size_t slash = proxy.find('/', start);
    const std::string_view authority =
        proxy.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos)
        return std::string(proxy);
    std::string masked(proxy.substr(0, start));
    masked += "***";
    masked += proxy.substr(start + at);
    return masked;
}
