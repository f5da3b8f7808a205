// One queued package on its way through the update phases: the package, its stage
// folder and server URL, the updater's handle, its progress and its manifest.
//
// A channel lives on the heap at one address from enqueue until it is deleted after
// mrbTermUpdate has returned, because the updater keeps that address as its callback
// context. The worker owns a channel while a run steps it; see PushEngine for the locks.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "outside/mrbupd/mrbupd.h"

class PushEngine;

// Channel phases. Failures are 6 and above; once failed, a channel stays failed.
enum ChannelPhase : int32_t {
    kPhaseInit = 0,
    kPhaseInitialised = 1,
    kPhasePrepared = 2,
    kPhaseUpdateAvailable = 3,
    kPhaseDownloaded = 4,
    kPhaseDone = 5,
    kPhaseFailed = 6,            // default error level
    kPhaseFailedIncomplete = 7,  // some updater errors, or files left for Pelloran
    kPhaseFailedNetwork = 8,
    kPhaseFailedMissing = 9,
    kPhaseFailedWrite = 10,
};

struct PatchChannel {
    std::string dir;    // target folder, without trailing backslashes
    std::string name;   // package name on the server
    uint32_t maxBandwidth = 0;
    std::string stage;  // dir + "\Stage"
    std::string url;    // "http://host:port/name"

    MRBHANDLE handle = nullptr;
    uint64_t downloaded = 0;
    uint64_t total = 0;
    int32_t phase = kPhaseInit;
    // Set when VRXPush_DeQPatch took the channel out of a running update: it has been
    // terminated and is only waiting to be deleted when the run ends.
    bool dequeued = false;
    PushEngine* owner = nullptr;

    // The manifest: relative paths of the files the updater installed into the stage.
    // Null while closed.
    std::unique_ptr<std::fstream> manifest;

    std::string ManifestPath() const { return stage + "\\manifest.txt"; }
    // Opens the manifest for reading and writing, created empty. False when it cannot be
    // opened (the channel then has no manifest).
    bool OpenManifest();
    void CloseManifest();
    // Appends one line to an open manifest; nothing when closed.
    void AppendManifestLine(const std::string& line);
    // Every line of the open manifest from its beginning (lines of up to 255 characters,
    // up to the first empty line); writing goes on at the end afterwards. Empty when closed.
    std::vector<std::string> ReadManifestFromStart();
};
