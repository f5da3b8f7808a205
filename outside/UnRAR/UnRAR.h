// The RAR reader library's interface as its callers use it: open an archive, walk its
// entry headers, skip or extract each entry, close. Records and result codes keep the
// library's layout and values; the functions are plain C exports of "UnRAR.so".
#pragma once

#include <cstdint>

extern "C" {

using RARHandle = void*;

// Open modes.
inline constexpr unsigned RAR_OM_LIST = 0;
inline constexpr unsigned RAR_OM_EXTRACT = 1;
// Operations of RARProcessFile.
inline constexpr int RAR_SKIP = 0;
inline constexpr int RAR_TEST = 1;
inline constexpr int RAR_EXTRACT = 2;

// Result codes.
inline constexpr int ERAR_SUCCESS = 0;
inline constexpr int ERAR_END_ARCHIVE = 10;
inline constexpr int ERAR_NO_MEMORY = 11;
inline constexpr int ERAR_BAD_DATA = 12;
inline constexpr int ERAR_BAD_ARCHIVE = 13;
inline constexpr int ERAR_UNKNOWN_FORMAT = 14;
inline constexpr int ERAR_EOPEN = 15;
inline constexpr int ERAR_ECREATE = 16;
inline constexpr int ERAR_ECLOSE = 17;
inline constexpr int ERAR_EREAD = 18;
inline constexpr int ERAR_EWRITE = 19;
inline constexpr int ERAR_SMALL_BUF = 20;
inline constexpr int ERAR_UNKNOWN = 21;
inline constexpr int ERAR_MISSING_PASSWORD = 22;

// Header flags.
inline constexpr unsigned RHDF_SPLITBEFORE = 0x01;
inline constexpr unsigned RHDF_SPLITAFTER = 0x02;
inline constexpr unsigned RHDF_ENCRYPTED = 0x04;
inline constexpr unsigned RHDF_SOLID = 0x10;
inline constexpr unsigned RHDF_DIRECTORY = 0x20;

// Host systems of an entry; attributes are read in the host's form.
inline constexpr unsigned RAR_HOST_MSDOS = 0;
inline constexpr unsigned RAR_HOST_OS2 = 1;
inline constexpr unsigned RAR_HOST_WIN32 = 2;
inline constexpr unsigned RAR_HOST_UNIX = 3;

struct RAROpenArchiveData {
    char* ArcName;        // archive path, Windows or Linux form
    unsigned OpenMode;    // RAR_OM_LIST or RAR_OM_EXTRACT
    unsigned OpenResult;  // out: ERAR_ code
    char* CmtBuf;         // optional buffer for the archive comment
    unsigned CmtBufSize;
    unsigned CmtSize;     // out
    unsigned CmtState;    // out: 0 no comment
};

struct RARHeaderData {
    char ArcName[260];
    char FileName[260];   // stored name with "\" separators, zero-terminated
    unsigned Flags;       // RHDF_ bits
    unsigned PackSize;
    unsigned UnpSize;
    unsigned HostOS;
    unsigned FileCRC;
    unsigned FileTime;    // MS-DOS date and time
    unsigned UnpVer;
    unsigned Method;
    unsigned FileAttr;
    char* CmtBuf;
    unsigned CmtBufSize;
    unsigned CmtSize;
    unsigned CmtState;
};

RARHandle RAROpenArchive(RAROpenArchiveData* archiveData);
int RARCloseArchive(RARHandle archive);
int RARReadHeader(RARHandle archive, RARHeaderData* headerData);
// Acts on the entry whose header was read last. RAR_EXTRACT writes it to destName (a
// file name; destPath alone is not supported); destPath is ignored when destName is set.
int RARProcessFile(RARHandle archive, int operation, char* destPath, char* destName);
void RARSetPassword(RARHandle archive, char* password);

// Function types for callers that bind the library at run time.
using RAROpenArchiveFn = RARHandle (*)(RAROpenArchiveData*);
using RARCloseArchiveFn = int (*)(RARHandle);
using RARReadHeaderFn = int (*)(RARHandle, RARHeaderData*);
using RARProcessFileFn = int (*)(RARHandle, int, char*, char*);
using RARSetPasswordFn = void (*)(RARHandle, char*);

}  // extern "C"
