// The renderer-driver interface QUARVE as quarvd3d exports it: the records that cross
// the boundary to the game host and the 47 operations.
//
// Calling convention and sizes on 64-bit Linux (said here once for the whole driver):
//  - Operations are plain C functions; their exported names keep the decorated stdcall
//    form with '@' replaced by '_' ("_QUARVE_setstate_8"), so a host that asks the library
//    loader for "_QUARVE_setstate@8" finds them. The argument-size suffix is the size the
//    32-bit interface had and is part of the name only.
//  - Numbers (indices, counts, sizes, coordinates, flags) stay `int`. Addresses, handles,
//    window handles and the value of QUARVE_setstate are pointer-sized (`intptr_t` or a
//    pointer type), and so is every slot of the state cache.
//  - QUARVE_setstate returns {value, status} as a 16-byte record, which travels in
//    RAX:RDX as the 64-bit result travelled in EDX:EAX.
//  - DriverInfo, HostCallbacks, LockInfo and the DRAWUSER record widen their pointer
//    fields to 8 bytes (their offsets move accordingly). ScreenVertex (32 or 40 bytes),
//    ModeEntry (40 bytes) and DriverCaps (196 bytes) hold no pointers and keep their
//    layouts exactly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Window.h"

extern "C" {

// Pre-transformed, pre-lit vertex in host memory (32 bytes; 40 with the second
// coordinate set selected by the vertex layout state).
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t diffuse;   // ARGB, blue in the lowest byte
    uint32_t specular;  // ARGB
    float u, v;
};
struct ScreenVertex2 {
    ScreenVertex first;
    float u2, v2;
};
static_assert(sizeof(ScreenVertex) == 32 && sizeof(ScreenVertex2) == 40);
static_assert(offsetof(ScreenVertex, diffuse) == 16 && offsetof(ScreenVertex, u) == 24);

// One display mode the host can pick (40 bytes).
struct ModeEntry {
    int32_t width;
    int32_t height;
    int32_t bpp;
    int32_t pixelKind;  // 3 15-bit, 4 R5G6B5, 5 24-bit, 6 32-bit, 7 16-bit with 4-bit alpha
    int32_t flags;      // bit 0: entry valid
    int32_t surfaceCount;
    int32_t colourBufferCount;
    int32_t reserved[3];
};
static_assert(sizeof(ModeEntry) == 40 && offsetof(ModeEntry, colourBufferCount) == 24);

inline constexpr int kModeTableSize = 256;
inline constexpr int kTextureFormatCount = 34;
inline constexpr int kPublishedTableCount = 11;

// Driver description returned by QUARVE_about. The 32-bit layout was 208 bytes; here
// the four address fields are pointers.
struct DriverInfo {
    uint32_t signature;  // 0x44334438
    uint32_t size;       // 208, the size the host's interface knows the record by
    int32_t version;
    uint32_t flags;
    int32_t textureWidthMin, textureWidthMax, textureWidthMultiple;
    int32_t textureHeightMin, textureHeightMax, textureHeightMultiple;
    int32_t clipAlign;
    int32_t formatCount;
    const int32_t* formatTable;
    int32_t tableCount;
    const int32_t* table;
    int32_t modeCount;
    const ModeEntry* modeTable;
    int32_t numStages;
    int32_t reserved;
    char name[32];
    int32_t subtype;
    int32_t textureRamSize;
    int32_t textureRamType;
    const char* buildText;
    int32_t dxVersion;
    char adapterName[80];
};

// DriverInfo flag bits.
enum : uint32_t {
    kInfoLineWidth = 1u << 0,
    kInfoTextureSquare = 1u << 1,
    kInfoTextureWidthPowerOf2 = 1u << 2,
    kInfoTextureHeightPowerOf2 = 1u << 3,
    kInfoSoftware = 1u << 4,
    kInfoWindowed = 1u << 5,
    kInfoGlobalClut = 1u << 6,
    kInfoTrilinear2Pass = 1u << 7,
};

// Handler the host's window procedure calls for the driver's two cross-thread messages.
// `done` is non-null when the call comes from a posted message.
using QuarveMessageHandler = intptr_t (*)(intptr_t ignored, platform::HWND window, uint32_t message,
                                          uintptr_t wParam, intptr_t lParam, int* done);

// Services of the host, handed over with state 19; the driver keeps its own copy.
struct HostCallbacks {
    void (*unused0)();
    platform::HWND (*getHostWindow)();
    void (*registerMessageHandler)(uint32_t message, QuarveMessageHandler handler);
    void (*unused3)();
    void (*unused4)();
    void (*lockNotification)(int locked);
    int (*messageCallback)(int zero, const char* text);
    void (*unused7)();
};
static_assert(sizeof(HostCallbacks) == 8 * sizeof(void*));

// Frame-buffer access handed out by QUARVE_lockwindow.
struct LockInfo {
    void* bits;
    int32_t pitch;
    int32_t pixelKind;  // 4 16-bit, 5 24-bit, 6 32-bit
    int32_t width;
    int32_t height;
};

// Capabilities the host copies out with state 401 (49 words, 196 bytes).
struct DriverCaps {
    uint32_t word[49];
};
static_assert(sizeof(DriverCaps) == 196);

// Immediate draw from host memory (state 408).
struct DrawUserRecord {
    int32_t primitiveType;
    uint32_t vertexFormat;
    const void* vertices;
    uint16_t count;
    uint16_t reserved;
    const uint16_t* indices;
    uint16_t highestIndex;
};

// Result of QUARVE_setstate: value (or 1) on success, 0 when applying failed; status 4
// when the state was refused.
struct QuarveSetStateResult {
    intptr_t value;
    intptr_t status;
};

// Host cross-thread messages: mode set and restore.
inline constexpr uint32_t kModeSetMessage = 1124;
inline constexpr uint32_t kRestoreMessage = 1125;

using TextureHandle = intptr_t;

#define QUARVE_EXPORT(name) __asm__(name) __attribute__((visibility("default")))

DriverInfo* QUARVE_about() QUARVE_EXPORT("_QUARVE_about_0");
int QUARVE_is() QUARVE_EXPORT("_QUARVE_is_0");
int QUARVE_init() QUARVE_EXPORT("_QUARVE_init_0");
int QUARVE_selectdisplay(int index) QUARVE_EXPORT("_QUARVE_selectdisplay_4");
int QUARVE_setvideomode(int mode, int buffers, int depthKind) QUARVE_EXPORT("_QUARVE_setvideomode_12");
int QUARVE_restore() QUARVE_EXPORT("_QUARVE_restore_0");
QuarveSetStateResult QUARVE_setstate(int address, intptr_t value) QUARVE_EXPORT("_QUARVE_setstate_8");
intptr_t QUARVE_getstate(int address) QUARVE_EXPORT("_QUARVE_getstate_4");
int QUARVE_settexture(TextureHandle handle) QUARVE_EXPORT("_QUARVE_settexture_4");
TextureHandle QUARVE_talloc(int width, int height, int formatId, int flags, int levels)
    QUARVE_EXPORT("_QUARVE_talloc_20");
int QUARVE_tfree(TextureHandle handle) QUARVE_EXPORT("_QUARVE_tfree_4");
TextureHandle QUARVE_tupdate(TextureHandle handle, const void* pixels, const void* palette)
    QUARVE_EXPORT("_QUARVE_tupdate_12");
TextureHandle QUARVE_tupdaterect(TextureHandle handle, const void* pixels, const void* palette, int x,
                                 int y, int width, int height, int pitch, int level)
    QUARVE_EXPORT("_QUARVE_tupdaterect_36");
int QUARVE_treset() QUARVE_EXPORT("_QUARVE_treset_0");
int QUARVE_drawtri(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c)
    QUARVE_EXPORT("_QUARVE_drawtri_12");
int QUARVE_drawtrimesh(int count, const void* base, const void* indices) QUARVE_EXPORT("_QUARVE_drawtrimesh_12");
int QUARVE_drawtristrip(int count, const void* base, const void* indices)
    QUARVE_EXPORT("_QUARVE_drawtristrip_12");
int QUARVE_drawtrifan(int count, const void* base, const void* indices) QUARVE_EXPORT("_QUARVE_drawtrifan_12");
int QUARVE_drawtristrip_array(int triangles, const void* vertices) QUARVE_EXPORT("_QUARVE_drawtristrip_8");
int QUARVE_drawtrifan_array(int triangles, const void* vertices) QUARVE_EXPORT("_QUARVE_drawtrifan_8");
int QUARVE_drawquad(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c, const ScreenVertex* d)
    QUARVE_EXPORT("_QUARVE_drawquad_16");
int QUARVE_drawquadmesh(int count, const void* base, const void* indices) QUARVE_EXPORT("_QUARVE_drawquadmesh_12");
int QUARVE_drawline(const ScreenVertex* a, const ScreenVertex* b) QUARVE_EXPORT("_QUARVE_drawline_8");
int QUARVE_drawlinemesh(int count, const void* base, const void* indices) QUARVE_EXPORT("_QUARVE_drawlinemesh_12");
int QUARVE_drawlinestrip(int count, const void* base, const void* indices)
    QUARVE_EXPORT("_QUARVE_drawlinestrip_12");
int QUARVE_drawlinestrip_array(int segments, const void* vertices) QUARVE_EXPORT("_QUARVE_drawlinestrip_8");
int QUARVE_drawpoint(const ScreenVertex* a) QUARVE_EXPORT("_QUARVE_drawpoint_4");
int QUARVE_drawpointmesh(int count, const void* base, const void* indices)
    QUARVE_EXPORT("_QUARVE_drawpointmesh_12");
int QUARVE_drawpointstrip(int points, const void* vertices) QUARVE_EXPORT("_QUARVE_drawpointstrip_8");
int QUARVE_drawsprite(const ScreenVertex* a, const ScreenVertex* b) QUARVE_EXPORT("_QUARVE_drawsprite_8");
int QUARVE_drawspritemesh(int count, const void* base, const void* indices)
    QUARVE_EXPORT("_QUARVE_drawspritemesh_12");
int QUARVE_flushwindow() QUARVE_EXPORT("_QUARVE_flushwindow_0");
int QUARVE_window(int id) QUARVE_EXPORT("_QUARVE_window_4");
int QUARVE_createwindow(int width, int height, int formatId, int ignored) QUARVE_EXPORT("_QUARVE_createwindow_16");
int QUARVE_getwindowtexture(int id) QUARVE_EXPORT("_QUARVE_getwindowtexture_4");
int QUARVE_destroywindow(int id) QUARVE_EXPORT("_QUARVE_destroywindow_4");
int QUARVE_clearwindow() QUARVE_EXPORT("_QUARVE_clearwindow_0");
int QUARVE_clip(int x0, int y0, int x1, int y1) QUARVE_EXPORT("_QUARVE_clip_16");
LockInfo* QUARVE_lockwindow() QUARVE_EXPORT("_QUARVE_lockwindow_0");
int QUARVE_unlockwindow(int ignored) QUARVE_EXPORT("_QUARVE_unlockwindow_4");
int QUARVE_readrect(int x, int y, int width, int height, void* buffer) QUARVE_EXPORT("_QUARVE_readrect_20");
int QUARVE_writerect(int x, int y, int width, int height, const void* buffer) QUARVE_EXPORT("_QUARVE_writerect_20");
int QUARVE_readrect_pitch(int x, int y, int width, int height, void* buffer, int pitch)
    QUARVE_EXPORT("_QUARVE_readrect_24");
int QUARVE_writerect_pitch(int x, int y, int width, int height, const void* buffer, int pitch)
    QUARVE_EXPORT("_QUARVE_writerect_24");
int QUARVE_pageflip() QUARVE_EXPORT("_QUARVE_pageflip_0");
int QUARVE_sync(int mode) QUARVE_EXPORT("_QUARVE_sync_4");
void QUARVE_idle() QUARVE_EXPORT("_QUARVE_idle_0");

#undef QUARVE_EXPORT

}  // extern "C"
