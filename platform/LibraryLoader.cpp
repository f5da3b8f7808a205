#include "platform/LibraryLoader.h"

#include <dlfcn.h>
#include <pthread.h>
#include <link.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Module.h"
#include "platform/WindowsPath.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The Windows name split into its folder part (with the trailing separator, empty for a
// bare name) and its file name.
struct SplitName {
    std::string folder;
    std::string file;
};

SplitName splitName(std::string_view name) {
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string_view::npos)
        return {std::string(name.substr(0, slash + 1)), std::string(name.substr(slash + 1))};
    // "C:VRXDLL" names a file on drive C, not a bare name.
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return {std::string(name.substr(0, 2)), std::string(name.substr(2))};
    return {{}, std::string(name)};
}

// The file names to try for one requested file name, in order.
std::vector<std::string> fileCandidates(const std::string& file) {
    std::vector<std::string> names;
    if (file.empty()) return names;
    if (file.back() == '.') {
        // A trailing dot asks for the name without any extension.
        names.push_back(file.substr(0, file.size() - 1));
        names.push_back("lib" + names.front());
        return names;
    }
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos) {
        names.push_back(file + ".so");
        names.push_back("lib" + file + ".so");
        return names;
    }
    names.push_back(file);
    const std::string_view extension = std::string_view(file).substr(dot);
    if (equalsIgnoringCase(extension, ".dll")) {
        const std::string stem = file.substr(0, dot);
        names.push_back(stem + ".so");
        names.push_back("lib" + stem + ".so");
    } else if (equalsIgnoringCase(extension, ".so") && file.compare(0, 3, "lib") != 0) {
        names.push_back("lib" + file);
    }
    return names;
}

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

ModuleHandle openFile(const fs::path& path) {
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// Tries each candidate in the given Windows folder (mapped case-insensitively).
ModuleHandle openInFolder(const std::string& windowsFolder, const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        const fs::path path = mapPath(windowsFolder + file);
        if (isRegularFile(path)) {
            if (ModuleHandle module = openFile(path)) return module;
        }
    }
    return nullptr;
}

ModuleHandle load(std::string_view name, const void* moduleAddress) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return nullptr;
    const SplitName split = splitName(name);
    const std::vector<std::string> files = fileCandidates(split.file);
    if (files.empty()) return nullptr;

    if (!split.folder.empty()) return openInFolder(split.folder, files);

    if (moduleAddress) {
        const fs::path module = modulePathOf(moduleAddress);
        if (!module.empty() && module.has_parent_path()) {
            std::string folder = module.parent_path().string();
            folder += '/';
            if (ModuleHandle found = openInFolder(folder, files)) return found;
        }
    }
    // The system's own search: a name without "/" makes dlopen walk its search path.
    for (const std::string& file : files) {
        if (ModuleHandle module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    }
    return nullptr;
}

}  // namespace

__attribute__((noinline)) ModuleHandle LoadLibrary(std::string_view name) {
    const void* caller = __builtin_extract_return_addr(__builtin_return_address(0));
    try {
        return load(name, caller);
    } catch (...) {
        return nullptr;  // a path that cannot be mapped is a load failure, nothing more
    }
}

ModuleHandle LoadLibraryBeside(std::string_view name, const void* moduleAddress) {
    try {
        return load(name, moduleAddress);
    } catch (...) {
        return nullptr;
    }
}

FarProc GetProcAddress(ModuleHandle module, std::string_view name) {
    // dlsym with a null handle would search the whole process: never let that happen.
    if (!module || name.empty() || name.find('\0') != std::string_view::npos) return nullptr;
    std::string symbol(name);
    std::replace(symbol.begin(), symbol.end(), '@', '_');

    dlerror();
    void* address = dlsym(module, symbol.c_str());
    if (!address) return nullptr;

    // dlsym also searches the module's dependencies; Windows looks in the module only.
    link_map* wanted = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &wanted) != 0 || !wanted) return nullptr;
    Dl_info info{};
    link_map* owner = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0 ||
        owner != wanted)
        return nullptr;
    return reinterpret_cast<FarProc>(address);
}

bool FreeLibrary(ModuleHandle module) {
    if (!module) return false;
    return dlclose(module) == 0;
}

bool PinLibraryOf(const void* address) {
    Dl_info info{};
    link_map* owner = nullptr;
    if (!address || dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0 ||
        !owner || !owner->l_name || owner->l_name[0] == '\0')
        return false;  // the main program's map has no name
    // Opening an already loaded library with RTLD_NODELETE marks it for good; the extra
    // reference that the open takes is dropped again at once.
    void* handle = dlopen(owner->l_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

ModuleHandle HoldLibraryOf(const void* address) {
    Dl_info info{};
    link_map* owner = nullptr;
    if (!address || dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0 ||
        !owner || !owner->l_name || owner->l_name[0] == '\0')
        return nullptr;
    return dlopen(owner->l_name, RTLD_NOW | RTLD_NOLOAD);
}

namespace {

// The thread-specific value whose destructor is dlclose itself: the C library calls it as
// the thread ends, from its own code, once the thread's start function has returned. A
// destructor of ours would lie in the library being unmapped and be returned to. (dlclose
// returns an int; the caller ignores it, which the x86-64 calling convention allows.)
struct ReleaseAtExitKey {
    pthread_key_t key{};
    bool made = false;
    ReleaseAtExitKey() {
        made = pthread_key_create(&key, reinterpret_cast<void (*)(void*)>(reinterpret_cast<void (*)()>(&dlclose))) == 0;
    }
    // Only the library's last reference unloads it, so no thread holds a value then but
    // the one whose value is being released.
    ~ReleaseAtExitKey() {
        if (made) pthread_key_delete(key);
    }
};

ReleaseAtExitKey& releaseAtExitKey() {
    static ReleaseAtExitKey key;
    return key;
}

}  // namespace

bool ReleaseLibraryAtThreadExit(ModuleHandle module) {
    if (!module) return false;
    ReleaseAtExitKey& release = releaseAtExitKey();
    return release.made && pthread_getspecific(release.key) == nullptr && pthread_setspecific(release.key, module) == 0;
}

}  // namespace platform
