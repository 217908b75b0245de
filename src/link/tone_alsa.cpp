// The alarm tone through ALSA (Linux).

#include "link/tone.h"

#include <alsa/asoundlib.h>

#include <chrono>
#include <thread>

namespace r2t6 {

namespace {

// ALSA reports problems (no card, no configuration) on stderr by default; the
// panel beeps several times a second, so it stays quiet and falls back to silence.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

class AlsaTone : public ToneOutput {
public:
    static constexpr int kRate = 48000;

    AlsaTone() : samples_(toneSamples(kRate, kToneHz, kToneMs)) { snd_lib_error_set_handler(quietAlsa); }
    ~AlsaTone() override {
        if (pcm_) snd_pcm_close(pcm_);
    }

    void TocarSom() override {
        const auto start = std::chrono::steady_clock::now();
        if (open() && play()) return;
        // No device (or it failed): keep the length of the beep, in silence.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(kToneMs));
    }

private:
    // Opens the device once; a failure is remembered, not retried on every beep.
    bool open() {
        if (pcm_) return true;
        if (failed_) return false;
        if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0 ||
            snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                               50000 /* us of latency */) < 0) {
            giveUp();
            return false;
        }
        return true;
    }

    bool play() {
        snd_pcm_uframes_t done = 0;
        while (done < samples_.size()) {
            snd_pcm_sframes_t n = snd_pcm_writei(pcm_, samples_.data() + done, samples_.size() - done);
            if (n < 0) n = snd_pcm_recover(pcm_, int(n), 1);
            if (n < 0) {
                giveUp();
                return false;
            }
            done += snd_pcm_uframes_t(n);
        }
        // Returns once the last sample has been played; the device is then
        // stopped, and prepared again for the next beep.
        snd_pcm_drain(pcm_);
        snd_pcm_prepare(pcm_);
        return true;
    }

    void giveUp() {
        if (pcm_) snd_pcm_close(pcm_);
        pcm_ = nullptr;
        failed_ = true;
    }

    std::vector<std::int16_t> samples_;
    snd_pcm_t* pcm_ = nullptr;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<ToneOutput> makeSystemTone() { return std::make_unique<AlsaTone>(); }

}  // namespace r2t6
