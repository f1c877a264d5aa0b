/*
 * Makes the updater tests' material at run time, so no key or archive has to be stored. TestKey
 * creates a random key pair, writes it out as a public key file or build setting and signs data in
 * minisign's text layout. makeTarGz builds an archive in memory, and TempDir owns a folder that
 * goes with it, for use with readFile and writeFile, which pass bytes through unchanged.
 */
#pragma once

// Test helpers for the updater: a Minisign signer made from libsodium, gzip tar archives built
// entry by entry, and temporary folders.

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/updater/minisign.h"

namespace velmo::testing {

// Every default-made instance has its own random id and key pair, so a second one serves as
// "another key" in the tests.
struct TestKey {
    std::array<unsigned char, 8> id{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};

    TestKey() {
        // sodium_init returns 1 when the library is already set up, so only a negative value is a
        // failure and many keys can be made in one process.
        if (sodium_init() < 0) std::abort();
        randombytes_buf(id.data(), id.size());
        crypto_sign_keypair(pk.data(), sk.data());
    }

    std::string publicKeyFile() const {
        // 2 bytes of tag, 8 of id and 32 of key make 42 bytes, or 56 characters of base64. The tag
        // here stays "Ed" whichever tag the signatures carry.
        std::string raw = "Ed" + bytes(id) + bytes(pk);
        return "untrusted comment: minisign public key test\n" + encodeBase64(raw) + "\n";
    }
    // The build setting: the base64 of the public key file.
    std::string setting() const { return encodeBase64(publicKeyFile()); }

    // A signature file; `tag` "ED" signs the BLAKE2b-512 hash, "Ed" the bytes themselves.
    std::string sign(const std::string& data, const std::string& tag = "ED",
                     const std::string& trusted = "timestamp:1700000000\tfile:velmo.tar.gz") const {
        // A tag other than "ED" signs the data directly. An unknown one such as "XX" therefore
        // gives a file that is wrong in its tag alone.
        std::string message = data;
        if (tag == "ED") {
            // The largest output size, 64 bytes, is what makes this BLAKE2b-512. The length goes
            // into the hash, so a shorter output would not be a prefix of this one.
            std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
            crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(data.data()),
                               data.size(), nullptr, 0);
            message = bytes(hash);
        }
        std::array<unsigned char, crypto_sign_BYTES> sig{};
        crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size(), sk.data());
        // The global signature covers the 64 raw signature bytes and then the comment's text,
        // without the "trusted comment: " label or the line break. This ties the comment to this
        // one signature.
        std::string global_input = bytes(sig) + trusted;
        std::array<unsigned char, crypto_sign_BYTES> global{};
        crypto_sign_detached(global.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(global_input.data()), global_input.size(),
                             sk.data());
        // Four lines: untrusted comment, signature, trusted comment, global signature. The
        // signature line decodes to 2 + 8 + 64 = 74 bytes.
        return "untrusted comment: signature from test key\n" + encodeBase64(tag + bytes(id) + bytes(sig)) +
               "\ntrusted comment: " + trusted + "\n" + encodeBase64(bytes(global)) + "\n";
    }

    template <size_t N>
    static std::string bytes(const std::array<unsigned char, N>& a) {
        // The length is given because the bytes may contain zeros, where a C string would end.
        return std::string(reinterpret_cast<const char*>(a.data()), N);
    }
};

// A folder gets 0755 whatever `mode` says, and `content` is not used for folders and pipes.
struct Entry {
    std::string path;
    char kind = 'f';      // 'f' file, 'd' folder, 'l' symbolic link, 'h' hard link, 'p' pipe
    std::string content;  // file content or link target
    int mode = 0644;
};

inline std::string makeTarGz(const std::vector<Entry>& entries) {
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    // libarchive writes into this memory and reports the size through `used`, so both must live
    // until the archive is closed. The compressed archive has to fit into this 1 MiB.
    std::vector<char> buffer(1 << 20);
    size_t used = 0;
    archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        archive_entry_set_perm(entry, e.kind == 'd' ? 0755 : e.mode);
        switch (e.kind) {
            case 'd':
                archive_entry_set_filetype(entry, AE_IFDIR);
                break;
            case 'l':
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, e.content.c_str());
                break;
            case 'h':
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, e.content.c_str());
                break;
            case 'p':
                archive_entry_set_filetype(entry, AE_IFIFO);
                break;
            default:
                archive_entry_set_filetype(entry, AE_IFREG);
                // The size is part of the tar header, so it must be set before the header is
                // written and the data follows.
                archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        }
        archive_write_header(a, entry);
        if (e.kind == 'f') archive_write_data(a, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    // Closing writes out what the gzip filter still holds and the end of the archive; `used` is
    // final only after this.
    archive_write_close(a);
    archive_write_free(a);
    return std::string(buffer.data(), used);
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // mkdtemp replaces the six X's in place, so it needs a string it may write to. The folder
        // it creates is open to its owner only.
        std::string pattern = (std::filesystem::temp_directory_path() / "velmo-test-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        // The overload with an error code does not throw for a file system error, and an exception
        // leaving a destructor would end the program.
        std::filesystem::remove_all(path, ignored);
    }
};

inline std::string readFile(const std::filesystem::path& p) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& p, const std::string& data) {
    std::filesystem::create_directories(p.parent_path());
    // The unnamed stream is closed at the end of this statement, so the content is written out
    // before the function returns.
    std::ofstream(p, std::ios::binary) << data;
}

}  // namespace velmo::testing
