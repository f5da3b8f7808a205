// The exports of "UnRAR.so" (the version script UnRAR.map keeps every other name
// local). No exception leaves an export.
#include "outside/UnRAR/RarArchive.h"
#include "outside/UnRAR/UnRAR.h"

#include <new>


using unrar::RarArchive;

extern "C" {

// Comment fields are zeroed before anything else because comments are never read. The returned
// handle is the raw RarArchive pointer, released from its unique_ptr, and the caller owns it until
// RARCloseArchive.
RARHandle RAROpenArchive(RAROpenArchiveData* data)
{
    if (!data) return nullptr;
    data->CmtSize = 0;
    data->CmtState = 0;
    if (!data->ArcName) {
        data->OpenResult = ERAR_EOPEN;
        return nullptr;
    }
    try {
        unsigned result = ERAR_UNKNOWN;
        auto archive = RarArchive::open(data->ArcName, data->OpenMode, result);
        data->OpenResult = result;
        return archive.release();
    } catch (const std::bad_alloc&) {
        data->OpenResult = ERAR_NO_MEMORY;
    } catch (...) {
        data->OpenResult = ERAR_UNKNOWN;
    }
    return nullptr;
}

int RARCloseArchive(RARHandle handle)
{
    if (!handle) return ERAR_ECLOSE;
    // Deleting frees the libarchive reader through the destructor; only a null handle gives
    // ERAR_ECLOSE.
    delete static_cast<RarArchive*>(handle);
    return ERAR_SUCCESS;
}

int RARReadHeader(RARHandle handle, RARHeaderData* header)
{
    if (!handle || !header) return ERAR_UNKNOWN;
    try {
        return static_cast<RarArchive*>(handle)->readHeader(*header);
    } catch (const std::bad_alloc&) {
        return ERAR_NO_MEMORY;
    } catch (...) {
        return ERAR_UNKNOWN;
    }
}

// Only destName reaches extraction.
int RARProcessFile(RARHandle handle, int operation, char* /*destPath*/, char* destName)
{
    if (!handle) return ERAR_UNKNOWN;
    try {
        return static_cast<RarArchive*>(handle)->processFile(operation, destName);
    } catch (const std::bad_alloc&) {
        return ERAR_NO_MEMORY;
    } catch (...) {
        return ERAR_UNKNOWN;
    }
}

void RARSetPassword(RARHandle handle, char* password)
{
    if (!handle) return;
    try {
        // A null password becomes an empty one, which processFile treats as no password. Any
        // exception is swallowed because this export has no result to report it in.
        static_cast<RarArchive*>(handle)->setPassword(password ? password : "");
    } catch (...) {
    }
}

}  // extern "C"
