/*
 * Keeps a QFileSystemWatcher on a folder and, while subfolder watching is on, on every folder
 * below it, relaying each change as one change signal. setFolder and setActive both lead to
 * rewatch, which drops every watched folder and adds the current tree again. A folder change
 * rewatches before it is reported, so new subfolders join the watch.
 */
#include "platform/qt/FolderMonitor.h"

#include "platform/WindowsPath.h"

#include <QStringList>
#include <system_error>

namespace platform {

TFolderMonitor::TFolderMonitor(QObject* parent) : QObject(parent)
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
        if (m_subfolders)
            rewatch();  // a new subfolder joins the watch
        emit change(path);
    });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) { emit change(path); });
}

void TFolderMonitor::setFolder(const std::string& folder)
{
    m_folder = folder;
    // While inactive only the path is kept; setActive(true) watches it later.
    if (m_active)
        rewatch();
}

void TFolderMonitor::setActive(bool on)
{
    m_active = on;
    rewatch();
}

void TFolderMonitor::rewatch()
{
    // Each rewatch starts from nothing, so a deactivation or a vanished folder leaves no folder
    // watched.
    const QStringList old = m_watcher.directories();
    if (!old.isEmpty())
        m_watcher.removePaths(old);
    if (!m_active || m_folder.empty())
        return;
    const std::filesystem::path root = mapPath(m_folder);
    // Errors come back through the error_code instead of being thrown; a missing or unreadable
    // root watches nothing.
    std::error_code error;
    if (!std::filesystem::is_directory(root, error))
        return;
    QStringList folders{QString::fromStdString(root.string())};
    if (m_subfolders) {
        // The walk stops at its first error, keeping the folders found so far; folders without
        // permission are skipped.
        for (std::filesystem::recursive_directory_iterator it(
                 root, std::filesystem::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error)) {
            if (it->is_directory(error))
                folders << QString::fromStdString(it->path().string());
        }
    }
    m_watcher.addPaths(folders);
}

}  // namespace platform
