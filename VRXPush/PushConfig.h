// Where the push library's settings live in the registry store, and reading them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

inline constexpr char kVexmoorKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor";
inline constexpr char kSystemKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\System";
inline constexpr char kPelloranKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\Pelloran";

// The text of a string value that fits in a buffer of bufferSize bytes with its
// terminating zero (0: any length); the text ends at its first zero. nullopt when the key
// or value is missing, the value is no string, or the text does not fit.
std::optional<std::string> ReadRegistryText(std::string_view key, std::string_view name,
                                            std::size_t bufferSize);

// Patch server host and port; nullopt (with the log line of the value that failed) when
// either cannot be read.
struct PatchServerLocation {
    std::string host;
    std::string port;
};
std::optional<PatchServerLocation> ReadPatchServerLocation();

// "InstallPath" with '/' turned into '\'; nullopt (logged) when missing.
std::optional<std::string> ReadInstallPath();

// The proxy text handed to the updater; nullopt when none is set.
std::optional<std::string> ReadProxy();

// The proxy as it may be shown in a log: a user name and password before '@' become
// "***" ("http://***@host:8080").
std::string MaskProxyCredentials(std::string_view proxy);
