#pragma once
// The alarm tone: one beep of 1000 Hz lasting 100 ms that returns when it has ended.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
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
// None of its calls waits on the device longer than it is told, so a device
// that takes a beep and never plays it cannot hold the caller.
class ToneDevice {
public:
    enum class Progress { Playing, Finished, Failed };

    virtual ~ToneDevice() = default;
    virtual int sampleRate() const = 0;
    // Opens the device unless it is open; false when it cannot be opened.
    virtual bool open() = 0;
    // Starts playing the samples, which stay alive until the beep has finished
    // or been abandoned. On failure the device closes itself and false is returned.
    virtual bool start(const std::vector<std::int16_t>& samples) = 0;
    // Feeds the device and waits at most `wait` for the beep to move on: it has
    // finished once its last sample has been played. On failure the device
    // closes itself.
    virtual Progress poll(std::chrono::milliseconds wait) = 0;
    // Gives up a beep that has not finished: stops and closes the device.
    virtual void abandon() = 0;
};

// The time a DeviceTone goes by; tests bring their own to cover minutes at once.
class ToneClock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    virtual ~ToneClock() = default;
    virtual time_point now() = 0;
    virtual void sleepUntil(time_point t) = 0;
};

// The machine's steady clock.
ToneClock& steadyToneClock();

// The alarm on a sound device. Every beep lasts its 100 ms, in silence when the
// device is not tried or cannot play; a beep that has not finished kGiveUpAfter
// after the call began is abandoned there, and counts as a failure (opening
// the device is the one call not timed). A device that failed (unplugged, its
// sound server restarted, stuck) is tried again on a later beep, a second after
// the failure, then twice as long after each further failure up to
// kLongestRetry, so a missing or stuck device costs little time while an input
// stays active; one beep that plays brings it back to every beep.
class DeviceTone : public ToneOutput {
public:
    // Room for a sound server's or mixer's latency on top of the beep (a
    // working device reports it played a little after its 100 ms), while a
    // stuck one costs at most this once per retry.
    static constexpr std::chrono::milliseconds kGiveUpAfter{kToneMs + 100};
    static constexpr std::chrono::milliseconds kFirstRetry{1000};
    static constexpr std::chrono::milliseconds kLongestRetry{60000};

    explicit DeviceTone(std::unique_ptr<ToneDevice> device, ToneClock& clock = steadyToneClock());
    void TocarSom() override;

private:
    bool play(ToneClock::time_point deadline);

    std::unique_ptr<ToneDevice> device_;
    ToneClock& clock_;
    std::vector<std::int16_t> samples_;
    int failures_ = 0;  // in a row
    ToneClock::time_point nextTry_;
};

// Another tone (a DeviceTone) played on a thread of its own, the one place
// the device is touched from: some devices block in calls no time-out bounds
// (a sound server that hangs, ALSA's file output into a pipe nobody reads,
// even opening and closing). The caller waits for a beep at most kWaitFor; a
// beep asked for while the thread is still held by an earlier one is skipped
// at once. At destruction the caller waits up to kWaitFor for the thread to
// let go of the device and joins it, else leaves it to the process with the
// device: `left` is set then, and from there the thread neither closes nor
// frees the device, so nothing of it runs while the program's libraries go.
class ToneThread : public ToneOutput {
public:
    static constexpr std::chrono::milliseconds kWaitFor{kToneMs + 50};

    // left: set when the thread is left behind (the inner tone's device guard reads it).
    explicit ToneThread(std::unique_ptr<ToneOutput> inner, std::shared_ptr<std::atomic<bool>> left = nullptr);
    ~ToneThread() override;
    ToneThread(const ToneThread&) = delete;
    ToneThread& operator=(const ToneThread&) = delete;
    void TocarSom() override;

    struct Shared;  // between the caller and the thread (tone.cpp)

private:
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

// The system's sound device (ALSA's default device, or the Windows wave
// mapper) behind a DeviceTone on a ToneThread; where there is no sound device,
// each beep is 100 ms of silence (and nothing on stderr).
std::unique_ptr<ToneOutput> makeSystemTone();
// The same for a device of the caller's (the platform files and tests).
std::unique_ptr<ToneOutput> makeThreadedTone(std::unique_ptr<ToneDevice> device);

}  // namespace r2t6
