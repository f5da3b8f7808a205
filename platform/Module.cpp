/*
 * Finds loaded modules by address or by name and reads the FileVersion note out of ELF files. Both
 * lookups walk the process's loaded objects with dl_iterate_phdr, and the name lookup compares
 * names after moduleStem has reduced them to a lower-case stem. The version reader is one template
 * that works on a file (FileBytes) or on bytes in memory (MemoryBytes), since both offer the same
 * ok/size/read calls. It looks up the ".note.fileversion" section by name first and falls back to
 * the PT_NOTE segments only when the section table is unusable. Each read is bounds-checked, and
 * the public entry points turn exceptions into nullopt.
 */
#include "platform/Module.h"

#include <link.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace platform {
namespace fs = std::filesystem;
namespace {

// Only the ASCII letters A to Z change, whatever the locale, so bytes of 0x80 and above pass
// through as they are.
std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// File name without path, lower case, without ".dll"/".exe" or ".so[.N...]".
std::string moduleStem(std::string_view name) {
    auto slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    std::string s = lowerAscii(name);
    auto endsWith = [&](std::string_view tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (endsWith(".dll") || endsWith(".exe")) {
        s.resize(s.size() - 4);
    } else {
        // A ".so" counts only when nothing follows it, or a dot and then only digits and dots.
        // Examples: "libfoo.so.1.2" becomes "libfoo", and "a.sox.so" skips the ".so" at 1 (tail
        // "x.so") and is cut at 5, giving "a.sox". A lone trailing "." is rejected because the
        // tail must be longer than one character.
        for (auto pos = s.find(".so"); pos != std::string::npos; pos = s.find(".so", pos + 1)) {
            std::string_view tail = std::string_view(s).substr(pos + 3);
            if (tail.empty() ||
                (tail.size() > 1 && tail.find_first_not_of(".0123456789") == std::string_view::npos &&
                 tail.front() == '.')) {
                s.resize(pos);
                break;
            }
        }
    }
    return s;
}

fs::path objectPath(const char* name) {
    // A relative name is made absolute against the current directory; if that fails, the name is
    // returned as given.
    if (!name || !*name) return programPath();  // the main program is listed without a name
    std::error_code ec;
    fs::path absolute = fs::absolute(name, ec);
    return ec ? fs::path(name) : absolute;
}

struct AddressQuery {
    uintptr_t address;
    bool found = false;
    std::string name;
};

// Each PT_LOAD segment's run-time start is the load bias plus p_vaddr. The offset from the start
// is compared only after address >= start is known, so the subtraction cannot wrap. Returning 1
// stops dl_iterate_phdr at the first hit.
int findContaining(dl_phdr_info* info, size_t, void* data) {
    auto* query = static_cast<AddressQuery*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        if (query->address >= start && query->address - start < ph.p_memsz) {
            query->found = true;
            query->name = info->dlpi_name ? info->dlpi_name : "";
            return 1;
        }
    }
    return 0;
}

struct NameQuery {
    std::string stem;
    bool found = false;
    std::string name;
};

int findByName(dl_phdr_info* info, size_t, void* data) {
    auto* query = static_cast<NameQuery*>(data);
    const char* raw = info->dlpi_name ? info->dlpi_name : "";
    // The main program is listed without a name, so its stem is taken from the executable's own
    // file name.
    std::string candidate = *raw ? moduleStem(raw) : moduleStem(programPath().filename().string());
    const std::string& wanted = query->stem;
    // A "lib" prefix may be on either side. For example, the wanted stem "vrxdll" matches
    // "libVRXDll.so", whose stem is "libvrxdll".
    if (candidate == wanted || candidate == "lib" + wanted || "lib" + candidate == wanted) {
        query->found = true;
        query->name = raw;
        return 1;
    }
    return 0;
}

// ---- ELF reading: every read is bounded by the file size; any inconsistency ends the
// search with nothing found.

class FileBytes {
public:
    // The size is found by seeking to the end. ok() stays false when the file cannot be opened or
    // tellg fails.
    explicit FileBytes(const fs::path& file) : m_in(file, std::ios::binary) {
        if (!m_in) return;
        m_in.seekg(0, std::ios::end);
        auto end = m_in.tellg();
        if (end < 0) return;
        m_size = static_cast<uint64_t>(end);
        m_ok = true;
    }
    bool ok() const { return m_ok; }
    uint64_t size() const { return m_size; }
    bool read(uint64_t offset, uint64_t length, std::vector<unsigned char>& out) {
        // The offset is checked against the size first, so size - offset cannot underflow and
        // offset + length cannot pass the end of the file.
        if (!m_ok || offset > m_size || length > m_size - offset) return false;
        out.resize(static_cast<size_t>(length));
        if (length == 0) return true;
        // A short read earlier leaves eof/fail set, and the seekg below would then do nothing
        // without this clear().
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(offset));
        m_in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(length));
        return m_in.gcount() == static_cast<std::streamsize>(length);
    }

private:
    std::ifstream m_in;
    uint64_t m_size = 0;
    bool m_ok = false;
};

// The same reads over bytes already in memory.
class MemoryBytes {
public:
    explicit MemoryBytes(std::string_view bytes) : m_bytes(bytes) {}
    bool ok() const { return true; }
    uint64_t size() const { return m_bytes.size(); }
    bool read(uint64_t offset, uint64_t length, std::vector<unsigned char>& out) {
        if (offset > m_bytes.size() || length > m_bytes.size() - offset) return false;
        out.assign(m_bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                   m_bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
        return true;
    }

private:
    std::string_view m_bytes;
};

struct Fields {
    const std::vector<unsigned char>& bytes;
    bool bigEndian;
    // Reads width bytes as an unsigned integer in the file's byte order. Callers must keep offset
    // + width within bytes.
    uint64_t get(size_t offset, size_t width) const {
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i) {
            unsigned char b = bytes[offset + (bigEndian ? i : width - 1 - i)];
            v = (v << 8) | b;
        }
        return v;
    }
};

constexpr uint32_t kShtNote = 7;
constexpr uint32_t kPtNote = 4;
// These caps limit what a hostile size field can allocate: 1 MiB of notes or string table, and
// 65536 table entries.
constexpr uint64_t kMaxNoteBytes = 1u << 20;
constexpr uint64_t kMaxTableEntries = 1u << 16;

std::optional<std::string> versionFromNotes(const std::vector<unsigned char>& notes,
                                            bool bigEndian) {
    Fields f{notes, bigEndian};
    uint64_t pos = 0;
    // A note record is a 12-byte header followed by the name and the descriptor, each padded to 4
    // bytes. For example, nameSize 12 and descSize 9 give descStart = pos + 24 and next = pos +
    // 36, which is the size that FileVersionNote<9> asserts.
    while (notes.size() - pos >= 12) {
        uint64_t nameSize = f.get(pos, 4), descSize = f.get(pos + 4, 4), type = f.get(pos + 8, 4);
        uint64_t nameStart = pos + 12;
        uint64_t descStart = nameStart + ((nameSize + 3) & ~uint64_t{3});
        uint64_t next = descStart + ((descSize + 3) & ~uint64_t{3});
        if (descStart > notes.size() || next > notes.size()) return std::nullopt;
        if (type == kFileVersionNoteType && nameSize == 12 &&
            std::memcmp(&notes[nameStart], "FileVersion", 12) == 0) {
            const char* text = reinterpret_cast<const char*>(&notes[descStart]);
            // strnlen keeps the text within descSize when the terminating zero is missing.
            std::string version(text, strnlen(text, static_cast<size_t>(descSize)));
            if (version.empty()) return std::nullopt;
            return version;
        }
        pos = next;
    }
    return std::nullopt;
}

template <typename Bytes>
std::optional<std::string> readFileVersion(Bytes& in) {
    std::vector<unsigned char> header;
    // The 52 bytes of a 32-bit header are read first. A 64-bit file is then read again up to its
    // 64-byte header.
    if (!in.ok() || !in.read(0, 52, header)) return std::nullopt;
    if (std::memcmp(header.data(), "\x7f" "ELF", 4) != 0) return std::nullopt;
    const bool is64 = header[4] == 2;
    if (header[4] != 1 && !is64) return std::nullopt;
    if (header[5] != 1 && header[5] != 2) return std::nullopt;
    const bool big = header[5] == 2;
    if (is64 && !in.read(0, 64, header)) return std::nullopt;
    Fields h{header, big};

    const uint64_t phoff = is64 ? h.get(32, 8) : h.get(28, 4);
    const uint64_t shoff = is64 ? h.get(40, 8) : h.get(32, 4);
    const uint64_t phentsize = h.get(is64 ? 54 : 42, 2), phnum = h.get(is64 ? 56 : 44, 2);
    const uint64_t shentsize = h.get(is64 ? 58 : 46, 2);
    uint64_t shnum = h.get(is64 ? 60 : 48, 2), shstrndx = h.get(is64 ? 62 : 50, 2);
    const uint64_t wantShent = is64 ? 64 : 40, wantPhent = is64 ? 56 : 32;

    // Section table: the note section by name.
    std::vector<unsigned char> table, strings, notes;
    if (shoff != 0 && shentsize == wantShent) {
        std::vector<unsigned char> first;
        if (in.read(shoff, wantShent, first)) {
            Fields s0{first, big};
            // With extended numbering, e_shnum is 0 and section 0's size field holds the real
            // count. An e_shstrndx of 0xffff means the index lives in section 0's link field.
            if (shnum == 0) shnum = is64 ? s0.get(32, 8) : s0.get(20, 4);  // extended numbering
            if (shstrndx == 0xffff) shstrndx = s0.get(is64 ? 40 : 24, 4);
        }
        // With the entry cap, the table read stays at most 4 MiB and shnum * wantShent cannot
        // overflow.
        if (shnum > 0 && shnum <= kMaxTableEntries && shstrndx < shnum &&
            in.read(shoff, shnum * wantShent, table)) {
            Fields t{table, big};
            auto offsetOf = [&](uint64_t i) { return is64 ? t.get(i * 64 + 24, 8) : t.get(i * 40 + 16, 4); };
            auto sizeOf = [&](uint64_t i) { return is64 ? t.get(i * 64 + 32, 8) : t.get(i * 40 + 20, 4); };
            const std::string_view wanted = ".note.fileversion";
            // A string table larger than the cap is truncated, and names past the cut fail the
            // bounds check below.
            uint64_t strSize = std::min<uint64_t>(sizeOf(shstrndx), kMaxNoteBytes);
            if (in.read(offsetOf(shstrndx), strSize, strings)) {
                // Section 0 is the null entry, so the scan starts at 1.
                for (uint64_t i = 1; i < shnum; ++i) {
                    uint64_t nameOffset = t.get(i * wantShent, 4);
                    if (t.get(i * wantShent + 4, 4) != kShtNote) continue;
                    // There must be room for the whole name plus its terminating zero.
                    if (nameOffset >= strings.size() || strings.size() - nameOffset < wanted.size() + 1)
                        continue;
                    if (std::memcmp(&strings[nameOffset], wanted.data(), wanted.size()) != 0 ||
                        strings[nameOffset + wanted.size()] != 0)
                        continue;
                    // Once the section is found by name, the search ends with its result, whether
                    // or not a version was found. A failed read ends it too, without falling back
                    // to the segments.
                    if (sizeOf(i) > kMaxNoteBytes || !in.read(offsetOf(i), sizeOf(i), notes))
                        return std::nullopt;
                    return versionFromNotes(notes, big);
                }
            }
        }
    }

    // Without a usable section table (stripped to the bone): the note segments.
    if (phoff != 0 && phentsize == wantPhent && phnum > 0 && phnum < 0xffff &&
        in.read(phoff, phnum * wantPhent, table)) {
        Fields t{table, big};
        for (uint64_t i = 0; i < phnum; ++i) {
            const uint64_t base = i * wantPhent;
            if (t.get(base, 4) != kPtNote) continue;
            uint64_t offset = is64 ? t.get(base + 8, 8) : t.get(base + 4, 4);
            uint64_t size = is64 ? t.get(base + 32, 8) : t.get(base + 16, 4);
            // An unreadable or oversized segment is skipped, and the loop tries the next PT_NOTE.
            if (size > kMaxNoteBytes || !in.read(offset, size, notes)) continue;
            if (auto version = versionFromNotes(notes, big)) return version;
        }
    }
    return std::nullopt;
}

}  // namespace

fs::path programPath() {
    std::error_code ec;
    // The result is empty when the /proc link cannot be read.
    fs::path path = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : path;
}

fs::path modulePathOf(const void* address) {
    // The result is empty when no loaded segment covers the address.
    AddressQuery query{reinterpret_cast<uintptr_t>(address), false, {}};
    dl_iterate_phdr(findContaining, &query);
    if (!query.found) return {};
    return objectPath(query.name.c_str());
}

fs::path loadedModulePath(std::string_view name) {
    NameQuery query{moduleStem(name), false, {}};
    // A name that reduces to nothing, such as ".dll", finds no module.
    if (query.stem.empty()) return {};
    dl_iterate_phdr(findByName, &query);
    if (!query.found) return {};
    return objectPath(query.name.c_str());
}

std::optional<std::string> fileVersion(const fs::path& file) {
    try {
        FileBytes in(file);
        return readFileVersion(in);
    } catch (const std::exception&) {  // allocation failure on a hostile size, stream errors
        return std::nullopt;
    }
}

std::optional<std::string> fileVersionOfBytes(std::string_view bytes) {
    try {
        MemoryBytes in(bytes);
        return readFileVersion(in);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace platform
