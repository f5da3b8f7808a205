// Constants and records of the Direct3D 8 stand-in: result codes, pixel formats, flags,
// render and texture-stage state numbers, and the records its calls exchange. Only what
// the renderer driver uses; numbers follow the interface the driver was written for, so
// values that travel through host records (primitive types, vertex format codes) mean
// the same on both sides.
#pragma once

#include <cstdint>

#include "platform/Window.h"

// Marks what d3d8.so exports; everything else in it stays hidden.
#define D3D8_API __attribute__((visibility("default")))

namespace d3d8 {

using HRESULT = int32_t;
inline constexpr HRESULT kOk = 0;
inline constexpr HRESULT kErrInvalidCall = static_cast<HRESULT>(0x8876086Cu);
inline constexpr HRESULT kErrNotAvailable = static_cast<HRESULT>(0x8876086Au);
inline constexpr HRESULT kErrOutOfVideoMemory = static_cast<HRESULT>(0x8876017Cu);
inline constexpr HRESULT kErrDeviceLost = static_cast<HRESULT>(0x88760868u);
inline constexpr HRESULT kErrDeviceNotReset = static_cast<HRESULT>(0x88760869u);
inline constexpr HRESULT kErrOutOfMemory = static_cast<HRESULT>(0x8007000Eu);
// Each failure code above has its top bit set and so is negative as a signed 32-bit value; kOk and
// any other non-negative result count as success.
inline bool failed(HRESULT result) { return result < 0; }

inline constexpr uint32_t kSdkVersion = 120;

// Packs a into bits 0-7, b into 8-15, c into 16-23 and d into 24-31, so for
// fourCc('D','X','T','1') the lowest byte is 'D' and the highest is '1'.
constexpr uint32_t fourCc(char a, char b, char c, char d) {
    return static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 8 | static_cast<uint32_t>(c) << 16 |
           static_cast<uint32_t>(d) << 24;
}

// Numbers are neither contiguous nor in declaration order (FmtD16 80 is listed before FmtD24X8
// 77). Each fourCc code has a non-zero top byte, so the two block formats lie far above every
// small number here and cannot collide with them.
enum Format : uint32_t {
    FmtUnknown = 0,
    FmtR8G8B8 = 20,
    FmtA8R8G8B8 = 21,
    FmtX8R8G8B8 = 22,
    FmtR5G6B5 = 23,
    FmtX1R5G5B5 = 24,
    FmtA1R5G5B5 = 25,
    FmtA4R4G4B4 = 26,
    FmtX4R4G4B4 = 30,
    FmtP8 = 41,
    FmtV8U8 = 60,
    FmtL6V5U5 = 61,
    FmtX8L8V8U8 = 62,
    FmtD32 = 71,
    FmtD15S1 = 73,
    FmtD24S8 = 75,
    FmtD16 = 80,
    FmtD24X8 = 77,
    FmtD24X4S4 = 79,
    FmtDxt1 = fourCc('D', 'X', 'T', '1'),
    FmtDxt3 = fourCc('D', 'X', 'T', '3'),
};

// Bytes per pixel of a plain format, 0 for block-compressed and unknown ones.
D3D8_API int bytesPerPixel(Format format);
D3D8_API bool isBlockCompressed(Format format);
D3D8_API bool isDepthFormat(Format format);
D3D8_API int stencilBits(Format format);
D3D8_API int depthBits(Format format);

enum DeviceType : uint32_t { DevTypeHal = 1, DevTypeRef = 2 };
enum ResourceType : uint32_t { RtypeSurface = 1, RtypeTexture = 3, RtypeVertexBuffer = 6 };
// Single-bit values meant to be or-ed together; SurfaceDesc::usage is a plain uint32_t, so a
// combination such as UsageRenderTarget | UsageDynamic (0x201) fits without a cast.
enum Usage : uint32_t { UsageRenderTarget = 1, UsageDepthStencil = 2, UsageDynamic = 0x200 };
enum Pool : uint32_t { PoolDefault = 0, PoolManaged = 1, PoolSystemMem = 2 };
// PresentParameters::swapEffect is a plain uint32_t that defaults to SwapDiscard.
enum SwapEffect : uint32_t { SwapDiscard = 1, SwapFlip = 2, SwapCopy = 3 };
enum BackBufferType : uint32_t { BackBufferMono = 0 };

// Each flag is a distinct single bit, so any set of them can be or-ed into one value and tested
// with &.
enum CreateFlags : uint32_t {
    CreateFpuPreserve = 0x2,
    CreateMultithreaded = 0x4,
    CreatePureDevice = 0x10,
    CreateSoftwareVertexProcessing = 0x20,
    CreateHardwareVertexProcessing = 0x40,
};
// Distinct single bits; LockReadOnly | LockNoSysLock gives 0x810, and each flag is tested on its
// own with &.
enum LockFlags : uint32_t { LockReadOnly = 0x10, LockNoSysLock = 0x800, LockNoOverwrite = 0x1000, LockDiscard = 0x2000 };
// Bits 1, 2 and 4 choose which buffers one clear touches; ClearTarget | ClearZBuffer is 3.
enum ClearFlags : uint32_t { ClearTarget = 1, ClearZBuffer = 2, ClearStencil = 4 };
enum PresentFlags : uint32_t { PresentFlagLockableBackBuffer = 1 };
enum IdentifierFlags : uint32_t { EnumNoWhql = 2 };

// These numbers travel through host records unchanged. No member has the value 0.
enum PrimitiveType : uint32_t {
    PtPointList = 1,
    PtLineList = 2,
    PtLineStrip = 3,
    PtTriangleList = 4,
    PtTriangleStrip = 5,
    PtTriangleFan = 6,
};

// Vertex format bits.
enum Fvf : uint32_t {
    // FvfPositionMask spans bits 1-3, so the position kind is the masked value (fvf &
    // FvfPositionMask) rather than a single bit. FvfTex1 and FvfTex2 lie inside FvfTexCountMask
    // and read 1 and 2 once shifted right by 8; or-ing both gives 3 in that field, not two flags.
    FvfXyzRhw = 0x004,
    FvfDiffuse = 0x040,
    FvfSpecular = 0x080,
    FvfTex1 = 0x100,
    FvfTex2 = 0x200,
    FvfPositionMask = 0x00E,
    FvfTexCountMask = 0xF00,
};

enum IndexFormat : uint32_t { FmtIndex16 = 101, FmtIndex32 = 102 };

enum TransformType : uint32_t { TsView = 2, TsProjection = 3, TsWorld = 256 };

// Render states.
enum RenderState : uint32_t {
    // Numbers have gaps; only the listed states have names, and the largest listed is
    // RsColorVertex at 141.
    RsZEnable = 7,
    RsFillMode = 8,
    RsShadeMode = 9,
    RsZWriteEnable = 14,
    RsAlphaTestEnable = 15,
    RsLastPixel = 16,
    RsSrcBlend = 19,
    RsDestBlend = 20,
    RsCullMode = 22,
    RsZFunc = 23,
    RsAlphaRef = 24,
    RsAlphaFunc = 25,
    RsDitherEnable = 26,
    RsAlphaBlendEnable = 27,
    RsFogEnable = 28,
    RsSpecularEnable = 29,
    RsFogColor = 34,
    RsFogTableMode = 35,
    RsFogStart = 36,
    RsFogEnd = 37,
    RsFogDensity = 38,
    RsEdgeAntialias = 40,
    RsZBias = 47,
    RsStencilEnable = 52,
    RsStencilFail = 53,
    RsStencilZFail = 54,
    RsStencilPass = 55,
    RsStencilFunc = 56,
    RsStencilRef = 57,
    RsStencilMask = 58,
    RsStencilWriteMask = 59,
    RsTextureFactor = 60,
    RsClipping = 136,
    RsLighting = 137,
    RsAmbient = 139,
    RsFogVertexMode = 140,
    RsColorVertex = 141,
    // An array of RsRenderStateCount entries indexed by a RenderState covers every listed state,
    // since 141 < 256.
    RsRenderStateCount = 256,
};

enum ZBufferType : uint32_t { ZbFalse = 0, ZbTrue = 1, ZbUseW = 2 };
// FillMode, ShadeMode, Cull, CompareFunc, Blend and StencilOp all start at 1, so a zero in a state
// slot matches none of their members. ZBufferType, FogMode and TextureFilter start at 0.
enum FillMode : uint32_t { FillPoint = 1, FillWireframe = 2, FillSolid = 3 };
enum ShadeMode : uint32_t { ShadeFlat = 1, ShadeGouraud = 2 };
enum Cull : uint32_t { CullNone = 1, CullCw = 2, CullCcw = 3 };
enum CompareFunc : uint32_t {
    CmpNever = 1, CmpLess = 2, CmpEqual = 3, CmpLessEqual = 4, CmpGreater = 5, CmpNotEqual = 6, CmpGreaterEqual = 7, CmpAlways = 8,
};
enum Blend : uint32_t {
    BlendZero = 1, BlendOne = 2, BlendSrcColor = 3, BlendInvSrcColor = 4, BlendSrcAlpha = 5, BlendInvSrcAlpha = 6,
    BlendDestAlpha = 7, BlendInvDestAlpha = 8, BlendDestColor = 9, BlendInvDestColor = 10, BlendSrcAlphaSat = 11,
};
enum StencilOp : uint32_t {
    StencilKeep = 1, StencilZero = 2, StencilReplace = 3, StencilIncrSat = 4, StencilDecrSat = 5, StencilInvert = 6,
    StencilIncr = 7, StencilDecr = 8,
};
enum FogMode : uint32_t { FogNone = 0, FogExp = 1, FogExp2 = 2, FogLinear = 3 };

// Texture-stage states.
enum TextureStageState : uint32_t {
    // Number 12 has no member.
    TssColorOp = 1, TssColorArg1 = 2, TssColorArg2 = 3, TssAlphaOp = 4, TssAlphaArg1 = 5, TssAlphaArg2 = 6,
    TssBumpEnvMat00 = 7, TssBumpEnvMat01 = 8, TssBumpEnvMat10 = 9, TssBumpEnvMat11 = 10, TssTexCoordIndex = 11,
    TssAddressU = 13, TssAddressV = 14, TssBorderColor = 15, TssMagFilter = 16, TssMinFilter = 17,
    TssMipFilter = 18, TssMipMapLodBias = 19, TssMaxMipLevel = 20, TssMaxAnisotropy = 21, TssBumpEnvLScale = 22,
    TssBumpEnvLOffset = 23, TssTextureTransformFlags = 24, TssAddressW = 25, TssColorArg0 = 26, TssAlphaArg0 = 27,
    // TssStateCount is one above TssResultArg (28), so a per-stage array of that size indexed by
    // the state covers all listed entries.
    TssResultArg = 28, TssStateCount = 29,
};
enum TextureOp : uint32_t {
    TopDisable = 1, TopSelectArg1 = 2, TopSelectArg2 = 3, TopModulate = 4, TopModulate2x = 5, TopModulate4x = 6,
    TopAdd = 7, TopAddSigned = 8, TopAddSigned2x = 9, TopSubtract = 10, TopAddSmooth = 11,
    TopBlendDiffuseAlpha = 12, TopBlendTextureAlpha = 13, TopBlendFactorAlpha = 14, TopBlendTextureAlphaPm = 15,
    TopBlendCurrentAlpha = 16, TopPremodulate = 17, TopModulateAlphaAddColor = 18, TopModulateColorAddAlpha = 19,
    TopModulateInvAlphaAddColor = 20, TopModulateInvColorAddAlpha = 21, TopBumpEnvMap = 22,
    TopBumpEnvMapLuminance = 23, TopDotProduct3 = 24, TopMultiplyAdd = 25, TopLerp = 26,
};
enum TextureArg : uint32_t {
    // The low four bits (TaSelectMask) pick the source, 0 to 5; TaComplement and TaAlphaReplicate
    // are modifier bits above that mask. For example TaTexture | TaComplement is 0x12, and masking
    // with TaSelectMask still yields TaTexture (2).
    TaDiffuse = 0, TaCurrent = 1, TaTexture = 2, TaTFactor = 3, TaSpecular = 4, TaTemp = 5,
    TaSelectMask = 0xF, TaComplement = 0x10, TaAlphaReplicate = 0x20,
};
enum TextureAddress : uint32_t { TaddressWrap = 1, TaddressMirror = 2, TaddressClamp = 3, TaddressBorder = 4 };
enum TextureFilter : uint32_t { TexfNone = 0, TexfPoint = 1, TexfLinear = 2, TexfAnisotropic = 3 };

struct Rect {
    // right and bottom are one past the last pixel, as D3DXLoadSurfaceFromMemory computes width as
    // right - left; {0, 0, 640, 480} covers 640x480 pixels.
    int32_t left, top, right, bottom;
};
using ClearRect = Rect;

struct DisplayMode {
    // All fields default to zero and the format to FmtUnknown.
    uint32_t width = 0, height = 0, refreshRate = 0;
    Format format = FmtUnknown;
};

struct AdapterIdentifier {
    // No member has a default value, so a local AdapterIdentifier holds indeterminate bytes until
    // every field is written; the text fields are fixed 512-byte arrays.
    char driver[512];
    char description[512];
    int64_t driverVersion;
    uint32_t vendorId, deviceId, subSysId, revision;
    uint8_t deviceIdentifier[16];
    uint32_t whqlLevel;
};

struct PresentParameters {
    uint32_t backBufferWidth = 0, backBufferHeight = 0;
    Format backBufferFormat = FmtUnknown;
    uint32_t backBufferCount = 0;
    uint32_t multiSampleType = 0;
    uint32_t swapEffect = SwapDiscard;
    // A raw platform::Window pointer (HWND is Window*); the record has no destructor and never
    // deletes it.
    platform::HWND deviceWindow = nullptr;
    // A 32-bit integer, so the record keeps a fixed size regardless of how bool is laid out.
    int32_t windowed = 0;
    int32_t enableAutoDepthStencil = 0;
    Format autoDepthStencilFormat = FmtUnknown;
    uint32_t flags = 0;
    uint32_t fullScreenRefreshRate = 0;
    uint32_t fullScreenPresentationInterval = 0;
};

struct SurfaceDesc {
    // No member has a default value; a default-initialised SurfaceDesc must be filled completely
    // before it is read.
    Format format;
    ResourceType type;
    uint32_t usage;
    Pool pool;
    uint32_t size;
    uint32_t multiSampleType;
    uint32_t width, height;
};

struct LockedRect {
    // Signed, in bytes per row, and may be larger than width times bytes per pixel.
    int32_t pitch;
    void* bits;
};

struct Viewport {
    // x, y, width and height are unsigned, so a viewport cannot start at a negative position.
    uint32_t x, y, width, height;
    float minZ, maxZ;
};

struct Matrix {
    float m[4][4];
};

struct GammaRamp {
    // Each channel has one 16-bit entry for each of the 256 input levels.
    uint16_t red[256], green[256], blue[256];
};

struct RasterStatus {
    // A 32-bit integer, for the same fixed layout as the other records.
    int32_t inVBlank;
    uint32_t scanLine;
};

struct PaletteEntry {
    // Four bytes per entry.
    uint8_t red, green, blue, flags;
};

// Capability bits the driver reads.
enum DevCaps : uint32_t { DevCapsHwRasterization = 0x80000, DevCapsSeparateTextureMemories = 0x4000 };
// Each is a single bit tested with & against Caps::rasterCaps; declaration order carries no
// meaning (RasterAnisotropy 0x20000 follows RasterWFog 0x100000).
enum RasterCaps : uint32_t {
    RasterDither = 0x1, RasterZTest = 0x10, RasterFogVertex = 0x80, RasterFogTable = 0x100,
    RasterAntialiasEdges = 0x1000, RasterMipMapLodBias = 0x2000, RasterWBuffer = 0x40000,
    RasterWFog = 0x100000, RasterAnisotropy = 0x20000,
};
enum Caps2 : uint32_t { Caps2FullScreenGamma = 0x20000, Caps2CanRenderWindowed = 0x80000 };
enum Caps3 : uint32_t { Caps3AlphaFullscreenFlipOrDiscard = 0x20 };
// Single bits for Caps::textureCaps; PtexPow2 and PtexNonPow2Conditional are separate bits, so
// both can be set at once.
enum TextureCaps : uint32_t {
    PtexPerspective = 0x1, PtexPow2 = 0x2, PtexAlpha = 0x4, PtexSquareOnly = 0x20,
    PtexNonPow2Conditional = 0x100, PtexMipMap = 0x4000,
};
enum TextureFilterCaps : uint32_t { PtfMinLinear = 0x200, PtfMinAnisotropic = 0x400, PtfMipLinear = 0x20000 };
enum ShadeCaps : uint32_t {
    PshadeColorGouraudRgb = 0x8, PshadeSpecularGouraudRgb = 0x200, PshadeAlphaGouraudBlend = 0x4000,
    PshadeFogGouraud = 0x80000,
};
enum BlendCaps : uint32_t { PblendOne = 0x2, PblendSrcAlpha = 0x10 };
enum AddressCaps : uint32_t { PtaddressIndependentUv = 0x10 };
enum PrimitiveMiscCaps : uint32_t { PmiscCullNone = 0x10 };
enum TextureOpCaps : uint32_t {
    TexOpCapsBumpEnvMap = 0x200000, TexOpCapsBumpEnvMapLuminance = 0x400000, TexOpCapsDotProduct3 = 0x800000,
};

struct Caps {
    // Every capability field defaults to zero, so a Caps that was never filled reports no
    // capability at all; only deviceType has a non-zero default, DevTypeHal.
    DeviceType deviceType = DevTypeHal;
    uint32_t adapterOrdinal = 0;
    uint32_t caps = 0, caps2 = 0, caps3 = 0;
    uint32_t presentationIntervals = 0, cursorCaps = 0;
    uint32_t devCaps = 0;
    uint32_t primitiveMiscCaps = 0;
    uint32_t rasterCaps = 0;
    uint32_t zCmpCaps = 0;
    uint32_t srcBlendCaps = 0, destBlendCaps = 0;
    uint32_t alphaCmpCaps = 0;
    uint32_t shadeCaps = 0;
    uint32_t textureCaps = 0;
    uint32_t textureFilterCaps = 0;
    uint32_t cubeTextureFilterCaps = 0, volumeTextureFilterCaps = 0;
    uint32_t textureAddressCaps = 0;
    uint32_t volumeTextureAddressCaps = 0;
    uint32_t lineCaps = 0;
    uint32_t maxTextureWidth = 0, maxTextureHeight = 0, maxVolumeExtent = 0;
    uint32_t maxTextureRepeat = 0, maxTextureAspectRatio = 0, maxAnisotropy = 0;
    // The float limits also default to 0, so a limit that was never filled reads as zero rather
    // than as unlimited.
    float maxVertexW = 0;
    float guardBandLeft = 0, guardBandTop = 0, guardBandRight = 0, guardBandBottom = 0;
    float extentsAdjust = 0;
    uint32_t stencilCaps = 0;
    uint32_t fvfCaps = 0;
    uint32_t textureOpCaps = 0;
    uint32_t maxTextureBlendStages = 0, maxSimultaneousTextures = 0;
    uint32_t vertexProcessingCaps = 0;
    uint32_t maxActiveLights = 0, maxUserClipPlanes = 0, maxVertexBlendMatrices = 0, maxVertexBlendMatrixIndex = 0;
    float maxPointSize = 0;
    uint32_t maxPrimitiveCount = 0, maxVertexIndex = 0, maxStreams = 0, maxStreamStride = 0;
    // Version fields default to 0.
    uint32_t vertexShaderVersion = 0, maxVertexShaderConst = 0, pixelShaderVersion = 0;
    float maxPixelShaderValue = 0;
};

}  // namespace d3d8
