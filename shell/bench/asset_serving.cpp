// Serving files of the embedded export as the web view gets them (resolution, the head decoded for
// the content type, the body decoded through the answer's stream in the web view's 8 KiB reads),
// against plain one-shot brotli decoding of the same bytes into a ready buffer (the physical limit).
// Two files: the largest, where decoding dominates, and one of median size, where the fixed cost of
// a request shows.

#include <brotli/decode.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/assets/app_response.h"
#include "core/assets/asset_table.h"
#include "platform/asset_input_stream.h"

namespace {

constexpr std::size_t kReadSize = 8192;  // what the web view asks for per read

// CPU time of this thread: on a shared machine, time spent descheduled would only add noise.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <typename F>
double timeOf(int reps, F&& f) {
    double start = threadSeconds();
    for (int i = 0; i < reps; ++i) f();
    return (threadSeconds() - start) / reps;
}

// Everything the handler hands over for one request, read to the end as the web view reads it.
std::string serve(const velmo::AssetTable& table, const std::string& url, std::vector<std::uint8_t>& chunk,
                  bool keep) {
    std::string kept;
    auto answer = velmo::openAppRequest(table, url);
    if (!answer.stream) return answer.body;
    GInputStream* stream = velmo::platform::assetInputStreamNew(std::move(answer.stream));
    for (;;) {
        gssize got = g_input_stream_read(stream, chunk.data(), chunk.size(), nullptr, nullptr);
        if (got <= 0) break;
        if (keep) kept.append(reinterpret_cast<const char*>(chunk.data()), static_cast<std::size_t>(got));
    }
    g_object_unref(stream);
    return kept;
}

bool measure(const char* label, const velmo::AssetTable& table, const velmo::AssetEntry& entry, bool quick) {
    std::string url = "app://localhost" + std::string(entry.key);
    std::vector<std::uint8_t> plain(entry.size), chunk(kReadSize);
    volatile std::size_t sink = 0;
    auto decodeOnly = [&] {
        std::size_t size = plain.size();
        BrotliDecoderDecompress(entry.compressedSize, entry.data, &size, plain.data());
        sink = sink + size;
    };
    auto handler = [&] { sink = sink + serve(table, url, chunk, false).size(); };
    // Both sides must give the file itself, or the figures compare nothing.
    decodeOnly();
    std::string served = serve(table, url, chunk, true);
    if (served.size() != plain.size() || !std::equal(plain.begin(), plain.end(), served.begin(), served.end(),
                                                     [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); })) {
        std::printf("%s: the scheme handler gave %zu bytes, not the file %s\n", label, served.size(),
                    std::string(entry.key).c_str());
        return false;
    }
    // Many short interleaved rounds: a quiet moment is then likely to fall to both sides.
    int reps = quick ? 1
                     : std::clamp(static_cast<int>(2'000'000 / std::max<std::size_t>(entry.size, 1)), 1, 2000);
    const int rounds = quick ? 1 : 41;
    // Interleaved rounds, so both sides see the same machine load; the best of each.
    double base = 1e100, served_ = 1e100;
    for (int round = 0; round < rounds; ++round) {
        base = std::min(base, timeOf(reps, decodeOnly));
        served_ = std::min(served_, timeOf(reps, handler));
    }
    std::printf("%s: %s, %zu bytes (%zu compressed)\n", label, std::string(entry.key).c_str(), entry.size,
                entry.compressedSize);
    std::printf("  plain brotli decode: %.1f us   scheme handler: %.1f us\n", base * 1e6, served_ * 1e6);
    std::printf("  handler / plain decode: %.2fx (aim: within 1.2x)\n", served_ / base);
    return true;
}

}  // namespace

int main() {
    const auto& table = velmo::embeddedAssets();
    std::vector<const velmo::AssetEntry*> entries;
    for (const auto& e : table.entries())
        if (!e.key.empty()) entries.push_back(&e);
    if (entries.empty()) {
        std::puts("no assets embedded");
        return 1;
    }
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->size < b->size; });
    // BENCH_QUICK: one pass of each, only to show the benchmark still runs.
    const char* quickEnv = std::getenv("BENCH_QUICK");
    const bool quick = quickEnv && *quickEnv;
    bool ok = measure("largest file", table, *entries.back(), quick);
    ok = measure("median-size file", table, *entries[entries.size() / 2], quick) && ok;
    return ok ? 0 : 1;
}
