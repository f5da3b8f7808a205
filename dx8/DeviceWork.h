// Device work shared by the state model, the vertex batch, the textures and the frame
// buffer: the scene and batch discipline every device-touching call follows, and what a
// mode set or a device reset needs redone.
#pragma once

#include <cstdint>

#include "dx8/Driver.h"

namespace quarve {

// Opens a scene when none is open and draws the pending batch; false without a ready
// device (nothing may touch it then).
bool prepareDevice();

// Draws the pending batch entries; later entries continue behind them in the buffer.
void flushBatch();
// Empties the batch and starts refilling the buffer from vertex 0; the next lock
// discards what the buffer held.
void restartBatch();
// Creates the batch's vertex buffer (dynamic, default pool) when there is none.
void createVertexBatch();

// Colour and fog pass on one copied vertex.
void colourPass(const Driver& d, ScreenVertex& vertex);

// Fog table: the default ramp, or a 64-byte table expanded to 256 entries.
void setDefaultFogTable(Driver& d);
void expandFogTable(Driver& d, const uint8_t* source);

// Textures: the live record behind a host handle, or null for unknown and freed ones.
TextureRecord* findTexture(intptr_t handle);
// Frees every record (the device's textures and palette numbers with them).
void freeAllTextures();
// Binds again what the driver had bound (after a device reset forgot it).
void rebindTextures();

// Frame buffer: releases the host's lock if one is held; the unlock result (1 when
// nothing was locked).
int releaseLock();
// Sets the viewport from the clip rectangle (the whole mode without one).
bool applyViewport();

// After a device reset: the fixed states, every state applied since the mode set, the
// viewport and the texture bindings, as the driver believes them to be.
void applyFixedStates(Driver& d);
void reapplyDeviceStates();
// Forgets which states were applied (a mode set starts from the device's defaults).
void clearAppliedStates();
void noteAppliedState(int id, int stage);

}  // namespace quarve
