#include "PatchChannel.h"

#include "platform/WindowsPath.h"

namespace {
constexpr std::size_t kManifestLineLimit = 255;
}

bool PatchChannel::OpenManifest()
{
    CloseManifest();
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
    manifest->flush();
    manifest->clear();
    manifest->seekg(0, std::ios::beg);
    std::string line;
    while (std::getline(*manifest, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            break;
        if (line.size() > kManifestLineLimit)
            line.resize(kManifestLineLimit);
        lines.push_back(line);
    }
    manifest->clear();
    manifest->seekp(0, std::ios::end);
    return lines;
}
