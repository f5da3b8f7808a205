// Start and end of the login library's service in a process (what the loader's attach
// and detach notifications do), and the library-wide connection lock.
#pragma once

#include "VRXLogin/ConnectionLock.h"

// First attach: opens "VRXLogin_Log.txt", writes "Start VRXLogin Log" and the module's
// version line. Every attach is counted.
void LoginLibraryAttach();
// Last detach: writes "End Log" and closes the log.
void LoginLibraryDetach();
int LoginLibraryAttachCount();

// The one connection lock of the process. Never destroyed: a worker still running at
// exit finds it.
ConnectionLock& TheConnectionLock();

// Keeps this library loaded until the process ends, once a worker thread has been
// started (later calls do nothing): a worker then always finishes and calls back, even
// when the game unloads the library meanwhile, and the unload's "End Log" comes at exit.
// Before that, an unload still unloads.
void PinLoginLibrary();
