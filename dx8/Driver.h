// The driver's process-wide state: one driver per loaded module, driven from one host
// thread at a time (mode set and restore may run on the host window's thread while the
// caller waits for them).
#pragma once

#include <cstdarg>
#include <cstdint>

#include "dx8/Processor.h"
#include "platform/d3d8/Direct3D8.h"
#include "dx8/Quarve.h"
#include "dx8/StateCache.h"

namespace quarve {

struct TextureRecord;

using MessageCallback = int (*)(int zero, const char* text);
using StateCallback = void (*)(int id, intptr_t value);

// Values gathered from the device at the first mode set and published by QUARVE_about.
struct GatheredCapabilities {
    int textureWidthMax = 0;
    int textureHeightMax = 0;
    bool squareOnly = false;
    bool widthPowerOf2 = false;
    bool heightPowerOf2 = false;
    int numStages = 0;
    int subtype = 0;
    int textureRamSize = 0;
};

struct Driver {
    DriverInfo info{};
    ModeEntry modes[kModeTableSize]{};
    int modeCount = 0;
    int32_t formatTable[kTextureFormatCount]{};
    int32_t publishedTable[kPublishedTableCount]{0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0};
    GatheredCapabilities gathered;

    HostCallbacks host{};
    MessageCallback messageCallback = nullptr;  // set to the default box at load
    const char* messageFile = nullptr;          // source position appended to messages
    int messageLine = 0;

    StateCache cache;
    StateCallback stateCallback = nullptr;
    bool logFlag = true;
    intptr_t version = 114;
    intptr_t settings = 32;
    int indexSize = 4;
    platform::HWND hostWindow = nullptr;
    bool windowedMode = false;
    intptr_t pauseCallback = 0, idleCallback = 0, idleContext = 0;
    intptr_t allocCallback = 0, freeCallback = 0;  // host allocator for driver records

    // Values of the state model kept beside the cache.
    int cullMode = 0;         // 0 none, 1 drop sign-set cross products, 2 drop sign-clear ones
    bool shadeFlag = true;    // false: vertices drawn white, no fog
    bool fogSwitch = false;
    int fogFormula = 2;       // 2 linear, 4 exponential, 8 squared exponential
    bool fogTableFlag = false;
    float fogDensity = 0.0f;
    uint32_t fogColour = 0;
    float fogStart = 0.0f, fogEnd = 0.0f;
    float fogDepthNear = 1.0f, fogDepthFar = 65535.0f;
    uint8_t fogTable[256]{};
    uint32_t depthCompare = 4;  // LESSEQUAL
    uint32_t alphaCompare = 5;  // GREATER
    float clearDepth = 1.0f;
    float bumpMatrix[kStageCount][4]{};  // kept for a device reset: the host's copy may be gone
    int vertexSize = 32;
    uint32_t vertexFormat = 0x1C4;

    // Vertex batch: pending draws in the vertex buffer.
    struct BatchEntry {
        uint32_t type, primitives, vertices;
    };
    static constexpr int kBatchEntries = 10000;
    static constexpr uint32_t kBatchVertices = 65535;
    BatchEntry batch[kBatchEntries]{};
    int batchCount = 0;
    uint32_t batchStart = 0, batchEnd = 0;
    bool batchRestarted = true;  // the next lock discards what the buffer held
    struct FrameCounters {
        int triangles = 0, quads = 0, lines = 0, points = 0, strips = 0, fans = 0;
    } counters;

    // Textures.
    TextureRecord* textures = nullptr;  // newest first
    bool outOfVideoMemory = false;
    d3d8::Direct3DTexture8* bound[kStageCount]{};  // what each stage has bound
    uint32_t currentPalette = 0;

    // Frame buffer.
    int currentWindow = 2;
    LockInfo lockInfo{};
    bool locked = false;
    bool deviceUsable = true;

    ProcessorInfo processor;

    // Adapters and the device.
    static constexpr int kMaxAdapters = 10;
    d3d8::Direct3D8* d3d = nullptr;
    char adapterNames[kMaxAdapters][80]{};
    uint32_t adapterOrdinals[kMaxAdapters]{};  // the Direct3D ordinal behind each name
    int adapterCount = 0;
    int selectedIndex = 0;
    uint32_t selectedOrdinal = 0;
    bool displaySelected = false;
    bool initialised = false;
    bool firstModeSet = true;
    d3d8::Direct3DDevice8* device = nullptr;
    // False after a mode set or reset failed until one succeeds: the device exists but has
    // no usable surfaces.
    bool deviceReady = false;
    d3d8::Direct3DSurface8* backBuffer = nullptr;    // held without a reference
    d3d8::Direct3DSurface8* depthSurface = nullptr;  // held without a reference
    d3d8::Direct3DVertexBuffer8* vertexBatch = nullptr;
    d3d8::PresentParameters present{};
    int depthBits = 0;
    bool stencil = false;
    d3d8::Format depthFormat = d3d8::FmtUnknown;
    d3d8::GammaRamp savedGamma{};
    int viewportWidth = 0, viewportHeight = 0;
    int clip[4]{};
    bool sceneOpen = false;

    // Capabilities read at the first mode set.
    DriverCaps caps{};
    int cardClass = 0;
    uint32_t maxPrimitiveCount = 0;
    int textureMemoryDivisor = 1;
    uint32_t stageSupport[kStageCount][13]{};  // per stage, per combine preset
    float guardBand[4]{};
    uint32_t maxAnisotropy = 0;
};

Driver& driver();

// Releases every device object the driver holds (restore's work without the host).
void releaseDevice();

// Opens a scene when none is open and a device is ready; true when one is open after.
bool openScene();
void closeScene();

// Brings the driver back to the state it has just after loading, releasing whatever
// device objects it holds. Tests call it between cases.
void resetDriver();

// The message box shown for messages while the host has installed no callback.
int defaultMessageCallback(int first, const char* text);

// Formats a message (printf rules, bounded to 1,024 bytes with the source position)
// and hands it to the message callback. Returns the callback's answer, 0 when dropped.
int raiseMessage(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Formats into a 1,024-byte buffer: the text, then " FILE <file>, LINE <line>\n" when a
// file is given; the position is kept whole and the text cut to make room for it.
void formatMessage(char (&buffer)[1024], const char* file, int line, const char* format, va_list arguments);

}  // namespace quarve
