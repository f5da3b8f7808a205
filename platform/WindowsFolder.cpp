/*
 * Reads the Windows folder from the registry store, trying the NT key before the older one, and
 * gives callers either the raw root with its source or a folder with a trailing separator ready
 * for appending file names.
 */
#include "platform/WindowsFolder.h"

#include "platform/Registry.h"

namespace platform {

std::optional<SystemRoot> findSystemRoot(const Registry& registry)
{
    // An empty value counts as missing, so an empty NT entry still lets the older key answer.
    for (const char* key : {kWindowsNtKey, kWindowsKey}) {
        std::optional<std::string> root = registry.getString(key, kSystemRootValue);
        if (root && !root->empty())
            return SystemRoot{std::move(*root), key == kWindowsNtKey};
    }
    return std::nullopt;
}

std::string windowsFolder(const Registry& registry)
{
    std::optional<SystemRoot> root = findSystemRoot(registry);
    if (!root)
        return {};
    std::string folder = std::move(root->folder);
    // folder cannot be empty here because findSystemRoot skips empty values, so back() is valid; a
    // trailing '/' is accepted as well as '\'.
    if (folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    return folder;
}

}  // namespace platform
