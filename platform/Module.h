// Module (executable or shared library) names and their file-version texts.
// Our programs and libraries carry their version text in an ELF note section written
// by PLATFORM_FILE_VERSION; fileVersion() reads it back from any file on disk.
#pragma once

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
// Empty when no such module is loaded in the process.
std::filesystem::path loadedModulePath(std::string_view name);

// The "FileVersion" text embedded in a file (program or library). nullopt when the file
// cannot be read or carries no version text.
std::optional<std::string> fileVersion(const std::filesystem::path& file);

}  // namespace platform

// Place once in one source file of a program or library:
//   PLATFORM_FILE_VERSION("3.16.0.0")
// The text lands in the section ".note.fileversion" and survives linking (used, retained).
#define PLATFORM_FILE_VERSION(text)                                                         \
    extern "C" __attribute__((used, retain, section(".note.fileversion"), visibility("hidden"))) \
    const char platform_file_version_text[] = "FileVersion=" text;
