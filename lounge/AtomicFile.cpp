/*
 * Writes whole files through a temporary file beside the target that is renamed over it, and reads
 * the head of small text files and splits it into lines. writeFileAtomically creates the
 * temporary, restricts it when asked, writes and flushes it, then renames; any failing step
 * removes the temporary and reports which step failed. readFileHead caps how much is read, and
 * splitTextLines caps how many lines are kept.
 */
#include "lounge/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <random>
#include <system_error>

namespace lounge {
namespace fs = std::filesystem;

namespace {

fs::path temporaryBeside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    static const unsigned salt = std::random_device{}();
    // A process-wide salt plus a counter gives each call in one process its own name, for example
    // ".hosts.tmp<salt>-0" and then "-1". The leading dot and the same folder keep the rename
    // within one folder.
    std::string name = "." + target.filename().string() + ".tmp" + std::to_string(salt) + "-" +
                       std::to_string(counter.fetch_add(1));
    return target.parent_path() / name;
}

void setError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

}  // namespace

bool writeFileAtomically(const fs::path& target, std::string_view bytes, FileAccess access,
                         std::string* error) {
    const fs::path temp = temporaryBeside(target);
    std::error_code ec;
    {
        // Created empty first: the owner-only mode is set before a single byte of
        // content exists in it.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            setError(error, "cannot create " + temp.string());
            return false;
        }
        if (access == FileAccess::OwnerOnly) {
            fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::replace, ec);
            // The temporary is removed on this and every later failure, so a failed call leaves no
            // stray file behind.
            if (ec) {
                out.close();
                fs::remove(temp, ec);
                setError(error, "cannot restrict permissions of " + temp.string());
                return false;
            }
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing before the check makes a failed write show in the stream state now, not only
        // when the stream is destroyed.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            setError(error, "cannot write " + temp.string());
            return false;
        }
    }
    // The stream has closed at the end of the block above, so the rename moves a complete file.
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        setError(error, "cannot replace " + target.string());
        return false;
    }
    return true;
}

std::vector<std::string> splitTextLines(std::string_view text, std::size_t maxLines) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Empty text gives no lines; "a\n" gives only "a", with no empty line after it, while "\n\n"
    // gives two empty lines.
    while (start < text.size() && lines.size() < maxLines) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        // A "\r\n" pair counts as one ending: "a\r\nb\rc" splits into "a", "b" and "c".
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

bool readFileHead(const fs::path& file, std::string& bytes, std::size_t maxBytes) {
    bytes.clear();
    std::error_code ec;
    // A directory is refused here instead of relying on the stream to fail on it.
    if (fs::is_directory(file, ec))
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    char buffer[8192];
    while (in && bytes.size() < maxBytes) {
        const std::size_t want = std::min(sizeof buffer, maxBytes - bytes.size());
        in.read(buffer, static_cast<std::streamsize>(want));
        // gcount counts the bytes of a short last read, which sets failbit at the end of the file
        // and ends the loop.
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end of the file is not a failure; only badbit is. A maxBytes of 0 gives empty
    // bytes and true.
    return !in.bad();
}

}  // namespace lounge
