/*
 * Writes a signed patch package into a folder for tests. File contents go under "files/", an index
 * lists each file's SHA-256 hex, size and path after a version line, and "index.sig" holds the hex
 * Ed25519 signature of that exact index text. AddFile and AddGeneratedFile write the bytes to disk
 * and record the paths in order. Publish then hashes the files as they are on disk and hands the
 * index to PublishRaw, which can also be called directly with any index text.
 */
#include "tests/peers/PatchPackageWriter.h"

#include <openssl/evp.h>

#include <fstream>
#include <stdexcept>

namespace peers {

namespace {

// Each byte becomes two lowercase digits, high nibble first; for example 0xA5 gives "a5".
std::string hex(const unsigned char* bytes, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    // Creating the parents first lets nested paths such as "a/b.bin" be written; trunc replaces
    // any earlier content.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

std::string Sha256Hex(std::string_view bytes)
{
    unsigned char digest[32];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    return hex(digest, size);
}

std::string Sha256FileHex(const std::filesystem::path& file)
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    std::ifstream input(file, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    // Reads in 1 MiB pieces. The final short read sets failbit, but gcount still counts its bytes,
    // so they are hashed before the loop ends. An empty file hashes zero bytes.
    while (input) {
        input.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        EVP_DigestUpdate(context, buffer.data(), static_cast<std::size_t>(input.gcount()));
    }
    unsigned char digest[32];
    unsigned int size = 0;
    EVP_DigestFinal_ex(context, digest, &size);
    EVP_MD_CTX_free(context);
    return hex(digest, size);
}

TestSigningKey::TestSigningKey(uint8_t seedByte)
{
    // Every seed byte equals seedByte, so the same seedByte always gives the same key pair, and a
    // different one gives a non-matching key.
    for (uint8_t& byte : m_seed)
        byte = seedByte;
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, m_seed, sizeof m_seed);
    unsigned char publicKey[32];
    std::size_t size = sizeof publicKey;
    EVP_PKEY_get_raw_public_key(key, publicKey, &size);
    EVP_PKEY_free(key);
    m_publicHex = hex(publicKey, size);
}

std::string TestSigningKey::SignHex(std::string_view bytes) const
{
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, m_seed, sizeof m_seed);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char signature[64];
    std::size_t size = sizeof signature;
    // Ed25519 signs the message itself, so no digest is given and the one-shot EVP_DigestSign is
    // used; the 64-byte signature gives 128 hex digits.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(context, signature, &size, reinterpret_cast<const unsigned char*>(bytes.data()),
                   bytes.size());
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return hex(signature, size);
}

void PatchPackageWriter::AddFile(const std::string& path, std::string_view bytes)
{
    writeFile(m_folder / "files" / path, bytes);
    m_paths.push_back(path);
}

void PatchPackageWriter::AddGeneratedFile(const std::string& path, uint64_t size, uint32_t seed)
{
    const std::filesystem::path file = m_folder / "files" / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream output(file, std::ios::binary | std::ios::trunc);
    std::vector<char> buffer(1 << 20);
    // xorshift32 stays at zero forever from a zero state, so the lowest bit is forced on. Seeds
    // differing only in that bit, such as 4 and 5, give identical files.
    uint32_t state = seed | 1;
    for (uint64_t written = 0; written < size;) {
        // The state carries across pieces, so the bytes do not depend on the buffer size; 2.5 MiB
        // is written as 1 MiB, 1 MiB, then 0.5 MiB.
        const std::size_t piece = static_cast<std::size_t>(std::min<uint64_t>(buffer.size(), size - written));
        for (std::size_t i = 0; i < piece; ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            buffer[i] = static_cast<char>(state);
        }
        output.write(buffer.data(), static_cast<std::streamsize>(piece));
        written += piece;
    }
    m_paths.push_back(path);
}

std::string PatchPackageWriter::Publish(const std::string& version, const TestSigningKey& key)
{
    std::string index = "MRBINDEX 1\nversion " + version + "\n";
    // Lines follow the order of adding. A path added twice gets two lines, both describing its
    // last written content.
    for (const std::string& path : m_paths) {
        const std::filesystem::path file = m_folder / "files" / path;
        index += Sha256FileHex(file) + " " + std::to_string(std::filesystem::file_size(file)) + " " +
                 path + "\n";
    }
    PublishRaw(index, key);
    return index;
}

void PatchPackageWriter::PublishRaw(const std::string& index, const TestSigningKey& key)
{
    writeFile(m_folder / "index.txt", index);
    // The signature covers the index bytes exactly as written, and the file holds it followed by a
    // newline.
    writeFile(m_folder / "index.sig", key.SignHex(index) + "\n");
}

}  // namespace peers
