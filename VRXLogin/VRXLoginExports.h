// The exported C interface of the login library. Only the names listed in VRXLogin.map
// are visible in the shared library; no exception leaves an export.
//
// Every operation that connects takes, after its own arguments, the cancel callback and
// its argument (either may be null). A null argument where a record or text is needed
// gives the code of its position (-60 for the first to -64 for the fifth) before
// anything is logged or sent.
#pragma once

#include <cstdint>

#include "VRXLogin/LoginConnection.h"
#include "VRXLogin/LoginRecords.h"

#define VRXLOGIN_EXPORT __attribute__((visibility("default")))

extern "C" {

// Sets the login server's host (at most 255 characters) and port.
VRXLOGIN_EXPORT void VRXSetLoginServer(const char* host, uint16_t port);

// 0x0501. 0 with the customer record filled (every text terminated in its field); -11 the
// server does not know the user; -106 not authorized; -32 no connection; -1 other reply.
// The record is listed on standard output after every reply read.
VRXLOGIN_EXPORT int32_t VRXUserLogin(const char* userName, const char* password, const char* gameName,
                                     CustomerRecord* record, VRXCancelCallback cancel, void* cancelArgument);
// 0x0506: the record in, the server's record back. 0, -11, -32, -1.
VRXLOGIN_EXPORT int32_t VRXCreateObAccount(CustomerRecord* record, VRXCancelCallback cancel, void* cancelArgument);
// 0x0508: the record in, the server's record back. 0, -11, -107 short reply, -1.
VRXLOGIN_EXPORT int32_t VRXUpdateObAccount(CustomerRecord* record, VRXCancelCallback cancel, void* cancelArgument);
// 0x050F. 0, -11 unknown game user, -32, -1.
VRXLOGIN_EXPORT int32_t VRXLogOutGameUser(uint32_t gameUserId, VRXCancelCallback cancel, void* cancelArgument);
// 0x021F: the game's current version text into version[32], always terminated. 0, -60
// null or empty game name, -61 null buffer, -32, -1.
VRXLOGIN_EXPORT int32_t VRXGetGameVersion(const char* gameName, char* version, VRXCancelCallback cancel,
                                          void* cancelArgument);
// 0x0521: subject (64 bytes) and report (1024 bytes), longer texts cut. 0 or -1.
VRXLOGIN_EXPORT int32_t VRXFileBugReport(uint32_t firstValue, uint32_t secondValue, const char* subject,
                                         const char* report, VRXCancelCallback cancel, void* cancelArgument);
// Not implemented by the protocol: -27 and -1, nothing is sent.
VRXLOGIN_EXPORT int32_t VRXLogOutUser();
VRXLOGIN_EXPORT int32_t VRXGetNextServer();

}  // extern "C"
