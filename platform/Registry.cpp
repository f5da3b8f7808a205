/*
 * Keeps a Windows-style registry of keys and typed values in one text file. The file is parsed
 * into a tree of Node objects whose children and values are looked up by ASCII lower-case name,
 * while a stored spelling is kept for output. Each lookup and change takes the in-process lock,
 * then rereads the file only when its device, inode, size or timestamps differ from those of the
 * last read or save. Changes go through modify, which also holds an advisory lock on a sibling
 * lock file, applies the change to the freshly loaded tree and rewrites the whole file from it.
 * Lines that cannot be parsed are counted and left out of the tree, and their raw text is copied
 * to a ".bad" file before the store is next rewritten.
 */
#include "platform/Registry.h"

#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <map>

#include "platform/Debug.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

// ASCII-only folding: bytes outside A to Z, UTF-8 ones included, stay as they are, so non-ASCII
// names match only byte for byte.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The root key's full name for a path's first component, empty when it is none.
std::string_view canonicalRoot(std::string_view name) {
    // Each row holds the two accepted spellings, compared after lower(), and the full upper-case
    // name stored in the tree; e.g. "HKCU" and "hkey_current_user" both give "HKEY_CURRENT_USER".
    static constexpr std::array<std::array<std::string_view, 3>, 5> kRoots{{
        {"hkey_local_machine", "hklm", "HKEY_LOCAL_MACHINE"},
        {"hkey_current_user", "hkcu", "HKEY_CURRENT_USER"},
        {"hkey_classes_root", "hkcr", "HKEY_CLASSES_ROOT"},
        {"hkey_users", "hku", "HKEY_USERS"},
        {"hkey_current_config", "hkcc", "HKEY_CURRENT_CONFIG"},
    }};
    std::string l = lower(name);
    for (const auto& root : kRoots)
        if (l == root[0] || l == root[1]) return root[2];
    return {};
}

// Key path components, the root first in its full name; nullopt for no valid path.
std::optional<std::vector<std::string>> splitKey(std::string_view key) {
    std::vector<std::string> parts;
    // Empty components are dropped, so doubled, leading or trailing backslashes change nothing.
    // The loop runs until pos passes the end, so a last component with no backslash after it is
    // kept.
    for (size_t pos = 0; pos <= key.size();) {
        size_t end = key.find('\\', pos);
        if (end == std::string_view::npos) end = key.size();
        if (end > pos) parts.emplace_back(key.substr(pos, end - pos));
        pos = end + 1;
    }
    // An empty or all-backslash key, or one whose first component is no known root, is no path.
    if (parts.empty()) return std::nullopt;
    std::string_view root = canonicalRoot(parts.front());
    if (root.empty()) return std::nullopt;
    parts.front() = std::string(root);
    return parts;
}

// One key. Map keys are lower() forms, so lookups ignore ASCII case, and std::map keeps them
// sorted, which fixes the order of subKeys, valueNames and the saved file. Each value entry keeps
// its name's spelling beside its data.
struct Node {
    std::string name;  // spelling of the first writer
    std::map<std::string, std::unique_ptr<Node>> children;                   // by lower-case name
    std::map<std::string, std::pair<std::string, RegistryValue>> values;     // by lower-case name
};

// Walks from the nameless top node with the root part included, so a root that has no keys or
// values yet is not found here.
const Node* findNode(const Node& top, const std::vector<std::string>& parts) {
    const Node* node = &top;
    for (const auto& part : parts) {
        auto it = node->children.find(lower(part));
        if (it == node->children.end()) return nullptr;
        node = it->second.get();
    }
    return node;
}

// Like findNode, but makes missing nodes; an existing node keeps the spelling it was created with,
// whatever case this call uses.
Node& createNode(Node& top, const std::vector<std::string>& parts) {
    Node* node = &top;
    for (const auto& part : parts) {
        auto& slot = node->children[lower(part)];
        if (!slot) {
            slot = std::make_unique<Node>();
            slot->name = part;
        }
        node = slot.get();
    }
    return *node;
}

// ---- text format

constexpr char kHex[] = "0123456789abcdef";

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void appendHexByte(std::string& out, unsigned char b) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
}

// Escapes the quote, the backslash, CR, LF and tab by name, and any other byte outside printable
// ASCII as x with two digits (byte 0xE9 gives \xe9). Every value then fits on one line, and
// unquote restores the same bytes.
std::string quote(std::string_view bytes) {
    std::string out = "\"";
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c >= 0x20 && c < 0x7f) {
                    out += ch;
                } else {
                    out += "\\x";
                    appendHexByte(out, c);
                }
        }
    }
    out += '"';
    return out;
}

// Reads a quoted text starting at text[pos] == '"'; pos ends after the closing quote.
std::optional<std::string> unquote(std::string_view text, size_t& pos) {
    // Fails on a missing opening or closing quote, on a backslash at the very end, or on an
    // unknown escape.
    if (pos >= text.size() || text[pos] != '"') return std::nullopt;
    std::string out;
    for (++pos; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++pos >= text.size()) return std::nullopt;
        switch (text[pos]) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'x': {
                // The bound also leaves room for the closing quote that must follow the two
                // digits.
                if (pos + 2 >= text.size()) return std::nullopt;
                int hi = hexDigit(text[pos + 1]), lo = hexDigit(text[pos + 2]);
                if (hi < 0 || lo < 0) return std::nullopt;
                out += static_cast<char>(hi * 16 + lo);
                pos += 2;
                break;
            }
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}

// Escapes % so that unescapeKeyName reverses every name, and escapes brackets, control bytes and
// non-ASCII bytes as %HH; e.g. "a[b" becomes "a%5bb".
std::string escapeKeyName(std::string_view name) {
    std::string out;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7f || c == '%' || c == '[' || c == ']') {
            out += '%';
            appendHexByte(out, c);
        } else {
            out += ch;
        }
    }
    return out;
}

std::optional<std::string> unescapeKeyName(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '%') {
            out += name[i];
            continue;
        }
        // Both digits must follow the percent sign: "%4" at the end of a name fails.
        if (i + 2 >= name.size()) return std::nullopt;
        int hi = hexDigit(name[i + 1]), lo = hexDigit(name[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// Parses comma-separated two-digit bytes, with blanks allowed around them; e.g. "01, ff" gives
// 0x01 0xff. Blank text gives no bytes, while a trailing comma, a single digit or any other
// character fails.
std::optional<std::string> parseHexList(std::string_view text) {
    std::string out;
    size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    };
    skipBlanks();
    if (pos == text.size()) return out;
    for (;;) {
        skipBlanks();
        if (pos + 2 > text.size()) return std::nullopt;
        int hi = hexDigit(text[pos]), lo = hexDigit(text[pos + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        pos += 2;
        skipBlanks();
        if (pos == text.size()) return out;
        if (text[pos++] != ',') return std::nullopt;
    }
}

std::string formatValue(const std::string& name, const RegistryValue& value) {
    // The default value, the one with an empty name, is written as @.
    std::string line = name.empty() ? "@" : quote(name);
    line += '=';
    if (value.type == RegistryType::String) {
        line += quote(value.data);
    } else if (value.type == RegistryType::Dword && value.data.size() == 4) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(value.data[static_cast<size_t>(i)]);
        line += "dword:";
        for (int shift = 28; shift >= 0; shift -= 4) line += kHex[(v >> shift) & 15];
    } else {
        if (value.type == RegistryType::Binary) {
            line += "hex:";
        } else {
            line += "hex(";
            uint32_t type = static_cast<uint32_t>(value.type);
            std::string digits;
            // Writes the type number in lower-case hex without leading zeros, e.g. 7 gives
            // hex(7):; the do loop still writes one digit for type 0.
            do {
                digits.insert(digits.begin(), kHex[type & 15]);
                type >>= 4;
            } while (type);
            line += digits + "):";
        }
        for (size_t i = 0; i < value.data.size(); ++i) {
            if (i) line += ',';
            appendHexByte(line, static_cast<unsigned char>(value.data[i]));
        }
    }
    return line;
}

// One value line: name and value, nullopt when malformed.
std::optional<std::pair<std::string, RegistryValue>> parseValueLine(std::string_view line) {
    std::string name;
    size_t pos = 0;
    // parse passes only non-empty lines, so front() always has a character to read.
    if (line.front() == '@') {
        pos = 1;
    } else {
        auto quoted = unquote(line, pos);
        if (!quoted) return std::nullopt;
        name = std::move(*quoted);
    }
    // No blanks are allowed around '=': it must directly follow the name's closing quote or the @.
    if (pos >= line.size() || line[pos] != '=') return std::nullopt;
    std::string_view data = line.substr(pos + 1);
    RegistryValue value;
    if (!data.empty() && data.front() == '"') {
        size_t p = 0;
        auto text = unquote(data, p);
        // Nothing may follow the closing quote.
        if (!text || p != data.size()) return std::nullopt;
        value.type = RegistryType::String;
        value.data = std::move(*text);
    } else if (data.starts_with("dword:")) {
        std::string_view digits = data.substr(6);
        // One to eight digits, so the value fits in 32 bits; dword:1 is stored as bytes 01 00 00
        // 00.
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        uint32_t v = 0;
        for (char c : digits) {
            int d = hexDigit(c);
            if (d < 0) return std::nullopt;
            v = (v << 4) | static_cast<uint32_t>(d);
        }
        value.type = RegistryType::Dword;
        value.data = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                      static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
    } else if (data.starts_with("hex:")) {
        auto bytes = parseHexList(data.substr(4));
        if (!bytes) return std::nullopt;
        value.type = RegistryType::Binary;
        value.data = std::move(*bytes);
    } else if (data.starts_with("hex(")) {
        size_t close = data.find("):");
        // close == 4 means no digits between the parentheses, and close > 12 means more than
        // eight, which would not fit the 32-bit type. For example, hex(2):41,00 gives type 2 with
        // bytes 41 00.
        if (close == std::string_view::npos || close == 4 || close > 12) return std::nullopt;
        uint32_t type = 0;
        for (char c : data.substr(4, close - 4)) {
            int d = hexDigit(c);
            if (d < 0) return std::nullopt;
            type = (type << 4) | static_cast<uint32_t>(d);
        }
        auto bytes = parseHexList(data.substr(close + 2));
        if (!bytes) return std::nullopt;
        value.type = static_cast<RegistryType>(type);
        value.data = std::move(*bytes);
    } else {
        return std::nullopt;
    }
    return std::pair{std::move(name), std::move(value)};
}

void writeNode(const Node& node, const std::string& path, bool isRoot, std::string& out) {
    // Every key below a root gets a header even when it has no values, so an empty key survives a
    // save and reload. A root gets one only when it holds values, since roots exist without one.
    if (!isRoot || !node.values.empty()) {
        out += '[' + path + "]\n";
        for (const auto& [key, entry] : node.values) out += formatValue(entry.first, entry.second) + '\n';
        out += '\n';
    }
    for (const auto& [key, child] : node.children)
        writeNode(*child, path + '\\' + escapeKeyName(child->name), false, out);
}

std::string serialize(const Node& top) {
    std::string out = "; registry store of the suite; edit only while no program of it runs\n\n";
    // Roots and keys come out in lower-case name order, whatever order they were made in, so the
    // same tree always gives the same text.
    for (const auto& [key, root] : top.children) writeNode(*root, escapeKeyName(root->name), true, out);
    return out;
}

// Parses the file into `top`; returns the number of lines that could not be read.
size_t parse(std::string_view text, Node& top) {
    size_t errors = 0;
    Node* current = nullptr;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Trailing CR and blanks and leading blanks are trimmed, so CRLF line ends and indented
        // lines read the same.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // Cleared before the header is checked, so value lines under a bad header count as
            // errors instead of landing in the key before it.
            current = nullptr;
            if (line.back() != ']') {
                ++errors;
                continue;
            }
            // The brackets are removed and the components are split while still escaped; each
            // component is then unescaped on its own.
            auto parts = splitKey(line.substr(1, line.size() - 2));
            bool ok = parts.has_value();
            if (ok) {
                for (auto& part : *parts) {
                    auto name = unescapeKeyName(part);
                    // An escaped "\" would make one component that reads as two: the
                    // key could not be opened, and a save would split it.
                    if (!name || name->find('\\') != std::string::npos) {
                        ok = false;
                        break;
                    }
                    part = std::move(*name);
                }
            }
            if (!ok) {
                ++errors;
                continue;
            }
            // A header met again reopens the same node, so its values merge with the earlier ones
            // and the first spelling of each component stays.
            current = &createNode(top, *parts);
            continue;
        }
        // A value line before any valid header has no key to go into and counts as an error.
        auto entry = current ? parseValueLine(line) : std::nullopt;
        if (!entry) {
            ++errors;
            continue;
        }
        std::string key = lower(entry->first);
        // A name repeated in any case replaces the earlier entry, spelling included: the last line
        // wins.
        current->values[key] = std::move(*entry);
    }
    return errors;
}

}  // namespace

// Parses and reserializes without touching the store, giving the count of dropped lines and the
// text that a save of that content would write.
RegistryTextCheck readRegistryText(std::string_view text) {
    Node top;
    RegistryTextCheck check;
    check.errors = parse(text, top);
    check.written = serialize(top);
    return check;
}

namespace {

// Identifies the file's state as last read or saved. A replaced file has a new inode and an edited
// one a new size or timestamps, and a reread is skipped only while every field matches.
struct Signature {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0, changed = 0;
    bool operator==(const Signature&) const = default;
};

Signature signatureOf(const struct stat& st) {
    Signature s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    // Nanoseconds since the epoch, e.g. tv_sec 2 and tv_nsec 5 give 2000000005, so two changes
    // within one second still differ.
    s.modified = int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    s.changed = int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec;
    return s;
}

// Exclusive advisory lock on "<store>.lock" while a change is read, made and saved.
// Best effort: when the lock file cannot be made the change goes ahead unlocked.
class StoreLock {
public:
    explicit StoreLock(const fs::path& store) {
        fs::path path = store;
        path += ".lock";
        // The lock file sits beside the store and is never removed; another process running this
        // code blocks in flock until the holder's StoreLock is destroyed.
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            // Retries only when a signal interrupted the wait; any other failure leaves the change
            // unlocked.
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~StoreLock() {
        if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    int m_fd = -1;
};

}  // namespace

struct Registry::Impl {
    Node top;
    // False until the first read, and again after a failed save or stat, which makes the next
    // reloadIfChanged reread whatever the signature says.
    bool loaded = false;
    Signature signature;
    std::string badContent;  // the file as read when it had unreadable lines
    bool hadErrors = false;

    // Rereads only when the signature differs from the recorded one. The signature comes from
    // fstat on the open descriptor, so it describes the bytes actually read, even when the file is
    // replaced meanwhile.
    void reloadIfChanged(const fs::path& file) {
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // Any open failure counts as no file: the tree is emptied on the first access or when
            // the file existed before, and later calls leave it as it is.
            if (!loaded || signature.exists) reset(Signature{});
            return;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            // Without a signature, the current tree is kept.
            return;
        }
        Signature now = signatureOf(st);
        if (loaded && now == signature) {
            ::close(fd);
            return;
        }
        std::string content;
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            content.append(buffer, static_cast<size_t>(n));
        }
        ::close(fd);
        // The tree is replaced, not merged, so changes held only in memory are lost; this is why
        // modify reloads before it changes anything.
        reset(now);
        size_t errors = parse(content, top);
        // The raw text is kept so that save can copy it to the .bad file before the rewrite drops
        // those lines.
        if (errors) {
            hadErrors = true;
            badContent = std::move(content);
            OutputDebugString("Registry: " + std::to_string(errors) + " unreadable line(s) in " +
                              file.string() + "\n");
        }
    }

    void reset(const Signature& now) {
        top = Node{};
        loaded = true;
        signature = now;
        hadErrors = false;
        badContent.clear();
    }

    bool save(const fs::path& file) {
        std::error_code ec;
        if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
        // Lines this store could not read would be lost by rewriting; keep the old file.
        if (hadErrors) {
            fs::path backup = file;
            backup += ".bad";
            if (!writeFileAtomically(backup, badContent, FileAccess::KeepExisting)) return false;
        }
        // A failed backup returns before this line, so the store's unreadable lines are never
        // rewritten away without a copy.
        if (!writeFileAtomically(file, serialize(top), FileAccess::KeepExisting)) return false;
        hadErrors = false;
        badContent.clear();
        struct stat st {};
        // Recording the signature of the file just written keeps the next access from rereading
        // it; when stat fails, loaded is cleared instead, which forces a reread.
        if (::stat(file.c_str(), &st) == 0)
            signature = signatureOf(st);
        else
            loaded = false;
        return true;
    }
};

Registry& Registry::instance() {
    // Built once, on the first call, from defaultPath as it is at that moment; later changes to
    // PLATFORM_REGISTRY or HOME do not move it. The function-local static is initialized
    // thread-safely.
    static Registry registry(defaultPath());
    return registry;
}

fs::path Registry::defaultPath() {
    // An empty setting counts as unset.
    if (const char* path = std::getenv("PLATFORM_REGISTRY"); path && *path) return path;
    fs::path home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else {
        struct passwd pw {};
        struct passwd* found = nullptr;
        char buffer[4096];
        // getpwuid_r stores the entry's strings in buffer. On failure or when there is no entry,
        // home stays empty and the temporary folder is used.
        if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found) home = pw.pw_dir;
    }
    if (home.empty()) home = fs::temp_directory_path();
    return home / ".local" / "share" / "raceden-suite" / "registry.reg";
}

// Nothing is read here; the file is loaded on the first access.
Registry::Registry(fs::path file) : m_file(std::move(file)), m_impl(std::make_unique<Impl>()) {}

Registry::~Registry() = default;

template <class Change>
bool Registry::modify(std::string_view key, Change change) {
    // The path is checked before any lock, so an invalid key fails without touching the file.
    auto parts = splitKey(key);
    if (!parts) return false;
    std::lock_guard guard(m_lock);
    std::error_code ec;
    // The folder must exist for the lock file beside the store to be created.
    if (m_file.has_parent_path()) fs::create_directories(m_file.parent_path(), ec);
    StoreLock fileLock(m_file);
    // Order: m_lock, then the file lock, then the reload. The change thus applies to the latest
    // saved content, and no other holder of the file lock can save between this reload and this
    // save.
    m_impl->reloadIfChanged(m_file);
    // change: 0 fails without saving, 1 saves, 2 succeeds with nothing to save.
    int outcome = change(*parts);
    if (outcome != 1) return outcome == 2;
    if (m_impl->save(m_file)) return true;
    m_impl->loaded = false;  // the next access rereads the unchanged file
    return false;
}

bool Registry::keyExists(std::string_view key) const {
    auto parts = splitKey(key);
    if (!parts) return false;
    std::lock_guard guard(m_lock);
    m_impl->reloadIfChanged(m_file);
    // A root always exists, even when the file holds nothing under it.
    return parts->size() == 1 || findNode(m_impl->top, *parts) != nullptr;
}

bool Registry::createKey(std::string_view key) {
    return modify(key, [&](const std::vector<std::string>& parts) {
        // A root or an existing key succeeds without writing; a new key is saved with an empty
        // header, as writeNode keeps it.
        if (parts.size() == 1 || findNode(m_impl->top, parts)) return 2;
        createNode(m_impl->top, parts);
        return 1;
    });
}

bool Registry::deleteKey(std::string_view key) {
    return modify(key, [&](const std::vector<std::string>& parts) {
        if (parts.size() == 1) return 0;  // roots stay
        std::vector<std::string> parentParts(parts.begin(), parts.end() - 1);
        Node* parent = const_cast<Node*>(findNode(m_impl->top, parentParts));
        // Erasing the child destroys its whole subtree with all its values; a missing parent or
        // child fails without saving.
        if (!parent || parent->children.erase(lower(parts.back())) == 0) return 0;
        return 1;
    });
}

std::vector<std::string> Registry::subKeys(std::string_view key) const {
    std::vector<std::string> names;
    auto parts = splitKey(key);
    if (!parts) return names;
    std::lock_guard guard(m_lock);
    m_impl->reloadIfChanged(m_file);
    if (const Node* node = findNode(m_impl->top, *parts))
        for (const auto& [lowerName, child] : node->children) names.push_back(child->name);
    return names;
}

std::vector<std::string> Registry::valueNames(std::string_view key) const {
    std::vector<std::string> names;
    auto parts = splitKey(key);
    if (!parts) return names;
    std::lock_guard guard(m_lock);
    m_impl->reloadIfChanged(m_file);
    if (const Node* node = findNode(m_impl->top, *parts))
        for (const auto& [lowerName, entry] : node->values) names.push_back(entry.first);
    return names;
}

std::optional<RegistryValue> Registry::value(std::string_view key, std::string_view name) const {
    auto parts = splitKey(key);
    if (!parts) return std::nullopt;
    std::lock_guard guard(m_lock);
    m_impl->reloadIfChanged(m_file);
    const Node* node = findNode(m_impl->top, *parts);
    if (!node) return std::nullopt;
    // Value names match ignoring ASCII case, and the value is returned as a copy of the stored
    // one.
    auto it = node->values.find(lower(name));
    if (it == node->values.end()) return std::nullopt;
    return it->second.second;
}

std::optional<std::string> Registry::getString(std::string_view key, std::string_view name) const {
    auto v = value(key, name);
    // Type 2 (a text with variables to expand) is read as it stands.
    if (!v || (v->type != RegistryType::String && static_cast<uint32_t>(v->type) != 2))
        return std::nullopt;
    return std::move(v->data);
}

std::optional<uint32_t> Registry::getDword(std::string_view key, std::string_view name) const {
    auto v = value(key, name);
    // Only four-byte Dword data counts. Bytes 78 56 34 12 decode little-endian to 0x12345678, the
    // same way formatValue reads them.
    if (!v || v->type != RegistryType::Dword || v->data.size() != 4) return std::nullopt;
    uint32_t result = 0;
    for (int i = 3; i >= 0; --i)
        result = (result << 8) | static_cast<unsigned char>(v->data[static_cast<size_t>(i)]);
    return result;
}

bool Registry::setValue(std::string_view key, std::string_view name, const RegistryValue& value) {
    return modify(key, [&](const std::vector<std::string>& parts) {
        // Creates any missing keys along the path, and saves even when the value is unchanged.
        Node& node = createNode(m_impl->top, parts);
        auto& entry = node.values[lower(name)];
        if (entry.first.empty()) entry.first = std::string(name);  // first spelling stays
        entry.second = value;
        return 1;
    });
}

bool Registry::setString(std::string_view key, std::string_view name, std::string_view text) {
    return setValue(key, name, RegistryValue{RegistryType::String, std::string(text)});
}

bool Registry::setDword(std::string_view key, std::string_view name, uint32_t value) {
    // Little-endian order, as getDword and formatValue expect: 0x12345678 becomes bytes 78 56 34
    // 12.
    std::string data{static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff),
                     static_cast<char>((value >> 16) & 0xff), static_cast<char>(value >> 24)};
    return setValue(key, name, RegistryValue{RegistryType::Dword, std::move(data)});
}

bool Registry::setBinary(std::string_view key, std::string_view name, std::string_view bytes) {
    // The bytes are kept as given, NUL bytes included, and saved in the hex: form.
    return setValue(key, name, RegistryValue{RegistryType::Binary, std::string(bytes)});
}

bool Registry::deleteValue(std::string_view key, std::string_view name) {
    return modify(key, [&](const std::vector<std::string>& parts) {
        Node* node = const_cast<Node*>(findNode(m_impl->top, parts));
        // Nothing is written when the key or the value does not exist; the key itself stays even
        // after its last value is deleted.
        if (!node || node->values.erase(lower(name)) == 0) return 0;
        return 1;
    });
}

}  // namespace platform
