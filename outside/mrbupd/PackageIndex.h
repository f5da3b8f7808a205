// The package index a patch server publishes beside a package's files: "index.txt"
// ("MRBINDEX 1", "version <text>", then per file "<SHA-256 hex> <size> <path>", lines
// ending in "\n") and "index.sig", the hex ed25519 signature of index.txt's bytes.
// Everything in it comes from the server: names are checked as the install checks them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mrb {

using Sha256 = std::array<uint8_t, 32>;

struct IndexEntry {
    Sha256 sha256{};
    uint64_t size = 0;
    std::string path;                     // as listed, "/"-separated
    std::vector<std::string> components;  // the path taken apart
};

struct PackageIndex {
    std::string version;
    std::vector<IndexEntry> entries;
};

// The updater receives each file, and writes its own state, under the final name plus
// this suffix; no listed name ends in it (ignoring case), so no temporary is ever a
// listed file or folder.
inline constexpr char kTemporarySuffix[] = ".mrbpart";

// Largest index and signature the updater reads.
inline constexpr std::size_t kIndexLimit = 16u << 20;
inline constexpr std::size_t kSignatureLimit = 1024;

// The index, or nullopt with the reason in *why. Refused: a wrong header or version line,
// a malformed entry, a size above 2^48, a path that could lead outside the stage (see
// platform::SplitConfinedName), one of the stage's own top-level names, a name of
// the updater's temporaries (a component ending in kTemporarySuffix), a path listed
// twice (ignoring case) or one that is both a file and another's folder.
std::optional<PackageIndex> ParsePackageIndex(std::string_view text, std::string* why = nullptr);

// True when `signatureHex` (128 hex digits, optionally followed by white space) is a
// valid ed25519 signature of `index` under the 32-byte key given as 64 hex digits.
bool VerifyIndexSignature(std::string_view index, std::string_view signatureHex,
                          std::string_view publicKeyHex);

// Hex digits to bytes; nullopt unless the text is exactly 2 * size hex digits.
std::optional<std::vector<uint8_t>> DecodeHex(std::string_view text, std::size_t size);
std::string EncodeHex(const uint8_t* bytes, std::size_t size);

}  // namespace mrb
