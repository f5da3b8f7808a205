// Watches a folder and, optionally, all of its subfolders, and reports any change of
// their entries (a file written, added, removed or renamed). Subfolders created later
// are watched as they appear.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <filesystem>
#include <string>

namespace platform {

class TFolderMonitor : public QObject {
    Q_OBJECT
public:
    explicit TFolderMonitor(QObject* parent = nullptr);

    // The folder as a Windows or Linux path.
    void setFolder(const std::string& folder);
    std::string folder() const { return m_folder; }
    void setWatchSubfolders(bool on) { m_subfolders = on; }
    bool active() const { return m_active; }
    // Switching on watches the folder when it exists; a missing folder watches nothing.
    void setActive(bool on);

signals:
    // The path of the file or folder that changed.
    void change(const QString& path);

private:
    void rewatch();
    QFileSystemWatcher m_watcher;
    std::string m_folder;
    bool m_subfolders = true;
    bool m_active = false;
};

}  // namespace platform
