#pragma once
// The alarm tone: one beep of 1000 Hz lasting 100 ms that returns when it has ended.

#include <cstdint>
#include <memory>
#include <vector>

namespace r2t6 {

constexpr int kToneHz = 1000;
constexpr int kToneMs = 100;

class ToneOutput {
public:
    virtual ~ToneOutput() = default;
    virtual void TocarSom() = 0;
};

// Signed 16-bit mono samples of a sine tone.
std::vector<std::int16_t> toneSamples(int sampleRate, int frequencyHz, int durationMs);

// Plays through ALSA's default device; where there is no sound device, waits
// 100 ms in silence (and says nothing on stderr).
std::unique_ptr<ToneOutput> makeSystemTone();

}  // namespace r2t6
