#include "link/tone.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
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
    void sleepUntil(time_point t) override {
        // Some runtimes (MinGW's threads) wake a little early: the beep keeps its length.
        while (now() < t) std::this_thread::sleep_until(t);
    }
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

struct ToneThread::Shared {
    std::mutex m;
    std::condition_variable cv;
    std::unique_ptr<ToneOutput> inner;  // touched by the thread only
    bool asked = false;                 // a beep is waiting for the thread
    bool busy = false;                  // asked or playing
    bool quit = false;
    bool ended = false;  // the thread has let go of the device

    void run() {
        std::unique_lock lock(m);
        for (;;) {
            cv.wait(lock, [this] { return asked || quit; });
            if (quit) break;
            asked = false;
            lock.unlock();
            inner->TocarSom();
            lock.lock();
            busy = false;
            cv.notify_all();
        }
        lock.unlock();
        inner.reset();  // closes the device here too
        lock.lock();
        ended = true;
        cv.notify_all();
    }
};

ToneThread::ToneThread(std::unique_ptr<ToneOutput> inner) : shared_(std::make_shared<Shared>()) {
    shared_->inner = std::move(inner);
    // The thread keeps what it shares alive, also once it is left to the system.
    std::thread([s = shared_] { s->run(); }).detach();
}

ToneThread::~ToneThread() {
    std::unique_lock lock(shared_->m);
    shared_->quit = true;
    shared_->cv.notify_all();
    // A device that never returns keeps its thread: the process ends without it.
    shared_->cv.wait_for(lock, kWaitFor, [this] { return shared_->ended; });
}

void ToneThread::TocarSom() {
    const auto until = std::chrono::steady_clock::now() + kWaitFor;
    std::unique_lock lock(shared_->m);
    if (shared_->busy) return;  // still held by an earlier beep: the device is stuck
    shared_->busy = true;
    shared_->asked = true;
    shared_->cv.notify_all();
    shared_->cv.wait_until(lock, until, [this] { return !shared_->busy; });
}

std::unique_ptr<ToneOutput> makeThreadedTone(std::unique_ptr<ToneDevice> device) {
    return std::make_unique<ToneThread>(std::make_unique<DeviceTone>(std::move(device)));
}

}  // namespace r2t6
