// A device on the default machine profile (or one the test sets first), released at the
// end of each case, and a check that nothing was misused.
#pragma once

#include <gtest/gtest.h>

#include "platform/d3d8/Direct3D8.h"

namespace d3d8_test {

// Fills only the fields these tests vary and fixes the rest: a flip chain with a lockable back
// buffer. Depth, D16 and one back buffer are the defaults, so a case names only what it checks.
inline d3d8::PresentParameters parameters(uint32_t width, uint32_t height, d3d8::Format format, bool depth = false,
                                          d3d8::Format depthFormat = d3d8::FmtD16, uint32_t backBuffers = 1) {
    d3d8::PresentParameters p;
    p.backBufferWidth = width;
    p.backBufferHeight = height;
    p.backBufferFormat = format;
    p.backBufferCount = backBuffers;
    p.swapEffect = d3d8::SwapFlip;
    p.enableAutoDepthStencil = depth;
    p.autoDepthStencilFormat = depthFormat;
    p.flags = d3d8::PresentFlagLockableBackBuffer;
    return p;
}

class DeviceTest : public ::testing::Test {
protected:
    // Each case starts with an empty misuse record, so teardown judges only this case's calls.
    void SetUp() override { d3d8::clearMisuses(); }
    // Releases the device before the Direct3D object that made it. It then restores the default
    // profile, so a profile one case sets cannot reach the next. Last, it turns each recorded
    // misuse into a failure unless the case opted out.
    void TearDown() override {
        if (device) {
            device->Release();
            device = nullptr;
        }
        if (d3d) {
            d3d->Release();
            d3d = nullptr;
        }
        d3d8::setMachineProfile(d3d8::defaultMachineProfile());
        if (expectNoMisuse) {
            for (const auto& m : d3d8::recordedMisuses())
                ADD_FAILURE() << "misuse: " << d3d8::misuseName(m.kind) << " (" << m.detail << ")";
        }
        d3d8::clearMisuses();
    }
    // The Direct3D object is made on the first call only, so a case can set its machine profile
    // first. Later calls reuse it and write into the same device slot, so a case that creates
    // twice releases the old device first.
    d3d8::HRESULT create(d3d8::PresentParameters p, uint32_t flags = d3d8::CreateMultithreaded) {
        if (!d3d) d3d = d3d8::Direct3DCreate8(d3d8::kSdkVersion);
        if (!d3d) return d3d8::kErrNotAvailable;
        return d3d->CreateDevice(0, d3d8::DevTypeHal, nullptr, flags, &p, &device);
    }

    d3d8::Direct3D8* d3d = nullptr;
    d3d8::Direct3DDevice8* device = nullptr;
    // Cases that provoke misuse on purpose set this to false.
    bool expectNoMisuse = true;
};

}  // namespace d3d8_test
