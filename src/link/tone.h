#pragma once
// The alarm tone: one beep of 1000 Hz lasting 100 ms that returns when it has ended.

#include <chrono>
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

// A sound device as one platform offers it (tone_alsa.cpp, tone_win32.cpp).
class ToneDevice {
public:
    virtual ~ToneDevice() = default;
    virtual int sampleRate() const = 0;
    // Opens the device unless it is open; false when it cannot be opened.
    virtual bool open() = 0;
    // Plays the samples and returns once they have been played. On failure the
    // device closes itself and false is returned.
    virtual bool play(const std::vector<std::int16_t>& samples) = 0;
};

// The alarm on a sound device. Every beep lasts its 100 ms, in silence when the
// device cannot play. A device that failed (unplugged, its sound server
// restarted) is tried again on a later beep, but not within a second of the
// failure, so a missing device costs no time on every poll tick.
class DeviceTone : public ToneOutput {
public:
    static constexpr std::chrono::milliseconds kRetryAfter{1000};

    explicit DeviceTone(std::unique_ptr<ToneDevice> device);
    void TocarSom() override;

private:
    std::unique_ptr<ToneDevice> device_;
    std::vector<std::int16_t> samples_;
    bool failed_ = false;
    std::chrono::steady_clock::time_point failedAt_;
};

// The system's sound device (ALSA's default device, or the Windows wave
// mapper) behind a DeviceTone; where there is no sound device, each beep is
// 100 ms of silence (and nothing on stderr).
std::unique_ptr<ToneOutput> makeSystemTone();

}  // namespace r2t6
