#pragma once
// A small seeded generator (SplitMix64) for the demo library. Its sequence is fixed by its
// definition, unlike std::*_distribution, so the library comes out byte for byte the same on
// every build.

#include <cstdint>

namespace lumora::station {

class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}

    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 <= result < count; count > 0.
    int Below(int count) { return static_cast<int>(Next() % static_cast<uint64_t>(count)); }
    // low <= result <= high.
    int Between(int low, int high) { return low + Below(high - low + 1); }
    // 0 <= result < 1.
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    // -1 <= result < 1, for noise.
    float Noise() { return static_cast<float>(Unit() * 2.0 - 1.0); }
    bool Chance(double probability) { return Unit() < probability; }

private:
    uint64_t state_;
};

}  // namespace lumora::station
