#include "link/tone.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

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

DeviceTone::DeviceTone(std::unique_ptr<ToneDevice> device)
    : device_(std::move(device)), samples_(toneSamples(device_->sampleRate(), kToneHz, kToneMs)) {}

void DeviceTone::TocarSom() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    if (!failed_ || start - failedAt_ >= kRetryAfter) {
        failed_ = !(device_->open() && device_->play(samples_));
        // Counted from the end of the attempt: a device that is slow to fail is
        // not tried again at once.
        if (failed_) failedAt_ = Clock::now();
    }
    // The beep's length is kept whatever the device did.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(kToneMs));
}

}  // namespace r2t6
