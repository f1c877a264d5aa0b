/*
 * Builds a whole WAV file in memory: a 44-byte header, then the samples of a sine wave. put writes
 * numbers lowest byte first, as the format requires, whatever the machine's own order.
 */
#include "call_recordings/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velmo::call_recordings {

namespace {

void put(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));  // little-endian
}

}  // namespace

std::string tone_wav(double seconds, double frequency_hz, int sample_rate) {
    // Two seconds at 8000 Hz make 16000 samples and 32000 bytes.
    const auto samples = static_cast<std::uint32_t>(seconds * sample_rate);
    const std::uint32_t data_bytes = samples * 2;
    std::string out;
    out.reserve(44 + data_bytes);
    out += "RIFF";
    // This size leaves out the first 8 bytes of the file, hence 36 and not 44.
    put(out, 36 + data_bytes, 4);
    out += "WAVEfmt ";
    put(out, 16, 4);  // format chunk size
    put(out, 1, 2);   // PCM
    put(out, 1, 2);   // mono
    put(out, sample_rate, 4);
    put(out, sample_rate * 2, 4);  // bytes per second
    put(out, 2, 2);                // bytes per frame
    put(out, 16, 2);               // bits per sample
    out += "data";
    put(out, data_bytes, 4);
    const double fade = 0.05 * sample_rate;
    for (std::uint32_t i = 0; i < samples; ++i) {
        // At 8000 Hz a fade spans 400 samples, so sample 200 has half the volume; an abrupt start
        // or end would click.
        const double envelope = std::min({1.0, i / fade, (samples - i) / fade});
        const double value = 6000 * envelope * std::sin(2 * M_PI * frequency_hz * i / sample_rate);
        put(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value))), 2);
    }
    return out;
}

}  // namespace velmo::call_recordings
