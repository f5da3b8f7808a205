// Module (executable or shared library) names and their file-version texts.
// Our programs and libraries carry their version text in an ELF note written by
// PLATFORM_FILE_VERSION; fileVersion() reads it back from any file on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Full path of the running program's executable.
std::filesystem::path programPath();

// Full path of the loaded module that contains the given address (e.g. a function of
// the library asking), empty when none.
std::filesystem::path modulePathOf(const void* address);

// Full path of a loaded module found by name: the file name compares case-insensitively,
// with or without a "lib" prefix and a ".so" or ".dll" suffix ("VRXDll", "libVRXDll.so").
// A path before the name (either separator) is ignored. Empty when no such module is
// loaded in the process.
std::filesystem::path loadedModulePath(std::string_view name);

// The "FileVersion" text embedded in a file (program or library). nullopt when the file
// cannot be read, is no ELF file, or carries no (or an empty) version text.
std::optional<std::string> fileVersion(const std::filesystem::path& file);
// The same reader over a file's bytes already in memory.
std::optional<std::string> fileVersionOfBytes(std::string_view bytes);

// Layout of the ELF note that PLATFORM_FILE_VERSION emits: owner "FileVersion", type 1,
// the text with its terminating zero as descriptor, padded to 4 bytes as notes are.
inline constexpr uint32_t kFileVersionNoteType = 1;
template <std::size_t N>
struct FileVersionNote {
    uint32_t nameSize;
    uint32_t descSize;
    uint32_t type;
    char name[12];
    char desc[(N + 3) & ~std::size_t{3}];
};
static_assert(offsetof(FileVersionNote<1>, name) == 12 && sizeof(FileVersionNote<9>) == 36);

}  // namespace platform

// Place once in one source file of a program or library (not in a static library, whose
// object would not be linked in unless something else of it is used):
//   PLATFORM_FILE_VERSION("3.16.0.0")
// The note lands in the section ".note.fileversion" and survives linking, also with
// --gc-sections (used, retain).
#define PLATFORM_FILE_VERSION(text)                                                          \
    extern "C" __attribute__((used, retain, aligned(4), section(".note.fileversion"),       \
                              visibility("hidden")))                                         \
    const ::platform::FileVersionNote<sizeof(text)> platform_file_version_text = {           \
        12, sizeof(text), ::platform::kFileVersionNoteType, "FileVersion", text};
