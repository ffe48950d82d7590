#pragma once
// Renders a score to stereo samples with a handful of small instruments: a soft lead, a saw
// lead, an FM bell, a breathy flute, detuned saw pads, an overdriven guitar, a plucked string
// (Karplus-Strong), a bass and synthesised drums, with a ping-pong echo on the melody.
// Deterministic: the same score gives the same samples.

#include <cstdint>
#include <vector>

#include "station/generator/Composer.h"

namespace lumora::station {

struct Audio {
    int sampleRate = 44100;
    std::vector<float> left;   // -1..1
    std::vector<float> right;  // same length as left
};

// The whole song, score.durationSeconds long, peaks at about -1 dBFS, faded out at the end.
Audio Render(const Score& score, uint64_t seed, int sampleRate = 44100);

}  // namespace lumora::station
