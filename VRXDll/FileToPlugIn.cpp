// Sends a file to the server's plug-in in three kinds of command: FILE_START with the
// name and size, FILE_DATA per chunk of up to 1000 bytes, FILE_COMPLETED.
#include <cstdio>
#include <cstring>
#include <memory>

#include "Common/VRXLib/Src/VRXStatus.h"
#include "Operations.h"
#include "Runtime.h"
#include "VRXDllExports.h"
#include "VRXOpcodes.h"
#include "platform/WindowsPath.h"

namespace {

struct FileClose {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

int32_t SendFile(int32_t serverId, const char* fileName)
{
    FileStartRecord start{};
    // The name travels in a field of 256 bytes, its zero included.
    const size_t nameLength = strnlen(fileName, sizeof start.fileName);
    if (nameLength == 0 || nameLength >= sizeof start.fileName)
        return VRX_PARAMETER_2_INVALID;
    {
        const auto runtime = Runtime::Current();
        if (!runtime || !runtime->Registry().FindServer(serverId))
            return VRX_NOT_CONNECTED;
    }
    std::memcpy(start.fileName, fileName, nameLength);

    File file(std::fopen(platform::mapPath(fileName).c_str(), "r"));
    if (!file)
        return VRX_ERR;
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return VRX_ERR;
    const long size = std::ftell(file.get());
    if (size < 0 || static_cast<unsigned long>(size) > UINT32_MAX || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return VRX_ERR;
    start.fileSize = static_cast<uint32_t>(size);

    int32_t sent = SendCommand(serverId, 0, VRX_FILE_START, &start, sizeof start);
    if (sent != VRX_OK)
        return sent;
    uint32_t left = start.fileSize;
    for (uint32_t chunk = 0; left > 0; ++chunk) {
        FileDataRecord data{};
        data.chunkNumber = chunk;
        const size_t want = left < sizeof data.data ? left : sizeof data.data;
        const size_t got = std::fread(data.data, 1, want, file.get());
        // A file that cannot be read, or ends early, was not sent whole: no
        // FILE_COMPLETED says otherwise.
        if (got != want)
            return VRX_ERR;
        data.byteCount = static_cast<uint32_t>(got);
        sent = SendCommand(serverId, 0, VRX_FILE_DATA, &data, sizeof data);
        if (sent != VRX_OK)
            return sent;
        left -= static_cast<uint32_t>(got);
    }
    file.reset();
    return SendCommand(serverId, 0, VRX_FILE_COMPLETED, &start, sizeof start);
}

}  // namespace

extern "C" int32_t VRXSendFileToPlugIn(int32_t serverId, const char* fileName)
{
    try {
        if (!fileName)
            return VRX_PARAMETER_2_INVALID;
        return SendFile(serverId, fileName);
    } catch (...) {
        return VRX_ERR;
    }
}
