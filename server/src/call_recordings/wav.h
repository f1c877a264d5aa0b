#pragma once

#include <string>

namespace velmo::call_recordings {

// A mono 16-bit PCM WAV file of a soft tone with gentle fades: a playable stand-in for a demo call.
std::string tone_wav(double seconds, double frequency_hz, int sample_rate = 8000);

}  // namespace velmo::call_recordings
