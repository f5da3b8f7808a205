// Operations whose device work is not built yet: they answer as they do without a
// device (nothing drawn, no texture, no lock).
#include "dx8/Driver.h"


extern "C" {

// Accepts any handle and reports success without binding a texture.
int QUARVE_settexture(TextureHandle) { return 1; }
// Allocation answers handle 0, meaning no texture, and freeing and both updates answer 0 as well.
TextureHandle QUARVE_talloc(int, int, int, int, int) { return 0; }
int QUARVE_tfree(TextureHandle) { return 0; }
TextureHandle QUARVE_tupdate(TextureHandle, const void*, const void*) { return 0; }
TextureHandle QUARVE_tupdaterect(TextureHandle, const void*, const void*, int, int, int, int, int, int) { return 0; }
int QUARVE_treset() { return 0; }
// Every draw call answers 0, meaning nothing was drawn, whatever its vertices or count.
int QUARVE_drawtri(const ScreenVertex*, const ScreenVertex*, const ScreenVertex*) { return 0; }
int QUARVE_drawtrimesh(int, const void*, const void*) { return 0; }
int QUARVE_drawtristrip(int, const void*, const void*) { return 0; }
int QUARVE_drawtrifan(int, const void*, const void*) { return 0; }
int QUARVE_drawtristrip_array(int, const void*) { return 0; }
int QUARVE_drawtrifan_array(int, const void*) { return 0; }
int QUARVE_drawquad(const ScreenVertex*, const ScreenVertex*, const ScreenVertex*, const ScreenVertex*) { return 0; }
int QUARVE_drawquadmesh(int, const void*, const void*) { return 0; }
int QUARVE_drawline(const ScreenVertex*, const ScreenVertex*) { return 0; }
int QUARVE_drawlinemesh(int, const void*, const void*) { return 0; }
int QUARVE_drawlinestrip(int, const void*, const void*) { return 0; }
int QUARVE_drawlinestrip_array(int, const void*) { return 0; }
int QUARVE_drawpoint(const ScreenVertex*) { return 0; }
int QUARVE_drawpointmesh(int, const void*, const void*) { return 0; }
int QUARVE_drawpointstrip(int, const void*) { return 0; }
int QUARVE_drawsprite(const ScreenVertex*, const ScreenVertex*) { return 0; }
int QUARVE_drawspritemesh(int, const void*, const void*) { return 0; }
// The window calls answer 0, except destroying a window, which reports success.
int QUARVE_flushwindow() { return 0; }
int QUARVE_window(int) { return 0; }
int QUARVE_createwindow(int, int, int, int) { return 0; }
int QUARVE_getwindowtexture(int) { return 0; }
int QUARVE_destroywindow(int) { return 1; }
int QUARVE_clearwindow() { return 0; }
// Clipping answers 0 for any rectangle, as happens when no device is ready.
int QUARVE_clip(int, int, int, int) { return 0; }
// No lock is handed out, so the rectangle reads and writes below copy nothing and answer 0.
LockInfo* QUARVE_lockwindow() { return nullptr; }
// Unlocking answers 1, as the lock release does when nothing is locked.
int QUARVE_unlockwindow(int) { return 1; }
int QUARVE_readrect(int, int, int, int, void*) { return 0; }
int QUARVE_writerect(int, int, int, int, const void*) { return 0; }
int QUARVE_readrect_pitch(int, int, int, int, void*, int) { return 0; }
int QUARVE_writerect_pitch(int, int, int, int, const void*, int) { return 0; }
// A page flip presents nothing and answers 0, and sync answers 0 for every mode.
int QUARVE_pageflip() { return 0; }
int QUARVE_sync(int) { return 0; }

}  // extern "C"
