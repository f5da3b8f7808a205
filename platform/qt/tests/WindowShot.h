// For window tests: a picture saved in a folder of the test run's own, with a copy beside
// the test program for people to look at. The copy is renamed into place whole, so runs
// of the same test program side by side (stress rounds, two builds' runs) never read
// each other's half-written picture; checks read the run's own file back.
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <system_error>

namespace windowtest {

// The run's own folder of pictures, removed when the program ends.
inline QString shotFolder()
{
    static const QTemporaryDir folder;
    return folder.isValid() ? folder.path() : QString();
}

// Where the run's own picture named `name` lies.
inline QString ownShot(const QString& name)
{
    return shotFolder() + QLatin1Char('/') + name;
}

// Saves the picture as `name` (a PNG) in the run's own folder and beside the test
// program. The run's own file, empty when it could not be saved there.
inline QString saveShot(const QImage& shot, const QString& name)
{
    if (shotFolder().isEmpty())
        return {};
    const QString own = ownShot(name);
    if (!shot.save(own, "PNG"))
        return {};
    const std::string shown = (QCoreApplication::applicationDirPath() + QLatin1Char('/') + name).toStdString();
    const std::string part = shown + ".part" + std::to_string(QCoreApplication::applicationPid());
    std::error_code ec;
    std::filesystem::copy_file(own.toStdString(), part, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec)
        std::filesystem::rename(part, shown, ec);
    if (ec)
        std::filesystem::remove(part, ec);
    return own;
}

inline QString saveShot(const QPixmap& shot, const QString& name)
{
    return saveShot(shot.toImage(), name);
}

}  // namespace windowtest
