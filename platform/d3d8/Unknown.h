// Reference counting shared by the stand-in's interfaces. An object made by a Create
// call starts with one reference and is deleted when the last goes; a surface that
// belongs to a swap chain or a texture is kept by its owner, starts with none, and
// counts only the references handed out by Get calls. Releasing an object that holds no
// reference is recorded as misuse.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/d3d8/Misuse.h"

namespace d3d8 {

class D3D8_API Unknown {
public:
    Unknown(const Unknown&) = delete;
    Unknown& operator=(const Unknown&) = delete;

    uint32_t AddRef();
    uint32_t Release();
    uint32_t referenceCount() const { return m_references.load(); }

protected:
    explicit Unknown(bool ownedByCaller) : m_ownedByCaller(ownedByCaller), m_references(ownedByCaller ? 1 : 0) {}
    virtual ~Unknown() = default;

private:
    const bool m_ownedByCaller;
    std::atomic<uint32_t> m_references;
};

}  // namespace d3d8
