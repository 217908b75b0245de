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

namespace {

class SteadyToneClock : public ToneClock {
public:
    time_point now() override { return std::chrono::steady_clock::now(); }
    void sleepUntil(time_point t) override { std::this_thread::sleep_until(t); }
};

}  // namespace

ToneClock& steadyToneClock() {
    static SteadyToneClock clock;
    return clock;
}

DeviceTone::DeviceTone(std::unique_ptr<ToneDevice> device, ToneClock& clock)
    : device_(std::move(device)), clock_(clock), samples_(toneSamples(device_->sampleRate(), kToneHz, kToneMs)) {}

void DeviceTone::TocarSom() {
    const ToneClock::time_point start = clock_.now();
    if (failures_ == 0 || start >= nextTry_) {
        if (play(start + kGiveUpAfter)) {
            failures_ = 0;
        } else {
            ++failures_;
            std::chrono::milliseconds wait = kFirstRetry;
            for (int i = 1; i < failures_ && wait < kLongestRetry; ++i) wait *= 2;
            // Counted from the end of the attempt: a device that is slow to fail
            // is not tried again at once.
            nextTry_ = clock_.now() + std::min(wait, kLongestRetry);
        }
    }
    // The beep's length is kept whatever the device did.
    clock_.sleepUntil(start + std::chrono::milliseconds(kToneMs));
}

bool DeviceTone::play(ToneClock::time_point deadline) {
    if (!device_->open() || !device_->start(samples_)) return false;
    for (;;) {
        const ToneClock::time_point now = clock_.now();
        if (now >= deadline) {
            device_->abandon();
            return false;
        }
        switch (device_->poll(std::chrono::ceil<std::chrono::milliseconds>(deadline - now))) {
            case ToneDevice::Progress::Finished:
                return true;
            case ToneDevice::Progress::Failed:
                return false;
            case ToneDevice::Progress::Playing:
                break;
        }
    }
}

}  // namespace r2t6
