// Textures: records over managed Direct3D textures, uploads from the host's packed
// pixels, bindings per stage and the palette numbers of palettised textures.
#include <cstdlib>
#include <cstring>
#include <new>

#include "Common/VRXLib/Src/ExportGuard.h"
#include "dx8/DeviceWork.h"
#include "dx8/Driver.h"
#include "dx8/PalettePool.h"
#include "dx8/TextureRecord.h"
#include "platform/d3d8/D3DX8.h"

namespace quarve {
namespace {

using namespace d3d8;

constexpr int kPalettised = 4;

struct FormatOfId {
    Format format;
    int bytesPerPixel;
};

// For the two block formats the second value is bytes per 4x4 block (8 for DXT1, 16 for DXT3), not
// per pixel; packedLayout depends on that.
FormatOfId formatOfId(int id) {
    switch (id) {
    case 2: return {FmtP8, 1};
    case 3: return {FmtA1R5G5B5, 2};
    case 4: return {FmtR5G6B5, 2};
    case 5: return {FmtR8G8B8, 3};
    case 6: return {FmtA8R8G8B8, 4};
    case 7: return {FmtA4R4G4B4, 2};
    case 12: return {FmtDxt1, 8};
    case 13: return {FmtDxt3, 16};
    case 16: return {FmtV8U8, 2};
    case 17: return {FmtX8L8V8U8, 4};
    case 18: return {FmtL6V5U5, 2};
    default: return {FmtUnknown, 0};
    }
}

// A function-local static, so the pool is built on first use and shared by every record.
PalettePool& palettes() {
    static PalettePool pool;
    return pool;
}

using HostAlloc = void* (*)(std::size_t);
using HostFree = void (*)(void*);

// Builds the record with placement new in raw memory and stores the matching free function in it,
// so deleteRecord needs no knowledge of which allocator was used. Returns null when the allocation
// fails.
TextureRecord* newRecord(const Driver& d) {
    void* memory;
    HostFree release;
    // The host's allocator only as a pair, so a record always goes back where it came from.
    if (d.allocCallback && d.freeCallback) {
        memory = reinterpret_cast<HostAlloc>(d.allocCallback)(sizeof(TextureRecord));
        release = reinterpret_cast<HostFree>(d.freeCallback);
    } else {
        memory = std::malloc(sizeof(TextureRecord));
        release = std::free;
    }
    if (!memory) return nullptr;
    auto* record = new (memory) TextureRecord;
    record->release = release;
    return record;
}

void deleteRecord(TextureRecord* record) {
    // The free function is read before the destructor runs, because the record's own memory is
    // released afterwards.
    HostFree release = record->release;
    record->~TextureRecord();
    release(record);
}

// A stage outside 0..7 is ignored. Without a device the binding is still forgotten.
void unbindStage(Driver& d, int stage) {
    if (stage < 0 || stage >= kStageCount) return;
    if (d.device) d.device->SetTexture(static_cast<uint32_t>(stage), nullptr);
    d.bound[stage] = nullptr;
}

void selectPalette(Driver& d, uint32_t number) {
    // currentPalette changes only when the device accepts the palette, so rebindTextures restores
    // the last palette that was actually set.
    if (d.device && !failed(d.device->SetCurrentTexturePalette(number))) d.currentPalette = number;
}

// Unbinds the record's texture wherever it is bound and forgets a TEXTURE state naming it.
void unbindRecord(Driver& d, TextureRecord* record) {
    for (int stage = 0; stage < kStageCount; ++stage)
        if (d.bound[stage] && d.bound[stage] == record->texture) unbindStage(d, stage);
    // State 1 at stage 0 holds the handle last given to QUARVE_settexture, and a handle is the
    // record's address.
    if (d.cache.get(1, 0).value_or(0) == reinterpret_cast<intptr_t>(record)) d.cache.set(1, 0, 0);
}

void destroyRecord(TextureRecord* record) {
    if (record->texture) record->texture->Release();
    // The palette number goes back to the pool so a later palettised texture can take it.
    if (record->palette != kNoPalette) palettes().release(record->palette);
    deleteRecord(record);
}

// Host palette entries (blue, green, red, alpha) into the record's palette number.
bool loadPalette(Driver& d, const TextureRecord& record, const void* palette) {
    // Returns true with nothing loaded when the record is not palettised or format 2 (P8) is not
    // supported.
    if (!(record.flags & kPalettised) || !d.formatTable[2]) return true;
    // The record is palettised but got no number at allocation, because the pool was empty.
    if (record.palette == kNoPalette) return false;
    const auto* host = static_cast<const uint8_t*>(palette);
    PaletteEntry entries[256];
    // Reads 256 four-byte host entries (1024 bytes) and reorders each one, placing the byte at
    // offset 2 first and the alpha byte at offset 3 last.
    for (int i = 0; i < 256; ++i) entries[i] = {host[4 * i + 2], host[4 * i + 1], host[4 * i], host[4 * i + 3]};
    if (failed(d.device->SetPaletteEntries(record.palette, entries))) return false;
    if (failed(d.device->SetCurrentTexturePalette(record.palette))) return false;
    // The current palette is recorded only after both device calls succeed.
    d.currentPalette = record.palette;
    return true;
}

const uint8_t* skipBlockHeader(const TextureRecord& record, const void* pixels) {
    const auto* p = static_cast<const uint8_t*>(pixels);
    // Only block formats are checked. When the first two bytes match one of these two marker
    // pairs, an 8-byte header is skipped, and any other data is used from its first byte.
    if ((record.format == FmtDxt1 || record.format == FmtDxt3) && (p[0] == 0x18 || p[0] == 0x1A) && p[1] == 0xFB)
        return p + 8;
    return p;
}

// Bytes of one packed row of a level and the number of such rows.
void packedLayout(const TextureRecord& record, int width, int height, uint32_t& rowBytes, uint32_t& rows) {
    if (record.format == FmtDxt1 || record.format == FmtDxt3) {
        // Block formats count rows of 4x4 blocks. Example: DXT1 at 10x10 gives 3 blocks of 8 bytes
        // = 24 row bytes and 3 rows.
        rowBytes = static_cast<uint32_t>((width + 3) / 4 * record.bytesPerPixel);
        rows = static_cast<uint32_t>((height + 3) / 4);
    } else {
        // Example: a 64-pixel-wide A8R8G8B8 level has rows of 256 bytes.
        rowBytes = static_cast<uint32_t>(width * record.bytesPerPixel);
        rows = static_cast<uint32_t>(height);
    }
}

// Never zero. Example: 256 at level 3 gives 32, and 4 at level 5 gives 1.
int levelSize(int size, int level) { return std::max(1, size >> level); }

}  // namespace

// A handle is used only if it matches the address of a live record in the list, so a stale or
// unknown value gives null and is never dereferenced.
TextureRecord* findTexture(intptr_t handle) {
    if (handle == 0) return nullptr;
    for (TextureRecord* r = driver().textures; r; r = r->next)
        if (reinterpret_cast<intptr_t>(r) == handle) return r;
    return nullptr;
}

void freeAllTextures() {
    Driver& d = driver();
    // Every stage is unbound first so the device keeps no texture that is about to be released.
    // next is read before destroyRecord frees r.
    for (int stage = 0; stage < kStageCount; ++stage) unbindStage(d, stage);
    for (TextureRecord* r = d.textures; r;) {
        TextureRecord* next = r->next;
        destroyRecord(r);
        r = next;
    }
    d.textures = nullptr;
    // Clearing the flag lets QUARVE_talloc try the device again.
    d.outOfVideoMemory = false;
    d.cache.set(1, 0, 0);
}

void rebindTextures() {
    Driver& d = driver();
    if (!d.device) return;
    for (int stage = 0; stage < kStageCount; ++stage)
        if (d.bound[stage]) d.device->SetTexture(static_cast<uint32_t>(stage), d.bound[stage]);
    d.device->SetCurrentTexturePalette(d.currentPalette);
}

}  // namespace quarve

using namespace quarve;

extern "C" {

TextureHandle QUARVE_talloc(int width, int height, int formatId, int flags, int levels) {
    // The work runs under guardedOr, with a zero handle as the fallback result.
    return guardedOr<TextureHandle>(TextureHandle{0}, [&]() -> TextureHandle {
        Driver& d = driver();
        // The range check must come before formatTable is read. After one out-of-video-memory
        // failure every allocation is refused until freeAllTextures clears the flag.
        if (width <= 0 || height <= 0 || formatId < 0 || formatId >= kTextureFormatCount || !d.formatTable[formatId] ||
            d.outOfVideoMemory || !d.device)
            return 0;
        const FormatOfId format = formatOfId(formatId);
        if (format.format == FmtUnknown) return 0;
        // levels packs the extra mip count into its low 16 bits and the stage into its high 16
        // bits, using the same split as state addresses.
        const int below = levels & 0xFFFF;
        const uint32_t high = static_cast<uint32_t>(levels) & 0xFFFF0000u;
        TextureRecord* record = newRecord(d);
        if (!record) return 0;
        record->width = width;
        record->height = height;
        record->formatId = static_cast<uint8_t>(formatId);
        record->flags = flags;
        // Example: 0x20003 asks for 3 + 1 = 4 levels at stage 2. A non-positive value or a zero
        // low part gives one level.
        record->levels = (levels <= 0 || below == 0) ? 1 : below + 1;
        record->stage = (high >= 0x10000u && high <= 0x70000u) ? static_cast<int>(high >> 16) : 0;
        record->bytesPerPixel = format.bytesPerPixel;
        record->format = format.format;
        record->alpha = (formatId == 3 || formatId == 7) ? 1 : 0;
        const HRESULT result = d.device->CreateTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                       static_cast<uint32_t>(record->levels), 0, format.format,
                                                       PoolManaged, &record->texture);
        // The record is not linked yet, so freeing its memory is all the cleanup needed.
        if (failed(result)) {
            if (result == kErrOutOfVideoMemory) d.outOfVideoMemory = true;
            deleteRecord(record);
            return 0;
        }
        // The device may create a different number of levels than requested, and QUARVE_tupdate
        // loops over the count it reports.
        record->levels = static_cast<int>(record->texture->GetLevelCount());
        record->poolState = 2;
        // New records go at the head of the list.
        record->next = d.textures;
        d.textures = record;
        if (flags & kPalettised) {
            // With every number taken the texture has none; a palette upload for it fails.
            if (auto number = palettes().take()) record->palette = *number;
        }
        return reinterpret_cast<TextureHandle>(record);
    });
}

int QUARVE_tfree(TextureHandle handle) {
    Driver& d = driver();
    TextureRecord* record = findTexture(handle);
    // An unknown or already freed handle returns 0 and changes nothing.
    if (!record) return 0;
    // Pending draws may still sample it.
    if (d.sceneOpen) flushBatch();
    // Unbinding comes before destruction so no stage and no TEXTURE state still names the freed
    // texture.
    unbindRecord(d, record);
    // Walking through the link pointers also unlinks a record at the head without a special case.
    for (TextureRecord** link = &d.textures; *link; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            break;
        }
    }
    destroyRecord(record);
    return 1;
}

// pixels holds every level packed one after another, level 0 first, in the layout given by
// packedLayout. palette is optional.
TextureHandle QUARVE_tupdate(TextureHandle handle, const void* pixels, const void* palette) {
    Driver& d = driver();
    releaseLock();
    TextureRecord* record = findTexture(handle);
    if (!record || !pixels || !d.device) return 0;
    // A failed palette load stops the call before any pixels are copied.
    if (palette && !loadPalette(d, *record, palette)) return 0;
    const uint8_t* source = skipBlockHeader(*record, pixels);
    // A failure partway through returns 0, and the levels already written keep their new contents.
    for (int level = 0; level < record->levels; ++level) {
        const int width = levelSize(record->width, level), height = levelSize(record->height, level);
        uint32_t rowBytes, rows;
        packedLayout(*record, width, height, rowBytes, rows);
        Direct3DSurface8* surface = nullptr;
        if (failed(record->texture->GetSurfaceLevel(static_cast<uint32_t>(level), &surface))) return 0;
        const Rect sourceRect{0, 0, width, height};
        const HRESULT result =
            D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, source, record->format, rowBytes, nullptr, &sourceRect,
                                      kFilterNone, 0);
        surface->Release();
        if (failed(result)) return 0;
        // Example: 64x64 A8R8G8B8 moves 256 x 64 = 16384 bytes past level 0, so level 1 (32x32)
        // starts there.
        source += static_cast<std::size_t>(rowBytes) * rows;
    }
    return handle;
}

// Writes one rectangle of one level. Source rows are pitch bytes apart.
TextureHandle QUARVE_tupdaterect(TextureHandle handle, const void* pixels, const void* palette, int x, int y, int width,
                                 int height, int pitch, int level) {
    Driver& d = driver();
    releaseLock();
    TextureRecord* record = findTexture(handle);
    if (!record || !pixels || !d.device || x < 0 || y < 0 || width < 1 || height < 1 || pitch < 1 || level < 0 ||
        level >= record->levels)
        return 0;
    if (palette && !loadPalette(d, *record, palette)) return 0;
    const int levelWidth = levelSize(record->width, level), levelHeight = levelSize(record->height, level);
    // The sums are computed in 64 bits so a huge x or width cannot wrap past the bound check.
    if (int64_t{x} + width > levelWidth || int64_t{y} + height > levelHeight) return 0;
    Direct3DSurface8* surface = nullptr;
    if (failed(record->texture->GetSurfaceLevel(static_cast<uint32_t>(level), &surface))) return 0;
    const Rect destination{x, y, x + width, y + height};
    const Rect sourceRect{0, 0, width, height};
    const HRESULT result = D3DXLoadSurfaceFromMemory(surface, nullptr, &destination, skipBlockHeader(*record, pixels),
                                                     record->format, static_cast<uint32_t>(pitch), nullptr, &sourceRect,
                                                     kFilterNone, 0);
    surface->Release();
    return failed(result) ? 0 : handle;
}

// Handle 0 unbinds the stages in use and selects palette 0. Handles 1..15 unbind stage handle - 1,
// and those above 8 name stages that unbindStage ignores. Any other handle binds its record at the
// record's own stage, unless it is already the current handle.
int QUARVE_settexture(TextureHandle handle) {
    Driver& d = driver();
    // prepareDevice draws pending vertices first, so they keep the texture they were queued with.
    if (!prepareDevice()) return 0;
    if (handle == 0) {
        const int stages = std::max(1, std::min(d.gathered.numStages, kStageCount));
        for (int stage = 0; stage < stages; ++stage) unbindStage(d, stage);
        selectPalette(d, 0);
    } else if (handle >= 1 && handle <= 15) {
        unbindStage(d, static_cast<int>(handle - 1));
    } else if (handle != d.cache.get(1, 0).value_or(0)) {
        TextureRecord* record = findTexture(handle);
        if (!record) return 0;  // unknown or freed: nothing of it may reach the device
        if (failed(d.device->SetTexture(static_cast<uint32_t>(record->stage), record->texture))) return 0;
        d.bound[record->stage] = record->texture;
        if (record->palette != kNoPalette) selectPalette(d, record->palette);
    }
    // The handle is cached in every branch, including 0 and 1..15.
    d.cache.set(1, 0, handle);
    return 1;
}

int QUARVE_treset() {
    Driver& d = driver();
    if (!d.device) return 0;
    // Order matters: stages are unbound and pending draws flushed before the scene closes and the
    // textures are freed, and a new scene is opened afterwards.
    QUARVE_settexture(0);
    flushBatch();
    closeScene();
    freeAllTextures();
    openScene();
    QUARVE_setstate(61, 0);
    // Going through QUARVE_setstate updates the cache and notifies the state callback.
    QUARVE_setstate(55, QUARVE_getstate(55) + 1);
    d.cache.set(1, 0, 0);
    return 1;
}

}  // extern "C"
