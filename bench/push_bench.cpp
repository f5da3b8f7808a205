// Cost of the push library's whole run against the bare transfer it is built on: a
// package of one generated 200 MiB file on the loopback patch server, fetched, hashed,
// checked and installed by VRXPush.so (loaded as a game loads it), against libcurl
// writing the same bytes to a file. Prints both times and their ratio.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/LibraryLoader.h"
#include "platform/Registry.h"
#include "tests/peers/HttpPeer.h"
#include "tests/peers/PatchPackageWriter.h"

namespace fs = std::filesystem;

namespace {

// 200 MiB, 209,715,200 bytes, which both the plain download and the installed file must match
// exactly.
constexpr uint64_t kSize = 200ull << 20;
// Each figure is the fastest of this many rounds.
constexpr int kRounds = 3;
// The patch server address, port, public key and install path are written under these two keys
// below.
constexpr char kSystemKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor\\System";
constexpr char kVexmoorKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orrenbrook\\Vexmoor";

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// libcurl write callback; it returns the bytes written, and a shorter count than libcurl handed
// over makes the transfer fail.
size_t toFile(char* bytes, size_t size, size_t count, void* file)
{
    return std::fwrite(bytes, size, count, static_cast<FILE*>(file)) * size;
}

// The time covers opening the file, setting up the handle, the transfer and closing, and exits the
// program if the transfer failed or the file is not kSize bytes.
double plainDownload(const std::string& url, const fs::path& file)
{
    const auto start = Clock::now();
    FILE* output = std::fopen(file.c_str(), "wb");
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // An empty proxy string makes libcurl use no proxy, even one set in the environment.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, toFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, output);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    std::fclose(output);
    const double taken = seconds(start);
    if (code != CURLE_OK || fs::file_size(file) != kSize) {
        std::fprintf(stderr, "plain download failed: %s\n", curl_easy_strerror(code));
        std::exit(1);
    }
    return taken;
}

}  // namespace

int main()
{
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the new folder's name.
    char pattern[] = "/tmp/push-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const fs::path folder = pattern;
    ::setenv("PLATFORM_REGISTRY", (folder / "registry.reg").c_str(), 1);
    // The working directory becomes the temporary folder.
    fs::current_path(folder);

    std::printf("generating a package of %llu MiB...\n", static_cast<unsigned long long>(kSize >> 20));
    peers::TestSigningKey key(21);
    peers::PatchPackageWriter writer(folder / "server" / "System");
    writer.AddGeneratedFile("Data/big.bin", kSize, 77);
    writer.Publish("2", key);

    peers::HttpPeer peer;
    if (!peer.start())
        return 1;
    // The plain download fetches the same file from this served folder, so both paths move the
    // same bytes from the same peer.
    peer.serveFolder("/Lib/VRX/System/", folder / "server" / "System");
    platform::Registry& registry = platform::Registry::instance();
    registry.setString(kSystemKey, "PatchServerIP", "127.0.0.1");
    registry.setString(kSystemKey, "PatchServerPort", std::to_string(peer.port()));
    registry.setString(kSystemKey, "PatchPublicKey", key.PublicHex());
    registry.setString(kVexmoorKey, "InstallPath", (folder / "Install").string());

    // Global libcurl setup has to come before the first easy handle.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string url = peer.baseUrl() + "Lib/VRX/System/files/Data/big.bin";
    double plain = 1e9;
    for (int round = 0; round < kRounds; ++round)
        plain = std::min(plain, plainDownload(url, folder / "plain.bin"));
    fs::remove(folder / "plain.bin");

    // The library is loaded only after the plain rounds, so they run without it in the process.
    platform::ModuleHandle library = platform::LoadLibrary(VRXPUSH_LIBRARY_PATH);
    if (!library) {
        std::fprintf(stderr, "cannot load %s\n", VRXPUSH_LIBRARY_PATH);
        return 1;
    }
    // The three exports are taken by name and cast to the signatures they are called with below.
    auto enqueue = reinterpret_cast<int32_t (*)(int32_t)>(platform::GetProcAddress(library, "VRXPush_EnQSystemPatch"));
    auto startUpdates = reinterpret_cast<int32_t (*)()>(platform::GetProcAddress(library, "VRXPush_StartUpdates"));
    auto status = reinterpret_cast<int32_t (*)(uint32_t*, uint32_t*)>(
        platform::GetProcAddress(library, "VRXPush_GetUpdateStatus"));
    double full = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        std::error_code ignored;
        // Each round starts with no Install folder, so it installs from scratch.
        fs::remove_all(folder / "Install", ignored);  // each round installs anew
        const auto start = Clock::now();
        enqueue(0);
        startUpdates();
        int32_t result = 0;
        // Polls once a millisecond until the status reaches 5 or more; only exactly 5 counts as
        // success, and the polling adds up to about a millisecond to the time.
        while ((result = status(nullptr, nullptr)) < 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double taken = seconds(start);
        // Success also requires the installed copy under Install/System/Data to be exactly kSize
        // bytes.
        if (result != 5 || fs::file_size(folder / "Install" / "System" / "Data" / "big.bin") != kSize) {
            std::fprintf(stderr, "the push run failed with status %d\n", result);
            return 1;
        }
        full = std::min(full, taken);
    }
    platform::FreeLibrary(library);
    peer.stop();

    // 200 for kSize, giving the MiB/s figures below.
    const double mib = static_cast<double>(kSize) / (1 << 20);
    std::printf("plain libcurl download to a file: %.3f s (%.0f MiB/s)\n", plain, mib / plain);
    std::printf("VRXPush run (download, hash, install): %.3f s (%.0f MiB/s)\n", full, mib / full);
    // Above 1.0 means the full push run is slower than the bare transfer.
    std::printf("ratio VRXPush / plain: %.2f\n", full / plain);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
