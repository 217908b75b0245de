#include "link/tone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace r2t6 {

std::vector<std::int16_t> toneSamples(int sampleRate, int frequencyHz, int durationMs) {
    const int count = int(std::int64_t(sampleRate) * durationMs / 1000);
    std::vector<std::int16_t> samples(std::max(0, count));
    // Below full scale, so the tone does not clip on the way out.
    constexpr double kAmplitude = 0.5 * 32767;
    const double step = 2 * std::numbers::pi * frequencyHz / sampleRate;
    for (int i = 0; i < count; ++i) samples[i] = std::int16_t(std::lround(kAmplitude * std::sin(step * i)));
    return samples;
}

}  // namespace r2t6
