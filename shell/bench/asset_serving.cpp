// Serving the largest file of the embedded export through the app scheme's resolution and
// decompression, against plain one-shot brotli decoding of the same bytes (the physical limit).

#include <brotli/decode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/assets/app_response.h"
#include "core/assets/asset_table.h"

namespace {

template <typename F>
double bestOf(int rounds, int reps, F&& f) {
    double best = 1e100;
    for (int r = 0; r < rounds; ++r) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < reps; ++i) f();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / reps);
    }
    return best;
}

}  // namespace

int main() {
    const auto& table = velmo::embeddedAssets();
    const velmo::AssetEntry* largest = nullptr;
    for (const auto& e : table.entries())
        if (!largest || e.size > largest->size) largest = &e;
    if (!largest) {
        std::puts("no assets embedded");
        return 1;
    }
    std::string url = "app://localhost" + std::string(largest->key);
    std::vector<uint8_t> plain(largest->size);
    volatile std::size_t sink = 0;

    auto decodeOnly = [&] {
        std::size_t size = plain.size();
        BrotliDecoderDecompress(largest->compressedSize, largest->data, &size, plain.data());
        sink = sink + size;
    };
    auto serve = [&] {
        auto answer = velmo::answerAppRequest(table, url);
        sink = sink + answer.body.size();
    };
    // Both sides must give the file itself, or the figures compare nothing.
    auto first = velmo::answerAppRequest(table, url);
    decodeOnly();
    if (first.status != 200 || first.body.size() != plain.size() ||
        !std::equal(plain.begin(), plain.end(), first.body.begin(), first.body.end(),
                    [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); })) {
        std::printf("the scheme handler answered %d with %zu bytes, not the file\n", first.status,
                    first.body.size());
        return 1;
    }
    // BENCH_QUICK: one pass of each, only to show the benchmark still runs.
    const char* quickEnv = std::getenv("BENCH_QUICK");
    const bool quick = quickEnv && *quickEnv;
    int reps =
        quick ? 1 : std::max(3, static_cast<int>(20'000'000 / std::max<std::size_t>(largest->size, 1)));
    const int rounds = quick ? 1 : 7;
    // Interleaved rounds, so both sides see the same machine load.
    double base = 1e100, handler = 1e100;
    for (int round = 0; round < rounds; ++round) {
        base = std::min(base, bestOf(1, reps, decodeOnly));
        handler = std::min(handler, bestOf(1, reps, serve));
    }
    std::printf("largest file: %s, %zu bytes (%zu compressed)\n", std::string(largest->key).c_str(),
                largest->size, largest->compressedSize);
    std::printf("plain brotli decode: %.3f ms   scheme handler: %.3f ms\n", base * 1e3, handler * 1e3);
    std::printf("handler / plain decode: %.2fx (aim: within 1.2x)\n", handler / base);
    return 0;
}
