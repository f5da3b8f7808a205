/*
 * Adapts libarchive's RAR and RAR5 reader to the record-and-result-code interface of the library.
 * open checks the mapped path, then hands an opened libarchive reader to a RarArchive, which owns
 * it until destruction. readHeader advances the reader and remembers the entry in m_entry;
 * processFile must follow, and it consumes that entry's data once by skipping, testing or
 * extracting it. Extraction streams the data into a fresh temporary file beside the target, then
 * syncs and closes it. The temporary is renamed over the target only when every step succeeded and
 * is unlinked otherwise.
 */
#include "outside/UnRAR/RarArchive.h"

#include "platform/WindowsPath.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>

namespace unrar {
namespace fs = std::filesystem;
namespace {

// Copies at most 259 bytes and always terminates, so an overlong text is cut. For example, a
// 300-byte text fills bytes 0 to 258 and puts the terminator at byte 259. readHeader avoids
// cutting file names by checking their length first.
void copyText(char (&field)[260], std::string_view text)
{
    const size_t n = std::min(text.size(), sizeof field - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// Packs a local time into the MS-DOS layout: years since 1980 in bits 25 to 31, month in 21 to 24,
// day in 16 to 20, hour in 11 to 15, minute in 5 to 10, and halved seconds in 0 to 4. Seconds 45
// are stored as 22, so odd seconds round down. Times before 1980, or times localtime_r cannot
// convert, give 0.
unsigned dosTime(time_t when)
{
    struct tm t {};
    if (!localtime_r(&when, &t) || t.tm_year < 80) return 0;
    return (static_cast<unsigned>(t.tm_year - 80) << 25) | (static_cast<unsigned>(t.tm_mon + 1) << 21) |
           (static_cast<unsigned>(t.tm_mday) << 16) | (static_cast<unsigned>(t.tm_hour) << 11) |
           (static_cast<unsigned>(t.tm_min) << 5) | (static_cast<unsigned>(t.tm_sec) / 2);
}

// Loops because write may accept fewer bytes than asked. It retries after EINTR and returns false
// on any other error, with part of the data possibly already written. A size of 0 returns true
// without calling write.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A new file beside `target` that nobody else has opened: O_EXCL refuses any name that
// exists, O_NOFOLLOW refuses a planted link.
int createTemporary(const fs::path& target, fs::path& temp)
{
    // The random_device is shared by every call, and each call seeds its own generator from it.
    static std::random_device seed;
    std::mt19937_64 random(seed());
    // A target with no folder part, such as "out.txt", puts the temporary in the current folder.
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        // The mask keeps 48 bits, printed as exactly 12 hex digits. Target out.txt thus gets a
        // name such as ".out.txt.00000000002a.part".
        std::snprintf(suffix, sizeof suffix, ".%012llx", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        // The temporary sits in the target's own folder, so the later rename never crosses file
        // systems.
        temp = folder / ("." + target.filename().string() + suffix + ".part");
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            (void)::fchmod(fd, 0644);  // the umask may have taken bits away
            return fd;
        }
        // Only a name clash is retried, up to 100 times. Any other failure, such as a missing
        // folder or no write permission, returns -1 at once with errno left from open.
        if (errno != EEXIST) return -1;
    }
    return -1;
}

}  // namespace

std::unique_ptr<RarArchive> RarArchive::open(std::string_view path, unsigned mode, unsigned& result)
{
    const fs::path file = platform::mapPath(path);
    // The plain read-only open separates a file that cannot be opened (ERAR_EOPEN) from one
    // libarchive rejects (ERAR_BAD_ARCHIVE). An empty mapped path counts as not openable.
    const int probe = file.empty() ? -1 : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (probe < 0) {
        result = ERAR_EOPEN;
        return nullptr;
    }
    ::close(probe);
    // Freed here until the archive object holds it, also when making that object throws.
    struct Free {
        void operator()(archive* reader) const { archive_read_free(reader); }
    };
    std::unique_ptr<archive, Free> reader(archive_read_new());
    if (!reader) {
        result = ERAR_NO_MEMORY;
        return nullptr;
    }
    // Only the RAR and RAR5 formats are enabled, so an archive in any other format fails the open
    // below with ERAR_BAD_ARCHIVE.
    archive_read_support_format_rar(reader.get());
    archive_read_support_format_rar5(reader.get());
    if (archive_read_open_filename(reader.get(), file.c_str(), 64 * 1024) != ARCHIVE_OK) {
        result = ERAR_BAD_ARCHIVE;
        return nullptr;
    }
    // Header records show the caller's path as given, not the mapped one.
    std::string shownPath(path);
    // The constructor is private, so make_unique cannot reach it. If new throws here, reader still
    // owns the handle and frees it.
    auto opened = std::unique_ptr<RarArchive>(new RarArchive(reader.get(), std::move(shownPath), mode));
    // Ownership passes only after the object exists; from here its destructor frees the reader.
    reader.release();
    result = ERAR_SUCCESS;
    return opened;
}

RarArchive::RarArchive(archive* reader, std::string shownPath, unsigned mode)
    : m_reader(reader), m_shownPath(std::move(shownPath)), m_mode(mode)
{
}

RarArchive::~RarArchive()
{
    archive_read_free(m_reader);
}

int RarArchive::readHeader(RARHeaderData& header)
{
    // Clearing m_entry first means a failed or final read leaves processFile nothing to act on, so
    // it returns ERAR_UNKNOWN. On those returns the caller's record is left untouched.
    m_entry = nullptr;
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(m_reader, &entry);
    if (status == ARCHIVE_EOF) return ERAR_END_ARCHIVE;
    // ARCHIVE_WARN still yields a usable header; any status other than OK, WARN or EOF becomes
    // ERAR_BAD_DATA.
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return ERAR_BAD_DATA;
    m_entry = entry;

    // Zeroing first makes an overlong name leave FileName empty instead of keeping bytes from an
    // earlier record.
    std::memset(header.ArcName, 0, sizeof header.ArcName);
    std::memset(header.FileName, 0, sizeof header.FileName);
    copyText(header.ArcName, m_shownPath);
    // libarchive hands names back with "/"; callers of this library expect "\". A name
    // that does not fit is given as empty rather than cut into a different name.
    const char* stored = archive_entry_pathname(entry);
    std::string name = stored ? stored : "";
    std::replace(name.begin(), name.end(), '/', '\\');
    // The check is strict: a 259-byte name fits with its terminator, and a 260-byte name does not.
    if (name.size() < sizeof header.FileName) copyText(header.FileName, name);

    const mode_t mode = archive_entry_mode(entry);
    header.Flags = 0;
    if (AE_IFDIR == (mode & AE_IFMT)) header.Flags |= RHDF_DIRECTORY;
    if (archive_entry_is_data_encrypted(entry)) header.Flags |= RHDF_ENCRYPTED;
    // An unset size is reported as 0. Sizes of 4 GiB or more keep only their low 32 bits, so
    // 0x100000005 bytes shows as 5.
    const uint64_t size = archive_entry_size_is_set(entry) ? static_cast<uint64_t>(archive_entry_size(entry)) : 0;
    header.UnpSize = static_cast<unsigned>(size & 0xFFFFFFFFu);
    header.PackSize = 0;  // libarchive does not tell the packed size
    // libarchive gives every entry a Unix mode, whatever system stored it; the record
    // says so, and the attributes are that mode.
    header.HostOS = RAR_HOST_UNIX;
    header.FileAttr = static_cast<unsigned>(mode);
    header.FileCRC = 0;
    header.FileTime = archive_entry_mtime_is_set(entry) ? dosTime(archive_entry_mtime(entry)) : 0;
    // Fields libarchive gives no value for are zeroed so none keeps a value from an earlier call.
    header.UnpVer = 0;
    header.Method = 0;
    header.CmtSize = 0;
    header.CmtState = 0;
    return ERAR_SUCCESS;
}

int RarArchive::processFile(int operation, const char* destName)
{
    if (!m_entry) return ERAR_UNKNOWN;
    archive_entry* entry = m_entry;
    // Because m_entry is cleared before anything else, a second call for the same header returns
    // ERAR_UNKNOWN, whatever happens below.
    m_entry = nullptr;  // each header is processed once
    if (m_mode == RAR_OM_LIST || operation == RAR_SKIP)
        return archive_read_data_skip(m_reader) == ARCHIVE_OK ? ERAR_SUCCESS : ERAR_BAD_DATA;
    // Encrypted entries are refused before any data is read. With no password the result is
    // ERAR_MISSING_PASSWORD, and with one it is ERAR_UNKNOWN_FORMAT, because the stored password
    // is only tested for being empty.
    if (archive_entry_is_data_encrypted(entry))
        return m_password.empty() ? ERAR_MISSING_PASSWORD : ERAR_UNKNOWN_FORMAT;
    // readData and extract need the entry for its size and type, so the entry is restored while
    // they run and cleared again afterwards.
    m_entry = entry;
    // Any operation other than RAR_TEST or RAR_EXTRACT reads no data and returns ERAR_UNKNOWN.
    int result = ERAR_UNKNOWN;
    if (operation == RAR_TEST) {
        bool mismatch = false;
        result = readData(-1, mismatch);
        if (result == ERAR_SUCCESS && mismatch) result = ERAR_BAD_DATA;
    } else if (operation == RAR_EXTRACT) {
        result = extract(destName);
    }
    m_entry = nullptr;
    return result;
}

// Reads the current entry's data to its end, writing each chunk to outFd unless outFd is negative,
// as for RAR_TEST. A read error stops with ERAR_BAD_DATA and a failed write with ERAR_EWRITE; both
// leave sizeMismatch untouched. When the header gave a size, a different byte count sets
// sizeMismatch; for example, 300 announced and 200 read.
int RarArchive::readData(int outFd, bool& sizeMismatch)
{
    char buffer[64 * 1024];
    uint64_t total = 0;
    for (;;) {
        const la_ssize_t n = archive_read_data(m_reader, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) return ERAR_BAD_DATA;
        total += static_cast<uint64_t>(n);
        if (outFd >= 0 && !writeAll(outFd, buffer, static_cast<size_t>(n))) return ERAR_EWRITE;
    }
    sizeMismatch = archive_entry_size_is_set(m_entry) &&
                   total != static_cast<uint64_t>(archive_entry_size(m_entry));
    return ERAR_SUCCESS;
}

int RarArchive::extract(const char* destName)
{
    // Only plain files are written; folders, links and devices are not created.
    if ((archive_entry_mode(m_entry) & AE_IFMT) != AE_IFREG || archive_entry_hardlink(m_entry)) {
        // Skipping moves the reader to the end of the entry so the next readHeader still works;
        // the skip's own result is ignored because the refusal code is what gets returned.
        archive_read_data_skip(m_reader);
        return ERAR_ECREATE;
    }
    // A null or empty name is refused rather than derived from the stored entry name.
    if (!destName || !*destName) {
        archive_read_data_skip(m_reader);
        return ERAR_ECREATE;
    }
    const fs::path target = platform::mapPath(destName);
    fs::path temp;
    // On failure no temporary exists, so there is nothing to remove.
    const int fd = createTemporary(target, temp);
    if (fd < 0) {
        archive_read_data_skip(m_reader);
        return ERAR_ECREATE;
    }
    bool mismatch = false;
    int result = readData(fd, mismatch);
    if (result == ERAR_SUCCESS && mismatch) result = ERAR_BAD_DATA;
    // The fsync puts the data on disk before the target name can point at it.
    if (result == ERAR_SUCCESS && ::fsync(fd) != 0) result = ERAR_EWRITE;
    // Close runs even after an earlier failure so the descriptor is not kept open. Its own error
    // counts only when nothing failed before it.
    if (::close(fd) != 0 && result == ERAR_SUCCESS) result = ERAR_EWRITE;
    // rename replaces whatever the target name is, a link included, without following it.
    if (result == ERAR_SUCCESS && ::rename(temp.c_str(), target.c_str()) != 0) result = ERAR_ECREATE;
    // Any failed step, the size check included, removes the temporary, so the old target stays as
    // it was.
    if (result != ERAR_SUCCESS) ::unlink(temp.c_str());
    return result;
}

}  // namespace unrar
