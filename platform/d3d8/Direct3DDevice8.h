// The rendering device: a swap chain and depth buffer in memory, render and
// texture-stage states, scenes, clears, draws of pre-transformed vertices and Present,
// which copies the back buffer to a front frame (which tests read) and to the device
// window. Created MULTITHREADED, every call holds the device's lock.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/d3d8/Direct3DSurface8.h"
#include "platform/d3d8/Direct3DTexture8.h"
#include "platform/d3d8/Direct3DVertexBuffer8.h"
#include "platform/d3d8/MachineProfile.h"

namespace d3d8 {

class Direct3D8;

// What the rasteriser needs of one draw: the target, the states and the vertices.
struct DrawCall {
    PrimitiveType type;
    uint32_t primitiveCount;
    const uint8_t* vertices;  // first vertex
    uint32_t stride;
    uint32_t fvf;
    const void* indices;  // null for unindexed draws
    IndexFormat indexFormat;
};

class D3D8_API Direct3DDevice8 final : public Unknown {
public:
    HRESULT TestCooperativeLevel();
    uint32_t GetAvailableTextureMem();
    HRESULT GetDeviceCaps(Caps* caps);
    HRESULT Reset(PresentParameters* parameters);
    HRESULT Present(const Rect* source, const Rect* destination, platform::HWND overrideWindow, const void* dirty);
    HRESULT GetBackBuffer(uint32_t index, BackBufferType type, Direct3DSurface8** surface);  // adds a reference
    HRESULT GetDepthStencilSurface(Direct3DSurface8** surface);                            // adds a reference
    HRESULT GetRenderTarget(Direct3DSurface8** surface);                                   // adds a reference
    HRESULT SetRenderTarget(Direct3DSurface8* target, Direct3DSurface8* depth);  // adds a reference to each
    HRESULT GetRasterStatus(RasterStatus* status);
    void SetGammaRamp(uint32_t flags, const GammaRamp* ramp);
    void GetGammaRamp(GammaRamp* ramp);

    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                          Direct3DTexture8** texture);
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                               Direct3DVertexBuffer8** buffer);

    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z, uint32_t stencil);
    HRESULT SetTransform(TransformType type, const Matrix* matrix);
    HRESULT GetTransform(TransformType type, Matrix* matrix);
    HRESULT SetViewport(const Viewport* viewport);
    HRESULT GetViewport(Viewport* viewport);
    HRESULT SetRenderState(RenderState state, uint32_t value);
    HRESULT GetRenderState(RenderState state, uint32_t* value);
    HRESULT SetTexture(uint32_t stage, Direct3DTexture8* texture);
    HRESULT SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value);
    HRESULT GetTextureStageState(uint32_t stage, TextureStageState state, uint32_t* value);
    HRESULT SetPaletteEntries(uint32_t number, const PaletteEntry* entries);
    HRESULT SetCurrentTexturePalette(uint32_t number);
    HRESULT SetVertexShader(uint32_t fvf);
    HRESULT SetStreamSource(uint32_t stream, Direct3DVertexBuffer8* buffer, uint32_t stride);
    HRESULT DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
    HRESULT DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride);
    HRESULT DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                   uint32_t primitiveCount, const void* indices, IndexFormat indexFormat,
                                   const void* vertices, uint32_t stride);

    // For tests: the last presented frame, its pixel format and pitch; the present count.
    std::vector<uint8_t> frontFrame() const;
    Format frontFormat() const;
    int frontPitch() const;
    int presentCount() const;
    int drawCount() const;
    // Every draw since the device was made (or the log was cleared): its type, first
    // vertex (0 for user-pointer draws), primitive count and whether it read stream 0.
    struct DrawRecord {
        PrimitiveType type;
        uint32_t startVertex;
        uint32_t primitiveCount;
        bool fromStream;
    };
    std::vector<DrawRecord> drawLog() const;
    void clearDrawLog();
    const PresentParameters& presentParameters() const { return m_parameters; }
    uint32_t behaviourFlags() const { return m_flags; }
    uint32_t adapter() const { return m_adapter; }

    // Devices alive in the process (tests check that a driver released its device).
    static int liveDevices();

    // Called by resources as they go.
    void textureGone(Direct3DTexture8* texture);
    void vertexBufferGone(Direct3DVertexBuffer8* buffer);

private:
    friend class Direct3D8;
    Direct3DDevice8(Direct3D8* parent, const MachineProfile& profile, uint32_t adapter, platform::HWND focusWindow,
                    uint32_t flags);
    ~Direct3DDevice8() override;

    std::unique_lock<std::recursive_mutex> guard();
    HRESULT buildSwapChain(const PresentParameters& parameters);
    void applyDefaultStates();
    std::size_t defaultPoolBytes() const;
    bool targetLocked() const;
    HRESULT checkDraw(PrimitiveType type, uint32_t primitiveCount);
    void draw(const DrawCall& call);

    Direct3D8* m_parent;
    const AdapterProfile m_adapterProfile;
    const int m_pitchPadding;
    const int m_readsPerVerticalBlank;
    const uint32_t m_adapter;
    platform::HWND m_focusWindow;
    const uint32_t m_flags;
    std::recursive_mutex m_mutex;

    PresentParameters m_parameters;
    std::unique_ptr<Direct3DSurface8> m_front;
    std::vector<std::unique_ptr<Direct3DSurface8>> m_backBuffers;
    std::unique_ptr<Direct3DSurface8> m_depth;
    Direct3DSurface8* m_renderTarget = nullptr;
    Direct3DSurface8* m_depthTarget = nullptr;
    Viewport m_viewport{};
    std::array<uint32_t, RsRenderStateCount> m_renderStates{};
    std::array<std::array<uint32_t, TssStateCount>, 8> m_stageStates{};
    std::array<Direct3DTexture8*, 8> m_textures{};
    std::map<TransformType, Matrix> m_transforms;
    std::map<uint32_t, std::array<PaletteEntry, 256>> m_palettes;
    uint32_t m_currentPalette = 0;
    GammaRamp m_gamma{};
    uint32_t m_fvf = 0;
    Direct3DVertexBuffer8* m_stream = nullptr;
    uint32_t m_streamStride = 0;
    bool m_inScene = false;
    int m_presents = 0;
    int m_draws = 0;
    std::vector<DrawRecord> m_drawLog;
    int m_rasterReads = 0;
    std::set<Direct3DTexture8*> m_liveTextures;
    std::set<Direct3DVertexBuffer8*> m_liveBuffers;
    std::size_t m_managedBytes = 0;
};

}  // namespace d3d8
