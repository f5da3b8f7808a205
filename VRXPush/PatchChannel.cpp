/*
 * Keeps a channel's manifest as a binary read-write file stream that is emptied on open, appended
 * to one line at a time, and read back whole. Appends and reads do nothing while no stream is
 * open.
 */
#include "PatchChannel.h"

#include "UpdaterText.h"
#include "platform/WindowsPath.h"

bool PatchChannel::OpenManifest()
{
    CloseManifest();
    // Opening with trunc empties any manifest left on disk. CloseManifest has already run, so a
    // failed open leaves the channel with no stream.
    auto stream = std::make_unique<std::fstream>(
        platform::mapPath(ManifestPath()),
        std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
    if (!stream->is_open())
        return false;
    manifest = std::move(stream);
    return true;
}

void PatchChannel::CloseManifest()
{
    manifest.reset();
}

void PatchChannel::AppendManifestLine(const std::string& line)
{
    if (!manifest)
        return;
    // An earlier read that ran to end of file leaves the stream's fail bits set, and the seek and
    // the write would then fail without this clear.
    manifest->clear();
    manifest->seekp(0, std::ios::end);
    *manifest << line << "\n";
    manifest->flush();
}

std::vector<std::string> PatchChannel::ReadManifestFromStart()
{
    std::vector<std::string> lines;
    if (!manifest)
        return lines;
    // Flushing first makes sure lines appended through the put side are in the file before it is
    // read. Afterwards the put position goes back to the end, ready for the next append.
    manifest->flush();
    manifest->clear();
    manifest->seekg(0, std::ios::beg);
    lines = ReadManifestLines(*manifest);
    manifest->clear();
    manifest->seekp(0, std::ios::end);
    return lines;
}
