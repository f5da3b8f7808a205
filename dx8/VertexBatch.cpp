// The vertex batch and the draw operations: vertices are copied into one dynamic vertex
// buffer with the colour and fog pass applied, list primitives of one kind merge into
// one pending draw, and the batch is drawn before anything else touches the device.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dx8/DeviceWork.h"
#include "dx8/Driver.h"

namespace quarve {
namespace {

using namespace d3d8;

// Room for kBatchVertices vertices of at most 40 bytes each, because batch positions are counted
// in vertices of vertexSize bytes.
constexpr uint32_t kVertexBatchBytes = Driver::kBatchVertices * 40u;

// Example: a 7-vertex strip gives 5 triangles, and a 7-vertex triangle list gives 2 with the extra
// vertex left over. Fans and triangle strips both take the default.
uint32_t primitivesFor(uint32_t type, uint32_t vertices) {
    switch (type) {
    case PtPointList: return vertices;
    case PtLineList: return vertices / 2;
    case PtLineStrip: return vertices - 1;
    case PtTriangleList: return vertices / 3;
    default: return vertices - 2;
    }
}

// Only lists can merge, because two consecutive lists of one kind form one longer list while
// strips would join up.
bool listType(uint32_t type) { return type == PtPointList || type == PtLineList || type == PtTriangleList; }

bool batchUsable(const Driver& d) { return d.device && d.deviceReady && d.vertexBatch; }

// Appends k vertices as one group of `type` (a strip or fan is one group; a list group
// is one primitive, or two triangles for a quad). `at(i)` is the address of vertex i.
template <class At>
bool append(Driver& d, uint32_t type, uint32_t k, At at) {
    // Fails without queuing anything when there is no device, no buffer or no open scene.
    if (!batchUsable(d) || !openScene()) return false;
    const bool merges = listType(type) && d.batchCount > 0 && d.batch[d.batchCount - 1].type == type;
    const uint32_t base = merges ? d.batch[d.batchCount - 1].primitives : 0;
    const uint32_t added = primitivesFor(type, k);
    // Draws and empties the batch when the new vertices would pass the buffer's end, when no free
    // entry is left for a new group, or when merging would exceed the device's largest primitive
    // count.
    if (d.batchEnd + k > Driver::kBatchVertices || d.batchStart + k > Driver::kBatchVertices ||
        (!merges && d.batchCount >= Driver::kBatchEntries) || base + added > d.maxPrimitiveCount) {
        flushBatch();
        restartBatch();
    }
    // Computed again because a restart empties the batch, after which the group always starts a
    // new entry.
    const bool stillMerges = listType(type) && d.batchCount > 0 && d.batch[d.batchCount - 1].type == type;

    const auto size = static_cast<uint32_t>(d.vertexSize);
    uint8_t* to = nullptr;
    // After a restart the buffer still holds vertices the device may be drawing: the
    // first lock discards them instead of promising not to touch them.
    const uint32_t flags = d.batchRestarted ? LockDiscard : LockNoOverwrite;
    // The lock starts at batchEnd. NoOverwrite promises the device that vertices already queued or
    // drawn are left alone.
    if (failed(d.vertexBatch->Lock(d.batchEnd * size, k * size, &to, flags))) return false;
    d.batchRestarted = false;
    for (uint32_t i = 0; i < k; ++i) {
        uint8_t* vertex = to + static_cast<std::size_t>(i) * size;
        // All vertexSize bytes are copied as they are. Then the leading ScreenVertex part is read
        // back, passed through colourPass and written over itself.
        std::memcpy(vertex, at(i), size);
        ScreenVertex copy;
        std::memcpy(&copy, vertex, sizeof copy);
        colourPass(d, copy);
        std::memcpy(vertex, &copy, sizeof copy);
    }
    d.vertexBatch->Unlock();
    d.batchEnd += k;

    // A merged group extends the last entry. flushBatch draws entries in order, each starting
    // where the previous one ended.
    if (stillMerges) {
        Driver::BatchEntry& last = d.batch[d.batchCount - 1];
        last.primitives += added;
        last.vertices += k;
    } else {
        d.batch[d.batchCount++] = {type, added, k};
    }
    return true;
}

const uint8_t* bytes(const void* p) { return static_cast<const uint8_t*>(p); }

// Vertex address of the i-th index of an index list under the current index width.
const uint8_t* indexed(const Driver& d, const void* base, const void* indices, uint32_t i) {
    uint32_t index;
    // Widths 1 and 4 read bytes and 32-bit words. Every other width, which includes 2 and 8, reads
    // 16-bit indices.
    switch (d.indexSize) {
    case 1: index = static_cast<const uint8_t*>(indices)[i]; break;
    case 4: index = static_cast<const uint32_t*>(indices)[i]; break;
    default: index = static_cast<const uint16_t*>(indices)[i]; break;  // unsigned: never before the base
    }
    return bytes(base) + static_cast<std::size_t>(index) * static_cast<uint32_t>(d.vertexSize);
}

const uint8_t* element(const Driver& d, const void* array, uint32_t i) {
    // Consecutive vertices are vertexSize bytes apart.
    return bytes(array) + static_cast<std::size_t>(i) * static_cast<uint32_t>(d.vertexSize);
}

// A strip, fan or line strip of `count` vertices, drawn in pieces that each fit the
// buffer and the device's largest primitive count: triangle strips split at even
// vertices (keeping their winding), fans repeat their centre, line strips share the
// joining vertex.
template <class At>
bool appendStrip(Driver& d, uint32_t type, uint32_t count, At at) {
    // Number of vertices each piece repeats from the previous one.
    const uint32_t shared = type == PtLineStrip ? 1 : 2;
    // A strip of n vertices has n - shared primitives, so a piece may hold up to maxPrimitiveCount
    // + shared vertices, and never more than the buffer holds.
    uint64_t limit = std::min<uint64_t>(Driver::kBatchVertices, uint64_t{d.maxPrimitiveCount} + shared);
    // A largest primitive count of 0 leaves no piece that could be drawn.
    if (limit <= shared) return false;
    if (count <= limit) return append(d, type, count, at);
    bool drew = false;
    if (type == PtTriangleFan) {
        // Centre, then spokes [first, first + limit - 1).
        for (uint32_t first = 1; first + 1 < count;) {
            const uint32_t spokes = static_cast<uint32_t>(std::min<uint64_t>(limit - 1, count - first));
            // append is evaluated before drew, so a failed piece does not stop the later pieces.
            // The result is true if any piece was queued.
            drew = append(d, type, spokes + 1, [&](uint32_t i) { return i == 0 ? at(0) : at(first + i - 1); }) || drew;
            first += spokes - 1;
        }
        return drew;
    }
    // With an even piece length every piece starts on an even vertex, so its first triangle has
    // the strip's original winding.
    if (type == PtTriangleStrip && (limit & 1)) --limit;
    // Example: limit 6, count 10. The pieces are vertices 0..5 and 4..9, giving 4 + 4 = 8
    // triangles. The loop stops when fewer than shared vertices would remain.
    for (uint32_t first = 0; first + shared < count;) {
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(limit, count - first));
        drew = append(d, type, piece, [&](uint32_t i) { return at(first + i); }) || drew;
        first += piece - shared;
    }
    return drew;
}

bool triangleFacesAway(const Driver& d, const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c) {
    if (d.cullMode == 0) return false;
    // The screen-space cross product of edges ab and ac. signbit treats -0.0 as negative, so with
    // mode 1 a degenerate triangle may also be culled.
    const float cross = (c->y - a->y) * (b->x - a->x) - (b->y - a->y) * (c->x - a->x);
    const bool negative = std::signbit(cross);
    // Mode 1 culls a negative sign. Any other nonzero mode culls a sign that is not negative.
    return d.cullMode == 1 ? negative : !negative;
}

int drawTriangle(const void* a, const void* b, const void* c) {
    Driver& d = driver();
    if (!a || !b || !c) return 0;
    // A culled triangle returns 0 and is not counted.
    if (triangleFacesAway(d, static_cast<const ScreenVertex*>(a), static_cast<const ScreenVertex*>(b),
                          static_cast<const ScreenVertex*>(c)))
        return 0;
    const void* v[3] = {a, b, c};
    if (!append(d, PtTriangleList, 3, [&](uint32_t i) { return bytes(v[i]); })) return 0;
    ++d.counters.triangles;
    return 1;
}

int drawQuad(const void* a, const void* b, const void* c, const void* e) {
    Driver& d = driver();
    if (!a || !b || !c || !e) return 0;
    // Two triangles, a b c and a c e, sharing the diagonal a c. Quads have no cull test.
    const void* v[6] = {a, b, c, a, c, e};
    if (!append(d, PtTriangleList, 6, [&](uint32_t i) { return bytes(v[i]); })) return 0;
    ++d.counters.quads;
    return 1;
}

int drawLine(const void* a, const void* b) {
    Driver& d = driver();
    if (!a || !b) return 0;
    const void* v[2] = {a, b};
    if (!append(d, PtLineList, 2, [&](uint32_t i) { return bytes(v[i]); })) return 0;
    ++d.counters.lines;
    return 1;
}

int drawPoint(const void* a) {
    Driver& d = driver();
    if (!a) return 0;
    if (!append(d, PtPointList, 1, [&](uint32_t) { return bytes(a); })) return 0;
    ++d.counters.points;
    return 1;
}

// a and b are opposite corners. The other two corners are copies of b that take a's y and v
// (across) or a's x and u (down), so a, across, b, down goes around the rectangle.
int drawSprite(const void* a, const void* b) {
    Driver& d = driver();
    if (!a || !b) return 0;
    const auto* first = static_cast<const ScreenVertex*>(a);
    ScreenVertex2 across{}, down{};
    std::memcpy(&across, b, static_cast<std::size_t>(d.vertexSize));
    std::memcpy(&down, b, static_cast<std::size_t>(d.vertexSize));
    across.first.y = first->y;
    across.first.v = first->v;
    down.first.x = first->x;
    down.first.u = first->u;
    return drawQuad(a, &across, b, &down);
}

}  // namespace

void colourPass(const Driver& d, ScreenVertex& vertex) {
    // With shading off every vertex becomes opaque white and fog is skipped.
    if (!d.shadeFlag) {
        vertex.diffuse = 0xFFFFFFFFu;
        return;
    }
    if (!d.fogSwitch) return;
    const float near = d.fogDepthNear, far = d.fogDepthFar;
    // When far equals near, rhw is used as the fog depth directly. Otherwise the depth 1/rhw is
    // mapped so that near gives 0 and far gives 1.
    float t = far == near ? vertex.rhw : (1.0f / vertex.rhw - near) / (far - near);
    float f;
    if (d.fogTableFlag) {
        t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
        // Example: t = 0.5 reads table entry 127.
        f = d.fogTable[static_cast<int>(255.0f * t)] / 255.0f;
    } else {
        switch (d.fogFormula) {
        case 2:
            // Linear fog. Example: start 0.2, end 0.8 and t 0.5 give f = 0.5. Equal ends mean no
            // fog.
            if (d.fogEnd == d.fogStart || t < d.fogStart) f = 1.0f;
            else if (t > d.fogEnd) f = 0.0f;
            else f = (d.fogEnd - t) / (d.fogEnd - d.fogStart);
            break;
        // Exponential fog, and below it exponential squared. An unknown formula leaves the colour
        // as it is.
        case 4: f = 1.0f / std::pow(2.718281828f, d.fogDensity * t); break;
        case 8: {
            const float x = d.fogDensity * t;
            f = 1.0f / std::pow(2.718281828f, x * x);
            break;
        }
        default: return;
        }
    }
    // A depth before the near plane would give f above 1; channels must not wrap.
    f = std::isnan(f) ? 1.0f : std::clamp(f, 0.0f, 1.0f);
    // Alpha is kept. Blue, green and red each move from the fog colour (f = 0) towards the vertex
    // colour (f = 1). Example: c = 200, fog = 100, f = 0.5 gives 150.
    uint32_t colour = vertex.diffuse & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int c = static_cast<int>((vertex.diffuse >> shift) & 0xFF);
        const int fog = static_cast<int>((d.fogColour >> shift) & 0xFF);
        const int mixed = fog + static_cast<int>(static_cast<float>(c - fog) * f);
        colour |= static_cast<uint32_t>(std::clamp(mixed, 0, 255)) << shift;
    }
    vertex.diffuse = colour;
}

void setDefaultFogTable(Driver& d) {
    // Index 0 maps to 255, meaning no fog, and the values fall by one per step to 0, meaning full
    // fog, at 255.
    for (int i = 0; i < 256; ++i) d.fogTable[i] = static_cast<uint8_t>(255 - i);
}

// Expands 64 host entries into 256 by filling each step of four at thirds towards the next entry.
// Example: 0 then 30 gives 0, 9, 20, 30. The last step has no next entry and stays flat.
void expandFogTable(Driver& d, const uint8_t* s) {
    for (int k = 0; k < 64; ++k) {
        const int here = s[k], next = s[k < 63 ? k + 1 : 63];
        d.fogTable[4 * k] = static_cast<uint8_t>(here);
        d.fogTable[4 * k + 1] = static_cast<uint8_t>(here + static_cast<int>(0.33 * (next - here)));
        d.fogTable[4 * k + 2] = static_cast<uint8_t>(here + static_cast<int>(0.67 * (next - here)));
        d.fogTable[4 * k + 3] = static_cast<uint8_t>(next);
    }
}

// Called before the device is changed so pending draws still use the state they were queued under.
bool prepareDevice() {
    Driver& d = driver();
    if (!d.device || !d.deviceReady) return false;
    if (!openScene()) return false;
    flushBatch();
    return true;
}

void flushBatch() {
    Driver& d = driver();
    // Without a usable batch the queued entries are dropped undrawn. If opening a scene fails the
    // entries are kept.
    if (d.batchCount == 0 || !batchUsable(d)) {
        d.batchCount = 0;
        return;
    }
    if (!openScene()) return;
    d.device->SetVertexShader(d.vertexFormat);
    d.device->SetStreamSource(0, d.vertexBatch, static_cast<uint32_t>(d.vertexSize));
    for (int i = 0; i < d.batchCount; ++i) {
        const Driver::BatchEntry& entry = d.batch[i];
        d.device->DrawPrimitive(static_cast<PrimitiveType>(entry.type), d.batchStart, entry.primitives);
        // batchStart advances past the drawn vertices while batchEnd stays put, so later appends
        // keep filling the same buffer under NoOverwrite.
        d.batchStart += entry.vertices;
    }
    d.batchCount = 0;
}

void restartBatch() {
    Driver& d = driver();
    d.batchCount = 0;
    d.batchStart = d.batchEnd = 0;
    // The next lock uses Discard, because the device may still be reading the old vertices.
    d.batchRestarted = true;
}

void createVertexBatch() {
    Driver& d = driver();
    // Batch positions reset on every call. A buffer is created only if none exists, and a failure
    // leaves it null, so every draw then returns 0.
    restartBatch();
    if (d.vertexBatch || !d.device) return;
    if (failed(d.device->CreateVertexBuffer(kVertexBatchBytes, UsageDynamic, 0x1C4, PoolDefault, &d.vertexBatch)))
        d.vertexBatch = nullptr;
}

}  // namespace quarve

using namespace quarve;

extern "C" {

int QUARVE_drawtri(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c) { return drawTriangle(a, b, c); }

// count triangles of three indices each. The result is 1 if any was queued, and culled triangles
// do not count.
int QUARVE_drawtrimesh(int count, const void* base, const void* indices) {
    const Driver& d = driver();
    if (count <= 0 || !base || !indices) return 0;
    int drawn = 0;
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i)
        drawn |= drawTriangle(indexed(d, base, indices, 3 * i), indexed(d, base, indices, 3 * i + 1),
                              indexed(d, base, indices, 3 * i + 2));
    return drawn;
}

int QUARVE_drawtristrip(int count, const void* base, const void* indices) {
    Driver& d = driver();
    if (count <= 0 || !base || !indices) return 0;
    // count is in triangles, so the strip has count + 2 vertices. The fan below uses the same
    // count.
    if (!appendStrip(d, PtTriangleStrip, static_cast<uint32_t>(count) + 2,
                     [&](uint32_t i) { return indexed(d, base, indices, i); }))
        return 0;
    ++d.counters.strips;
    return 1;
}

int QUARVE_drawtrifan(int count, const void* base, const void* indices) {
    Driver& d = driver();
    if (count <= 0 || !base || !indices) return 0;
    if (!appendStrip(d, PtTriangleFan, static_cast<uint32_t>(count) + 2,
                     [&](uint32_t i) { return indexed(d, base, indices, i); }))
        return 0;
    ++d.counters.fans;
    return 1;
}

int QUARVE_drawtristrip_array(int triangles, const void* vertices) {
    const Driver& d = driver();
    if (triangles <= 0 || !vertices) return 0;
    int drawn = 0;
    for (uint32_t t = 0; t < static_cast<uint32_t>(triangles); ++t) {
        const uint32_t step = t / 2 * 2;  // two triangles per step of two elements
        // Triangles are queued one by one so each goes through the cull test. Odd ones swap their
        // last two vertices to keep the winding: t = 0 gives 0 1 2, t = 1 gives 1 3 2, t = 3 gives
        // 3 5 4.
        if (t % 2 == 0)
            drawn |= drawTriangle(element(d, vertices, step), element(d, vertices, step + 1),
                                  element(d, vertices, step + 2));
        else
            drawn |= drawTriangle(element(d, vertices, step + 1), element(d, vertices, step + 3),
                                  element(d, vertices, step + 2));
    }
    return drawn;
}

int QUARVE_drawtrifan_array(int triangles, const void* vertices) {
    const Driver& d = driver();
    if (triangles <= 0 || !vertices) return 0;
    int drawn = 0;
    for (uint32_t i = 0; i < static_cast<uint32_t>(triangles); ++i)
        drawn |= drawTriangle(element(d, vertices, 0), element(d, vertices, i + 1), element(d, vertices, i + 2));
    return drawn;
}

int QUARVE_drawquad(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c, const ScreenVertex* e) {
    return drawQuad(a, b, c, e);
}

int QUARVE_drawquadmesh(int count, const void* base, const void* indices) {
    const Driver& d = driver();
    if (count <= 0 || !base || !indices) return 0;
    int drawn = 0;
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i)
        drawn |= drawQuad(indexed(d, base, indices, 4 * i), indexed(d, base, indices, 4 * i + 1),
                          indexed(d, base, indices, 4 * i + 2), indexed(d, base, indices, 4 * i + 3));
    return drawn;
}

int QUARVE_drawline(const ScreenVertex* a, const ScreenVertex* b) { return drawLine(a, b); }

int QUARVE_drawlinemesh(int count, const void* base, const void* indices) {
    const Driver& d = driver();
    if (count <= 0 || !base || !indices) return 0;
    int drawn = 0;
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i)
        drawn |= drawLine(indexed(d, base, indices, 2 * i), indexed(d, base, indices, 2 * i + 1));
    return drawn;
}

int QUARVE_drawlinestrip(int count, const void* base, const void* indices) {
    Driver& d = driver();
    // count must be even and at least 2. The strip uses count + 1 indices, and count is added to
    // the line counter.
    if (count < 2 || count % 2 != 0 || !base || !indices) return 0;
    if (!appendStrip(d, PtLineStrip, static_cast<uint32_t>(count) + 1,
                     [&](uint32_t i) { return indexed(d, base, indices, i); }))
        return 0;
    d.counters.lines += count;
    return 1;
}

int QUARVE_drawlinestrip_array(int segments, const void* vertices) {
    const Driver& d = driver();
    if (segments <= 0 || !vertices) return 0;
    int drawn = 0;
    for (uint32_t i = 0; i < static_cast<uint32_t>(segments); ++i)
        drawn |= drawLine(element(d, vertices, i), element(d, vertices, i + 1));
    return drawn;
}

int QUARVE_drawpoint(const ScreenVertex* a) { return drawPoint(a); }

int QUARVE_drawpointmesh(int count, const void* base, const void* indices) {
    const Driver& d = driver();
    if (count <= 0 || !base || !indices) return 0;
    int drawn = 0;
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i) drawn |= drawPoint(indexed(d, base, indices, i));
    return drawn;
}

int QUARVE_drawpointstrip(int points, const void* vertices) {
    const Driver& d = driver();
    if (points <= 0 || !vertices) return 0;
    int drawn = 0;
    for (uint32_t i = 0; i < static_cast<uint32_t>(points); ++i) drawn |= drawPoint(element(d, vertices, i));
    return drawn;
}

int QUARVE_drawsprite(const ScreenVertex* a, const ScreenVertex* b) { return drawSprite(a, b); }

int QUARVE_drawspritemesh(int count, const void* base, const void* indices) {
    const Driver& d = driver();
    if (count <= 0 || !base || !indices) return 0;
    int drawn = 0;
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i)
        drawn |= drawSprite(indexed(d, base, indices, 2 * i), indexed(d, base, indices, 2 * i + 1));
    return drawn;
}

int QUARVE_flushwindow() {
    Driver& d = driver();
    flushBatch();
    // Pending vertices are drawn even when no scene is open.
    if (!d.sceneOpen) return 0;
    const bool ended = d.device && !failed(d.device->EndScene());
    d.sceneOpen = false;
    // Returns 0 after a successful EndScene and 1 when it failed or there was no device. The scene
    // counts as closed either way.
    return ended ? 0 : 1;
}

}  // extern "C"
