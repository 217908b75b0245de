#include "link/tone.h"

#include <algorithm>
#include <atomic>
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
    // Never destroyed: a tone thread left to the process may still ask it the
    // time while the program's statics go.
    static SteadyToneClock& clock = *new SteadyToneClock;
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

namespace {

// The device as a tone thread reaches it: once the thread has been left to the
// process, a call that comes back from the device leads to no further one.
class LeftBehindGuard : public ToneDevice {
public:
    LeftBehindGuard(std::unique_ptr<ToneDevice> device, std::shared_ptr<const std::atomic<bool>> left)
        : device_(std::move(device)), left_(std::move(left)) {}
    int sampleRate() const override { return device_->sampleRate(); }
    bool open() override { return !*left_ && device_->open(); }
    bool start(const std::vector<std::int16_t>& samples) override { return !*left_ && device_->start(samples); }
    Progress poll(std::chrono::milliseconds wait) override { return *left_ ? Progress::Failed : device_->poll(wait); }
    void abandon() override {
        if (!*left_) device_->abandon();
    }

private:
    std::unique_ptr<ToneDevice> device_;
    std::shared_ptr<const std::atomic<bool>> left_;
};

}  // namespace

struct ToneThread::Shared {
    std::mutex m;
    std::condition_variable cv;
    std::unique_ptr<ToneOutput> inner;  // touched by the thread only
    bool asked = false;                 // a beep is waiting for the thread
    bool busy = false;                  // asked or playing
    bool quit = false;
    bool ended = false;  // the thread has let go of the device
    // Set when the thread is left to the process; read by the device's guard.
    std::shared_ptr<std::atomic<bool>> left = std::make_shared<std::atomic<bool>>(false);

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
        // Left to the process: the program may be ending and its libraries
        // going away, so the device is neither closed nor freed, and the thread
        // waits here until the process ends it.
        if (*left) cv.wait(lock, [] { return false; });
        lock.unlock();
        inner.reset();  // closes the device here too
        lock.lock();
        ended = true;
        cv.notify_all();
    }
};

ToneThread::ToneThread(std::unique_ptr<ToneOutput> inner, std::shared_ptr<std::atomic<bool>> left)
    : shared_(std::make_shared<Shared>()) {
    shared_->inner = std::move(inner);
    if (left) shared_->left = std::move(left);
    // The thread keeps what it shares alive, also once it is left to the process.
    thread_ = std::thread([s = shared_] { s->run(); });
}

ToneThread::~ToneThread() {
    std::unique_lock lock(shared_->m);
    shared_->quit = true;
    shared_->cv.notify_all();
    if (shared_->cv.wait_for(lock, kWaitFor, [this] { return shared_->ended; })) {
        lock.unlock();
        thread_.join();  // gone before the program goes on: nothing of it runs at exit
        return;
    }
    // A device that never returns keeps its thread: the process ends without
    // it, and it touches nothing from here on.
    *shared_->left = true;
    thread_.detach();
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
    auto left = std::make_shared<std::atomic<bool>>(false);
    auto tone = std::make_unique<DeviceTone>(std::make_unique<LeftBehindGuard>(std::move(device), left));
    return std::make_unique<ToneThread>(std::move(tone), std::move(left));
}

}  // namespace r2t6
