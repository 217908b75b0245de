// The alarm tone through ALSA (Linux), in non-blocking mode: no call here waits
// on the device longer than DeviceTone allows.

#include "link/tone.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace r2t6 {

namespace {

// ALSA reports problems (no card, no configuration) on stderr by default; the
// panel beeps several times a second, so it stays quiet and falls back to silence.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

class AlsaDevice : public ToneDevice {
public:
    AlsaDevice() { snd_lib_error_set_handler(quietAlsa); }
    ~AlsaDevice() override { close(); }

    int sampleRate() const override { return 48000; }

    bool open() override {
        if (pcm_) return true;
        if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
            pcm_ = nullptr;
            return false;
        }
        if (snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, unsigned(sampleRate()), 1,
                               50000 /* us of latency */) < 0) {
            close();
            return false;
        }
        return true;
    }

    bool start(const std::vector<std::int16_t>& samples) override {
        samples_ = &samples;
        written_ = 0;
        // The last beep left the device stopped.
        if (snd_pcm_prepare(pcm_) < 0) {
            close();
            return false;
        }
        return true;
    }

    Progress poll(std::chrono::milliseconds wait) override {
        const std::vector<std::int16_t>& s = *samples_;
        // As much as the device has room for.
        while (written_ < s.size()) {
            snd_pcm_sframes_t n = snd_pcm_writei(pcm_, s.data() + written_, s.size() - written_);
            if (n == -EAGAIN || n == 0) break;                // full
            if (n < 0) n = snd_pcm_recover(pcm_, int(n), 1);  // an underrun between two writes: go on
            if (n < 0) return failed();
            written_ += snd_pcm_uframes_t(n);
        }
        if (written_ < s.size()) {
            // Until there is room again.
            const int ready = snd_pcm_wait(pcm_, int(wait.count()));
            if (ready < 0 && snd_pcm_recover(pcm_, ready, 1) < 0) return failed();
            return Progress::Playing;
        }
        // All handed over. A beep shorter than the device's start threshold
        // would wait there for more.
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && snd_pcm_start(pcm_) < 0) return failed();
        // Played out: the device ran dry after the last sample, or has nothing left queued.
        snd_pcm_sframes_t queued = 0;
        const int err = snd_pcm_delay(pcm_, &queued);
        const snd_pcm_state_t state = snd_pcm_state(pcm_);
        if (err == -EPIPE || state == SND_PCM_STATE_XRUN || (err == 0 && queued <= 0)) {
            snd_pcm_drop(pcm_);  // a file device writes out what it holds
            return Progress::Finished;
        }
        if (err < 0 || state != SND_PCM_STATE_RUNNING) return failed();
        const auto left = std::chrono::milliseconds(1 + queued * 1000 / sampleRate());
        std::this_thread::sleep_for(std::min(wait, left));
        return Progress::Playing;
    }

    void abandon() override { close(); }

private:
    Progress failed() {
        close();
        return Progress::Failed;
    }

    void close() {
        if (pcm_) snd_pcm_close(pcm_);  // drops what is still queued
        pcm_ = nullptr;
    }

    snd_pcm_t* pcm_ = nullptr;
    const std::vector<std::int16_t>* samples_ = nullptr;
    snd_pcm_uframes_t written_ = 0;
};

}  // namespace

std::unique_ptr<ToneOutput> makeSystemTone() { return makeThreadedTone(std::make_unique<AlsaDevice>()); }

}  // namespace r2t6
