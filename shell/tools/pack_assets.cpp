// Turns web export folders into the program's compiled-in asset table: every file brotli-compressed
// into one blob (embedded with the assembler's .incbin, which keeps compile time low), and a
// generated C++ index with a perfect hash over the keys.
//
//   pack_assets --out PREFIX [--quality N] ROOT...
//
// writes PREFIX.bin, PREFIX.S and PREFIX.cpp. A key found in two roots is an error.

#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/assets/perfect_hash.h"

namespace fs = std::filesystem;

namespace {

// Filled in stages: the folder scan sets key and source, a worker thread sets compressed and size
// (the length before compression), and offset follows once all the workers are done.
struct File {
    std::string key;
    fs::path source;
    std::string compressed;
    std::size_t size = 0;
    std::size_t offset = 0;
};

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "pack_assets: " << message << "\n";
    std::exit(1);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path.string());
    std::ostringstream data;
    // For an empty file this inserts nothing and sets failbit on data, yet str() still returns an
    // empty string, so empty files pass through normally.
    data << in.rdbuf();
    return data.str();
}

std::string compress(const std::string& data, int quality) {
    std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
    // Goes in as the buffer's capacity and comes back as the number of bytes written, which the
    // resize below relies on.
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                               reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data())))
        fail("brotli could not compress");
    out.resize(size);
    return out;
}

// A C++ string literal; octal escapes have a fixed width, so no following character can join them.
std::string literal(const std::string& text) {
    std::string out = "\"";
    // The unsigned type matters: as a negative char, byte 0xC3 would be sign-extended and print as
    // far more than three octal digits. Here the two bytes of "é", 0xC3 0xA9, become \303\251.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Leaves an identical file untouched, so its modification time stays the same and build steps that
// compare times need not run again.
void writeIfChanged(const fs::path& path, const std::string& content) {
    if (fs::exists(path) && readFile(path) == content) return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) fail("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    std::string prefix;
    int quality = BROTLI_MAX_QUALITY;
    std::vector<fs::path> roots;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option without a following value falls through to the roots, so a trailing --quality
        // is then looked up as a folder.
        if (arg == "--out" && i + 1 < argc)
            prefix = argv[++i];
        else if (arg == "--quality" && i + 1 < argc)
            quality = std::stoi(argv[++i]);
        else
            roots.emplace_back(arg);
    }
    if (prefix.empty() || roots.empty()) fail("usage: pack_assets --out PREFIX [--quality N] ROOT...");

    // The sorted map fixes the file order by key. Directory iteration order is unspecified, and
    // without the sorting the same input could give a different blob and index.
    std::map<std::string, File> byKey;
    for (const fs::path& root : roots) {
        if (!fs::is_directory(root)) fail("not a folder: " + root.string());
        for (const auto& item : fs::recursive_directory_iterator(root)) {
            if (!item.is_regular_file()) continue;
            // With root "web", the file web/css/a.css gets the key "/css/a.css"; generic_string()
            // keeps the separators as forward slashes on every platform.
            std::string key = "/" + fs::relative(item.path(), root).generic_string();
            if (byKey.contains(key)) fail("two files for " + key);
            byKey[key] = File{key, item.path(), {}, 0, 0};
        }
    }
    std::vector<File> files;
    files.reserve(byKey.size());
    for (auto& [key, file] : byKey) files.push_back(std::move(file));

    // Compression dominates the build step; spread it over the machine's cores.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    // hardware_concurrency() may return 0 when the count is unknown, so at least one worker is
    // started.
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t) {
        workers.emplace_back([&] {
            // fetch_add returns the old value, so each index goes to exactly one worker. Workers
            // write only to their own elements and the vector is not resized meanwhile, so no lock
            // is needed. A worker stops at its first index past the end.
            for (std::size_t i; (i = next.fetch_add(1)) < files.size();) {
                std::string data = readFile(files[i].source);
                files[i].size = data.size();
                files[i].compressed = compress(data, quality);
            }
        });
    }
    for (auto& w : workers) w.join();

    std::string blob;
    for (File& f : files) {
        // Compressed lengths of 10, 25 and 7 give offsets 0, 10 and 35 in a blob of 42 bytes, with
        // no padding between files.
        f.offset = blob.size();
        blob += f.compressed;
    }

    std::vector<std::string_view> keys;
    keys.reserve(files.size());
    // These are views into the strings held by files, so files must not be resized or reordered
    // while keys is in use.
    for (const File& f : files) keys.push_back(f.key);
    velmo::PerfectHash hash;
    // With no files the hash stays default-constructed and slots is empty, which the generated
    // code handles in a branch of its own.
    if (!files.empty()) {
        auto built = velmo::buildPerfectHash(keys);
        if (!built) fail("no perfect hash found for the keys");
        hash = std::move(*built);
    }
    std::vector<const File*> slots(files.size());
    // Inverts the mapping from file to slot: slotOf {2, 0, 1} puts files 1, 2, 0 in that order.
    // Every slot has to be hit exactly once, or a null pointer would remain and be dereferenced
    // when the table is written.
    for (std::size_t i = 0; i < files.size(); ++i) slots[hash.slotOf[i]] = &files[i];

    // An absolute path lets .incbin find the blob whatever directory the assembler runs in.
    fs::path bin = fs::absolute(prefix + ".bin");
    writeIfChanged(bin, blob);

    std::ostringstream s;
    s << "// Generated by pack_assets: the web export embedded as one blob.\n"
         "    .section .rodata.velmo_assets,\"a\"\n"
         "    .balign 16\n"
         "    .globl velmo_asset_blob\n"
         "    .hidden velmo_asset_blob\n"
         "    .type velmo_asset_blob, @object\n"
         "velmo_asset_blob:\n"
         "    .incbin "
      << literal(bin.string())
      << "\n"
         "    .byte 0\n"
         "    .size velmo_asset_blob, .-velmo_asset_blob\n"
         "    .section .note.GNU-stack,\"\",@progbits\n";
    writeIfChanged(prefix + ".S", s.str());

    std::ostringstream c;
    c << "// Generated by pack_assets from the web export: " << files.size() << " files, " << blob.size()
      << " bytes compressed.\n"
         "#include \"core/assets/asset_table.h\"\n\n"
         "extern \"C\" const std::uint8_t velmo_asset_blob[];\n\n"
         "namespace velmo {\n";
    // C++ has no zero-length arrays, so an empty export gets a table built from empty arguments
    // instead of kSlots and kDisplacements.
    if (files.empty()) {
        c << "\nconst AssetTable& embeddedAssets() {\n"
             "    static const AssetTable table({}, {}, 0);\n"
             "    return table;\n}\n";
    } else {
        c << "namespace {\n\nconst AssetEntry kSlots[] = {\n";
        // Rows follow slot order while offsets follow key order, so offsets in the table normally
        // don't ascend.
        for (const File* f : slots)
            c << "    {" << literal(f->key) << ", velmo_asset_blob + " << f->offset << ", "
              << f->compressed.size() << ", " << f->size << "},\n";
        c << "};\n\nconst Displacement kDisplacements[] = {\n";
        // The displacements, the seed below and the row order above all come from the same hash
        // build and are valid only together.
        for (const auto& d : hash.displacements) c << "    {" << d.d1 << ", " << d.d2 << "},\n";
        c << "};\n\n}  // namespace\n\n"
             "const AssetTable& embeddedAssets() {\n"
             "    static const AssetTable table(kSlots, kDisplacements, "
          << hash.seed << "ULL);\n    return table;\n}\n";
    }
    c << "\n}  // namespace velmo\n";
    writeIfChanged(prefix + ".cpp", c.str());
    std::cout << "pack_assets: " << files.size() << " files, " << blob.size() << " bytes compressed\n";
    return 0;
}
