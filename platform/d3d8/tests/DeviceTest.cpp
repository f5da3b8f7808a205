/*
 * Tests the Direct3D 8 layer at the device level. It covers adapter and format queries driven by a
 * machine profile, refused and recorded misuse, Reset, video-memory accounting, clears and flips
 * through a padded pitch to a window, depth and stencil clears, surface loading, calls from
 * several threads and scripted cooperative levels. Each case sets a profile if it needs one before
 * calling the fixture's create. It leaves releasing and the misuse check to the fixture's
 * teardown, which also puts the default profile back.
 */
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "platform/d3d8/D3DX8.h"
#include "platform/d3d8/tests/DeviceFixture.h"

namespace {

using namespace d3d8;
using d3d8_test::DeviceTest;
using d3d8_test::parameters;

TEST_F(DeviceTest, AdaptersAndFormatsComeFromTheProfile) {
    // Appends a second adapter whose only display format is X8R8G8B8 and whose profile lists D16
    // as a mismatch for that format, so adapter 1 answers some queries differently from adapter 0.
    MachineProfile profile = defaultMachineProfile();
    AdapterProfile second = defaultAdapterProfile();
    second.description = "Second card";
    second.vendorId = 0x1002;
    second.deviceId = 0x474D;
    second.displayFormats = {FmtX8R8G8B8};
    second.depthMismatches = {{FmtD16, FmtX8R8G8B8}};
    profile.adapters.push_back(second);
    // The profile is set before the object is created, and the adapter count of 2 confirms the
    // object took it up.
    setMachineProfile(profile);
    d3d = Direct3DCreate8(kSdkVersion);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->GetAdapterCount(), 2u);
    AdapterIdentifier id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(1, EnumNoWhql, &id), kOk);
    EXPECT_STREQ(id.description, "Second card");
    EXPECT_EQ(id.vendorId, 0x1002u);
    // The default adapter lists 10 modes, the first 640 wide in R5G6B5, so mode index 10 is one
    // past the end and is refused.
    EXPECT_EQ(d3d->GetAdapterModeCount(0), 10u);
    DisplayMode mode;
    ASSERT_EQ(d3d->EnumAdapterModes(0, 0, &mode), kOk);
    EXPECT_EQ(mode.width, 640u);
    EXPECT_EQ(mode.format, FmtR5G6B5);
    EXPECT_EQ(d3d->EnumAdapterModes(0, 10, &mode), kErrInvalidCall);

    EXPECT_EQ(d3d->CheckDeviceType(0, DevTypeHal, FmtR5G6B5, FmtR5G6B5, 0), kOk);
    // Adapter 1 offers no R5G6B5 display format, so the query that passes on adapter 0 is not
    // available there.
    EXPECT_EQ(d3d->CheckDeviceType(1, DevTypeHal, FmtR5G6B5, FmtR5G6B5, 0), kErrNotAvailable);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, DevTypeHal, FmtR5G6B5, 0, RtypeTexture, FmtDxt1), kOk);
    // On the default adapter a DXT1 texture passes while a D15S1 depth-stencil surface is not
    // available.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, DevTypeHal, FmtR5G6B5, UsageDepthStencil, RtypeSurface, FmtD15S1),
              kErrNotAvailable);
    // The mismatch entry rules out D16 against an X8R8G8B8 target on adapter 1, while D32 still
    // matches.
    EXPECT_EQ(d3d->CheckDepthStencilMatch(1, DevTypeHal, FmtX8R8G8B8, FmtX8R8G8B8, FmtD16), kErrNotAvailable);
    EXPECT_EQ(d3d->CheckDepthStencilMatch(1, DevTypeHal, FmtX8R8G8B8, FmtX8R8G8B8, FmtD32), kOk);
    // The queries leave the adapter list as it was.
    EXPECT_EQ(d3d->GetAdapterCount(), 2u);

    MachineProfile none = defaultMachineProfile();
    // With Direct3D marked unavailable, creation returns null. With the default restored, an SDK
    // version other than kSdkVersion returns null as well.
    none.direct3dAvailable = false;
    setMachineProfile(none);
    EXPECT_EQ(Direct3DCreate8(kSdkVersion), nullptr);
    setMachineProfile(defaultMachineProfile());
    EXPECT_EQ(Direct3DCreate8(119), nullptr);
}

// Every kind of misuse: the call fails with INVALIDCALL and leaves one record.
TEST_F(DeviceTest, MisuseIsRefusedAndRecorded) {
    // Every case here misuses the device on purpose, so teardown must not fail on their records.
    expectNoMisuse = false;
    struct Case {
        const char* name;
        Misuse expected;
        // Each action returns the result of the one call meant to be refused. The other calls in
        // it only set up or undo state.
        std::function<HRESULT(Direct3DDevice8*)> act;
    };
    const Case cases[] = {
        {"draw outside a scene", Misuse::DrawOutsideScene,
         [](Direct3DDevice8* d) {
             // Room for three vertices of 8 floats, 32 bytes each, which matches the stride passed
             // to the draw.
             float v[3 * 8] = {};
             d->SetVertexShader(FvfXyzRhw | FvfDiffuse | FvfSpecular | FvfTex1);
             // No BeginScene came first, so this draw is the misuse.
             return d->DrawPrimitiveUP(PtTriangleList, 1, v, 32);
         }},
        {"nested scene", Misuse::NestedScene, [](Direct3DDevice8* d) { d->BeginScene(); return d->BeginScene(); }},
        {"end without scene", Misuse::EndSceneWithoutScene, [](Direct3DDevice8* d) { return d->EndScene(); }},
        {"reset with default-pool buffer", Misuse::ResetWithDefaultPoolResource,
         [](Direct3DDevice8* d) {
             Direct3DVertexBuffer8* vb = nullptr;
             // The default-pool buffer is still alive when Reset runs. It is released only after
             // Reset, so that Reset sees it.
             d->CreateVertexBuffer(4096, 0, 0, PoolDefault, &vb);
             PresentParameters p = d->presentParameters();
             const HRESULT r = d->Reset(&p);
             vb->Release();
             return r;
         }},
        {"reset with a back-buffer reference", Misuse::ResetWithSurfaceReference,
         [](Direct3DDevice8* d) {
             Direct3DSurface8* back = nullptr;
             // GetBackBuffer adds a reference, which the test keeps through Reset.
             d->GetBackBuffer(0, BackBufferMono, &back);
             PresentParameters p = d->presentParameters();
             const HRESULT r = d->Reset(&p);
             back->Release();
             return r;
         }},
        {"reset with a render-target reference", Misuse::ResetWithSurfaceReference,
         [](Direct3DDevice8* d) {
             Direct3DSurface8* back = nullptr;
             d->GetBackBuffer(0, BackBufferMono, &back);
             d->SetRenderTarget(back, nullptr);  // adds one more
             // The test gives back its own reference here, so the reference Reset sees is the one
             // SetRenderTarget added. The release after Reset balances that one.
             back->Release();
             PresentParameters p = d->presentParameters();
             const HRESULT r = d->Reset(&p);
             back->Release();
             return r;
         }},
        {"present while locked", Misuse::PresentWhileLocked,
         [](Direct3DDevice8* d) {
             Direct3DSurface8* back = nullptr;
             d->GetBackBuffer(0, BackBufferMono, &back);
             LockedRect lr;
             // The back buffer stays locked across Present, the refused call, and is unlocked
             // before it is released.
             back->LockRect(&lr, nullptr, 0);
             const HRESULT r = d->Present(nullptr, nullptr, nullptr, nullptr);
             back->UnlockRect();
             back->Release();
             return r;
         }},
        {"draw while locked", Misuse::DrawWhileLocked,
         [](Direct3DDevice8* d) {
             Direct3DSurface8* back = nullptr;
             d->GetBackBuffer(0, BackBufferMono, &back);
             LockedRect lr;
             back->LockRect(&lr, nullptr, 0);
             d->BeginScene();
             float v[3 * 8] = {};
             // The draw is inside a proper scene, so the locked back buffer is the only misuse.
             const HRESULT r = d->DrawPrimitiveUP(PtTriangleList, 1, v, 32);
             d->EndScene();
             back->UnlockRect();
             back->Release();
             return r;
         }},
        {"second lock", Misuse::SecondLock,
         [](Direct3DDevice8* d) {
             Direct3DSurface8* back = nullptr;
             d->GetBackBuffer(0, BackBufferMono, &back);
             LockedRect lr;
             back->LockRect(&lr, nullptr, 0);
             // Locking an already locked surface is refused. The single UnlockRect matches the
             // first lock.
             const HRESULT r = back->LockRect(&lr, nullptr, 0);
             back->UnlockRect();
             back->Release();
             return r;
         }},
        {"release below zero", Misuse::ReleaseBelowZero,
         [](Direct3DDevice8* d) {
             Direct3DSurface8* back = nullptr;
             d->GetBackBuffer(0, BackBufferMono, &back);
             // The first Release returns the reference GetBackBuffer gave, and the second goes
             // below zero. A zero count from that second call is mapped to INVALIDCALL to fit the
             // loop's check; any other count makes the case fail.
             back->Release();
             return back->Release() == 0 ? kErrInvalidCall : kOk;
         }},
        {"no-overwrite over drawn vertices", Misuse::OverwriteOfDrawnVertices,
         [](Direct3DDevice8* d) {
             Direct3DVertexBuffer8* vb = nullptr;
             // A buffer of 30 vertices of 32 bytes each. The first three are written and one
             // triangle is drawn from vertex 0, so vertices 0 to 2 are drawn in the open scene.
             d->CreateVertexBuffer(32 * 30, 0, 0, PoolSystemMem, &vb);
             uint8_t* data;
             vb->Lock(0, 32 * 3, &data, 0);
             vb->Unlock();
             d->SetStreamSource(0, vb, 32);
             d->BeginScene();
             d->DrawPrimitive(PtTriangleList, 0, 1);
             HRESULT r = vb->Lock(32 * 3, 32 * 3, &data, LockNoOverwrite);  // behind the drawn ones: fine
             if (r == kOk) vb->Unlock();
             // This lock starts at byte 64, which is vertex 2, a vertex the triangle used, so the
             // no-overwrite lock is refused.
             r = vb->Lock(32 * 2, 32 * 3, &data, LockNoOverwrite);
             d->EndScene();
             // The stream is unbound before the buffer is released.
             d->SetStreamSource(0, nullptr, 0);
             vb->Release();
             return r;
         }},
        {"draw past the buffer", Misuse::DrawPastBuffer,
         [](Direct3DDevice8* d) {
             Direct3DVertexBuffer8* vb = nullptr;
             // Six vertices, numbered 0 to 5. A triangle starting at vertex 4 needs vertices 4, 5
             // and 6, and 6 is one past the end.
             d->CreateVertexBuffer(32 * 6, 0, 0, PoolSystemMem, &vb);
             d->SetStreamSource(0, vb, 32);
             d->BeginScene();
             const HRESULT r = d->DrawPrimitive(PtTriangleList, 4, 1);
             d->EndScene();
             d->SetStreamSource(0, nullptr, 0);
             vb->Release();
             return r;
         }},
        {"too many primitives", Misuse::TooManyPrimitives,
         [](Direct3DDevice8* d) {
             d->BeginScene();
             float v[3 * 8] = {};
             // Asks for 0x100000 triangles in one call, which the device refuses as too many
             // primitives.
             const HRESULT r = d->DrawPrimitiveUP(PtTriangleList, 0x100000, v, 32);
             d->EndScene();
             return r;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records are cleared per case, so each case must leave exactly one.
        clearMisuses();
        // Each case gets its own 64x32 device and releases it at the end, so an open scene or a
        // lock cannot carry into the next case.
        ASSERT_EQ(create(parameters(64, 32, FmtX8R8G8B8)), kOk);
        EXPECT_EQ(c.act(device), kErrInvalidCall);
        const auto records = recordedMisuses();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].kind, c.expected) << misuseName(records[0].kind);
        // Cleared here, so teardown finds no device and releases only the Direct3D object.
        device->Release();
        device = nullptr;
    }
}

TEST_F(DeviceTest, ResetRestoresDefaultStatesAndKeepsManagedTextures) {
    ASSERT_EQ(create(parameters(64, 32, FmtR5G6B5, true)), kOk);
    // Three states are moved off their defaults so the checks after Reset can see them restored.
    device->SetRenderState(RsCullMode, CullNone);
    device->SetRenderState(RsAlphaBlendEnable, 1);
    device->SetTextureStageState(0, TssColorOp, TopAdd);
    Direct3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, FmtA8R8G8B8, PoolManaged, &texture), kOk);
    // A level count of 0 asks for the full chain: 16, 8, 4, 2 and 1 give five levels.
    EXPECT_EQ(texture->GetLevelCount(), 5u);
    // Resets to a different size and format, now without an automatic depth buffer.
    PresentParameters p = parameters(128, 64, FmtX8R8G8B8, false);
    ASSERT_EQ(device->Reset(&p), kOk);
    uint32_t value = 0;
    device->GetRenderState(RsCullMode, &value);
    // After Reset: cull is back to counter-clockwise, blending off, Z off, and stage 0's colour op
    // is modulate.
    EXPECT_EQ(value, CullCcw);
    device->GetRenderState(RsAlphaBlendEnable, &value);
    EXPECT_EQ(value, 0u);
    device->GetRenderState(RsZEnable, &value);
    EXPECT_EQ(value, ZbFalse);
    device->GetTextureStageState(0, TssColorOp, &value);
    EXPECT_EQ(value, TopModulate);
    Viewport vp;
    // The viewport follows the new 128-wide back buffer.
    device->GetViewport(&vp);
    EXPECT_EQ(vp.width, 128u);
    SurfaceDesc desc;
    // The managed texture survives the Reset with its top level still 16 wide.
    EXPECT_EQ(texture->GetLevelDesc(0, &desc), kOk);
    EXPECT_EQ(desc.width, 16u);
    texture->Release();
}

TEST_F(DeviceTest, MemoryRunsOut) {
    MachineProfile profile = defaultMachineProfile();
    // Frame-buffer memory fits exactly two 1280x1024 buffers at 4 bytes a pixel. Texture memory
    // fits two 256x256 textures at 2 bytes a texel, 262144 bytes.
    profile.adapters[0].frameBufferMemory = 1280 * 1024 * 4 * 2;  // a double-buffered 1280x1024x32
    profile.adapters[0].textureMemory = 256 * 256 * 2 * 2;
    setMachineProfile(profile);
    // Two 1600x1200 buffers at 4 bytes a pixel exceed the frame-buffer budget, so creation fails
    // and no device is written.
    EXPECT_EQ(create(parameters(1600, 1200, FmtX8R8G8B8)), kErrOutOfVideoMemory);
    EXPECT_EQ(device, nullptr);
    ASSERT_EQ(create(parameters(1280, 1024, FmtX8R8G8B8)), kOk);
    PresentParameters bigger = parameters(1280, 1024, FmtX8R8G8B8, true);
    // Adding a depth buffer to the two colour buffers that already fill the budget fails. The
    // device created before stays usable for the texture checks.
    EXPECT_EQ(device->Reset(&bigger), kErrOutOfVideoMemory);

    EXPECT_EQ(device->GetAvailableTextureMem(), 256u * 256 * 2 * 2);
    Direct3DTexture8 *a = nullptr, *b = nullptr, *c = nullptr;
    EXPECT_EQ(device->CreateTexture(256, 256, 1, 0, FmtR5G6B5, PoolManaged, &a), kOk);
    EXPECT_EQ(device->CreateTexture(256, 256, 1, 0, FmtR5G6B5, PoolManaged, &b), kOk);
    // Two 256x256 R5G6B5 levels of 131072 bytes each use up all texture memory.
    EXPECT_EQ(device->GetAvailableTextureMem(), 0u);
    // Even a 32-byte 4x4 texture now fails and leaves its out pointer null.
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, FmtR5G6B5, PoolManaged, &c), kErrOutOfVideoMemory);
    EXPECT_EQ(c, nullptr);
    a->Release();
    // Releasing a returns its memory, so the same request now succeeds.
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, FmtR5G6B5, PoolManaged, &c), kOk);
    b->Release();
    c->Release();
}

// A window that records what was presented to it.
class RecordingWindow final : public platform::Window {
public:
    // Claims ownership by the calling thread and refuses every posted message, so presents are the
    // only thing it records.
    bool ownedByCallingThread() const override { return true; }
    bool post(uint32_t, uintptr_t, intptr_t) override { return false; }
    void present(const platform::PresentedFrame& frame) override {
        ++presents;
        width = frame.width;
        firstPixel = 0;
        // Copies the frame's first four bytes, the top-left pixel of a 32-bit frame.
        std::memcpy(&firstPixel, frame.bits, 4);
    }
    int presents = 0, width = 0;
    uint32_t firstPixel = 0;
};

TEST_F(DeviceTest, PaddedPitchClearsAndFlipsToTheFrontAndTheWindow) {
    MachineProfile profile = defaultMachineProfile();
    // Every surface row gets 12 extra bytes, so a pitch differs from width times bytes per pixel.
    profile.pitchPadding = 12;
    setMachineProfile(profile);
    RecordingWindow window;
    // Two back buffers give a flip chain of three buffers counting the front.
    PresentParameters p = parameters(8, 4, FmtX8R8G8B8, false, FmtD16, 2);
    p.deviceWindow = &window;
    ASSERT_EQ(create(p), kOk);

    Direct3DSurface8* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, BackBufferMono, &back), kOk);
    LockedRect lr;
    ASSERT_EQ(back->LockRect(&lr, nullptr, LockNoSysLock), kOk);
    // 8 pixels of 4 bytes plus the 12 padding bytes gives a pitch of 44.
    EXPECT_EQ(lr.pitch, 8 * 4 + 12);
    back->UnlockRect();

    // The right half of the 8x4 target, columns 4 to 7.
    const Rect right{4, 0, 8, 4};
    ASSERT_EQ(device->Clear(0, nullptr, ClearTarget, 0x00112233u, 1.0f, 0), kOk);
    // The second clear paints only its rect, over the first clear.
    ASSERT_EQ(device->Clear(1, &right, ClearTarget, 0x00AABBCCu, 1.0f, 0), kOk);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), kOk);
    std::vector<uint8_t> front = device->frontFrame();
    const int pitch = device->frontPitch();
    auto pixel = [&](int x, int y) {
        uint32_t v;
        // Reads through the front buffer's own pitch, so the padding bytes at the end of each row
        // are skipped.
        std::memcpy(&v, front.data() + y * pitch + x * 4, 4);
        return v;
    };
    EXPECT_EQ(pixel(0, 0), 0x00112233u);
    EXPECT_EQ(pixel(3, 3), 0x00112233u);
    EXPECT_EQ(pixel(4, 0), 0x00AABBCCu);
    EXPECT_EQ(pixel(7, 3), 0x00AABBCCu);
    EXPECT_EQ(window.presents, 1);
    EXPECT_EQ(window.width, 8);
    // The window got a single present, 8 wide, starting with the left half's colour.
    EXPECT_EQ(window.firstPixel, 0x00112233u);

    // FLIP: the next frame is drawn into what was shown two frames before.
    ASSERT_EQ(device->Clear(0, nullptr, ClearTarget, 0x00010203u, 1.0f, 0), kOk);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), kOk);
    // Byte 0 of a little-endian X8R8G8B8 pixel is blue, which is 0x03 in the new clear colour
    // 0x00010203.
    EXPECT_EQ(device->frontFrame()[0], 0x03);
    // The surface pointer taken before both presents is read again, so it must follow the chain's
    // rotation rather than stay with one buffer.
    ASSERT_EQ(back->LockRect(&lr, nullptr, 0), kOk);
    uint32_t old;
    std::memcpy(&old, lr.bits, 4);
    back->UnlockRect();
    back->Release();
    EXPECT_EQ(old, 0u);  // the third buffer of the chain, never drawn
    // Both presents are counted.
    EXPECT_EQ(device->presentCount(), 2);
}

TEST_F(DeviceTest, DepthAndStencilClear) {
    ASSERT_EQ(create(parameters(4, 4, FmtR5G6B5, true, FmtD24S8)), kOk);
    ASSERT_EQ(device->Clear(0, nullptr, ClearZBuffer | ClearStencil, 0, 0.5f, 0x5A), kOk);
    Direct3DSurface8* depth = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), kOk);
    uint32_t word;
    std::memcpy(&word, depth->bits(), 4);
    // In each 32-bit D24S8 word, stencil is the low 8 bits and depth the top 24. Depth 0.5 times
    // 0xFFFFFF is 8388607.5, which is stored as 0x800000.
    EXPECT_EQ(word & 0xFF, 0x5Au);
    EXPECT_EQ(word >> 8, 0x800000u);
    depth->Release();
    // The depth and stencil arguments play no part when only the target is cleared.
    ASSERT_EQ(device->Clear(0, nullptr, ClearTarget, 0x00FF0000u, 0, 0), kOk);
    Direct3DSurface8* back = nullptr;
    device->GetBackBuffer(0, BackBufferMono, &back);
    uint16_t red;
    std::memcpy(&red, back->bits(), 2);
    // Full red packs into R5G6B5 as 31 in the top five bits, which is 0xF800.
    EXPECT_EQ(red, 0xF800);
    back->Release();
}

TEST_F(DeviceTest, SurfaceLoadFromMemoryCopiesRowsAndBlockRows) {
    ASSERT_EQ(create(parameters(4, 4, FmtR5G6B5)), kOk);
    Direct3DTexture8* texture = nullptr;
    // An 8x8 DXT1 level is 2x2 blocks of 8 bytes, 32 bytes in all. A source pitch of 16 spans one
    // row of two blocks.
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, FmtDxt1, PoolManaged, &texture), kOk);
    Direct3DSurface8* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    uint8_t blocks[2 * 16];
    for (int i = 0; i < 32; ++i) blocks[i] = static_cast<uint8_t>(i);
    const Rect all{0, 0, 8, 8};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, &all, blocks, FmtDxt1, 16, nullptr, &all, kFilterNone, 0), kOk);
    // The blocks are copied byte for byte, so the level's first 32 bytes equal the source.
    EXPECT_EQ(std::memcmp(level->bits(), blocks, 32), 0);
    // A destination rect starting at x 1 is off the 4-pixel block grid and is refused.
    const Rect odd{1, 0, 5, 4};
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, &odd, blocks, FmtDxt1, 16, nullptr, &all, kFilterNone, 0),
              kErrInvalidCall);
    level->Release();
    texture->Release();

    ASSERT_EQ(device->CreateTexture(4, 2, 1, 0, FmtA8R8G8B8, PoolManaged, &texture), kOk);
    texture->GetSurfaceLevel(0, &level);
    // Each source row is three 4-byte pixels, giving a pitch of 12 with the third pixel never
    // read.
    const uint32_t pixels[2][3] = {{1, 2, 99}, {3, 4, 99}};  // pitch 12, two pixels used per row
    // Copies the 2x2 source into columns 2 and 3 of the 4x2 level.
    const Rect target{2, 0, 4, 2}, source{0, 0, 2, 2};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, &target, pixels, FmtA8R8G8B8, 12, nullptr, &source,
                                        kFilterNone, 0),
              kOk);
    uint32_t row0[4], row1[4];
    std::memcpy(row0, level->bits(), 16);
    // The second row is reached through the level's pitch, which need not be 16.
    std::memcpy(row1, level->bits() + level->pitch(), 16);
    EXPECT_EQ(row0[2], 1u);
    EXPECT_EQ(row0[3], 2u);
    EXPECT_EQ(row1[2], 3u);
    // Columns outside the target rect keep the new texture's zeros.
    EXPECT_EQ(row0[0], 0u);
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, &target, pixels, FmtR5G6B5, 12, nullptr, &source, kFilterNone, 0),
              kErrInvalidCall);
    level->Release();
    texture->Release();
}

TEST_F(DeviceTest, MultithreadedDeviceSerialisesCalls) {
    // create's default flags ask for a multithreaded device.
    ASSERT_EQ(create(parameters(32, 32, FmtX8R8G8B8)), kOk);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 200; ++i) {
                device->SetRenderState(RsTextureFactor, static_cast<uint32_t>(t * 1000 + i));
                device->Clear(0, nullptr, ClearTarget, static_cast<uint32_t>(i), 1.0f, 0);
                uint32_t value;
                device->GetRenderState(RsTextureFactor, &value);
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), kOk);
}

TEST_F(DeviceTest, CooperativeLevelAndVerticalBlankFollowTheScript) {
    MachineProfile profile = defaultMachineProfile();
    // TestCooperativeLevel returns the scripted results in order, then ok once the script runs
    // out.
    profile.cooperativeLevels = {kErrDeviceLost, kErrDeviceNotReset};
    // With four reads per vertical blank, a new device first reports vertical blank on its fourth
    // raster-status read.
    profile.readsPerVerticalBlank = 4;
    setMachineProfile(profile);
    ASSERT_EQ(create(parameters(16, 16, FmtR5G6B5)), kOk);
    EXPECT_EQ(device->TestCooperativeLevel(), kErrDeviceLost);
    EXPECT_EQ(device->TestCooperativeLevel(), kErrDeviceNotReset);
    EXPECT_EQ(device->TestCooperativeLevel(), kOk);
    int reads = 0;
    RasterStatus status{};
    do {
        ASSERT_EQ(device->GetRasterStatus(&status), kOk);
        ++reads;
    } while (!status.inVBlank);
    EXPECT_EQ(reads, 4);
}

}  // namespace
