/* mrbupd: the outside updater library that VRXPush drives.
 *
 * The updater fetches a package from a patch server into a stage folder, tells its
 * caller what it does through a status callback (events and progress) and lets the
 * caller tell it where installed files ended up. Every call of one handle runs on the
 * caller's thread, and the callbacks come back on that same thread from inside the call.
 *
 * Paths handed in and out are texts as the caller wrote them (Windows separators allowed);
 * the updater maps them onto the file system itself.
 */
#ifndef MRBUPD_H
#define MRBUPD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One update of one package; opaque to the caller. */
typedef struct mrbUpdateState* MRBHANDLE;

/* Status and progress: event code, its text (a path, a percentage, or null) and the
 * context given to mrbInitUpdate. A non-zero answer asks the updater to stop the call in
 * progress; that call then fails. */
typedef int (*mrbStatusCallback)(uint16_t code, const char* text, void* context);

/* Proxy credentials the caller may fill in when the proxy asks for them. */
typedef struct mrbProxyAuthority {
    const char* proxy;  /* the proxy that asks (host[:port]); may be null */
    const char* realm;  /* its realm; may be null */
    char user[256];     /* filled by the callback, zero-terminated; empty: none */
    char password[256];
} mrbProxyAuthority;

/* Called with the record to fill (null when the updater has none to offer) and the
 * context. Non-zero: the record was filled. */
typedef int (*mrbProxyAuthorityCallback)(mrbProxyAuthority* authority, void* context);

/* The parameter block of mrbInitUpdate, fields in this order. Pointer-sized fields where
 * a 32-bit build kept pointers; the two reserved words stay 0. */
typedef struct mrbInitParams {
    const char* baseDirectory;                  /* stage folder the package is fetched into */
    mrbStatusCallback statusCallback;
    uintptr_t reserved1;                        /* 0 */
    mrbProxyAuthorityCallback proxyAuthorityCallback;
    const char* applicationName;                /* "VRXPush.DLL" */
    void* context;                              /* handed back to both callbacks */
    uint32_t options;                           /* MRB_INIT_OPTIONS */
    const char* url;                            /* "http://host:port/package" */
    uintptr_t reserved2;                        /* 0 */
} mrbInitParams;

enum {
    MRB_INIT_OPTIONS = 32,   /* the options VRXPush passes to mrbInitUpdate */
    MRB_PREPARE_FLAGS = 3,   /* mrbPrepareEx and mrbVerifyEx: check contents and sizes */
};

/* Results of mrbIsUpdateAvailable. */
enum { MRB_UPDATE_ERROR = -1, MRB_NO_UPDATE = 0, MRB_UPDATE_AVAILABLE = 1 };

/* Event codes of the status callback. */
enum {
    MRB_EVENT_TRANSFER_FIRST = 100, MRB_EVENT_TRANSFER_LAST = 104,
    MRB_EVENT_INSTALLING = 105,     /* a new list of installed files begins */
    MRB_EVENT_INSTALL = 106,        /* text: relative path of an installed file */
    MRB_EVENT_REPAIRING = 107,
    MRB_EVENT_NO_CHANGES = 108,
    MRB_EVENT_UPDATE_AVAILABLE = 109,
    MRB_EVENT_DONE = 110,
    MRB_EVENT_CREATE = 200,         /* text: relative path of a created file */
    MRB_EVENT_UPDATE = 201,
    MRB_EVENT_MKDIR = 202,
    MRB_EVENT_DELETE = 203,
    MRB_EVENT_BUILD = 204,          /* text: relative path of a built file */
    MRB_EVENT_MISSING = 300,        /* 300-306: problems found with local files */
    MRB_EVENT_MODIFIED = 306,
    MRB_EVENT_UNDO_CREATE = 400,    /* 400-403: a failed update is rolled back */
    MRB_EVENT_UNDO_DELETE = 403,
    MRB_EVENT_SIGNED = 500,
    MRB_EVENT_SIGNED_NO_SECURITY = 501,
    MRB_EVENT_SIGNED_NEW_CERTIFICATE = 502,
    MRB_EVENT_NOT_SIGNED = 503,
    MRB_EVENT_NO_LONGER_SIGNED = 504,
    MRB_EVENT_SECURE_CONNECTION = 505,
    MRB_EVENT_NO_SECURE_SOCKETS = 506,
    MRB_EVENT_START_PROGRESS = 5009,
    MRB_EVENT_PROGRESS = 5011,      /* text: whole percent, then "%" (as in "40%") */
    MRB_EVENT_DONE_PROGRESS = 5012,
};

/* Error events this updater sends (any other code in the callback is an error too). */
enum {
    MRB_ERROR_CONNECT = 1000,          /* network: cannot reach the patch server */
    MRB_ERROR_HOST_NOT_FOUND = 1001,   /* network: the host name does not resolve */
    MRB_ERROR_TRANSFER = 1002,         /* network: the connection broke off */
    MRB_ERROR_NOT_ON_SERVER = 1004,    /* the server has no such package */
    MRB_ERROR_FILE_NOT_ON_SERVER = 1007, /* a file the package lists is missing on the server */
    MRB_ERROR_CANNOT_WRITE = 1010,     /* a stage or target file cannot be written */
    MRB_ERROR_GENERAL = 1099,          /* anything else (bad reply, bad package data) */
};

MRBHANDLE mrbInitUpdate(const mrbInitParams* params);
/* Caps the receive rate, in bytes per second; 0 = no cap. */
void mrbSetMaxReceiveRate(MRBHANDLE handle, uint32_t bytesPerSecond);
int mrbSetProperty(MRBHANDLE handle, const char* name, const char* value);
int mrbRemoveProperty(MRBHANDLE handle, const char* name);
/* Non-zero when the stage needs a prepare before the check. */
int mrbIsPrepareNeeded(MRBHANDLE handle);
/* 0 = success. */
int mrbPrepareEx(MRBHANDLE handle, int flags, void* reserved1, void* reserved2);
/* 0 = the stage matches what it should hold. */
int mrbVerifyEx(MRBHANDLE handle, int flags);
/* MRB_UPDATE_AVAILABLE with *bytes = the download size, MRB_NO_UPDATE, MRB_UPDATE_ERROR. */
int mrbIsUpdateAvailable(MRBHANDLE handle, uint64_t* bytes);
/* Fetches the update into the stage; greater than 0 = failure. */
int mrbUpdate(MRBHANDLE handle, int reserved1, int reserved2);
/* Tells the updater that the file it knows by relativeName now lives at fullPath. */
int mrbSetLocation(MRBHANDLE handle, const char* relativeName, const char* fullPath);
/* Removes what the updater keeps in the stage of an earlier, failed run. */
int mrbClean(MRBHANDLE handle);
/* Ends the update; the handle is gone afterwards. */
void mrbTermUpdate(MRBHANDLE handle);

#ifdef __cplusplus
}
#endif

#endif /* MRBUPD_H */
