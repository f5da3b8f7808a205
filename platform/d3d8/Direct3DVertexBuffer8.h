// A vertex buffer. It remembers which vertices were drawn since the last lock that did
// not promise to leave drawn data alone, so a no-overwrite lock over them is caught.
#pragma once

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/d3d8/Unknown.h"

namespace d3d8 {

class Direct3DDevice8;

class D3D8_API Direct3DVertexBuffer8 final : public Unknown {
public:
    HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags);
    HRESULT Unlock();

    uint32_t length() const { return static_cast<uint32_t>(m_bytes.size()); }
    Pool pool() const { return m_pool; }
    const uint8_t* data() const { return m_bytes.data(); }
    bool locked() const { return m_locked; }
    // The device notes the byte range each draw read.
    void noteDrawn(std::size_t begin, std::size_t end);

private:
    friend class Direct3DDevice8;
    Direct3DVertexBuffer8(Direct3DDevice8* device, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool);
    ~Direct3DVertexBuffer8() override;

    Direct3DDevice8* m_device;
    uint32_t m_usage, m_fvf;
    Pool m_pool;
    std::vector<uint8_t> m_bytes;
    bool m_locked = false;
    std::vector<std::pair<std::size_t, std::size_t>> m_drawn;
    std::mutex m_guard;
};

}  // namespace d3d8
