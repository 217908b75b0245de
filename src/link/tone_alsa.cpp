// The alarm tone through ALSA (Linux).

#include "link/tone.h"

#include <alsa/asoundlib.h>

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
        if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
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

    bool play(const std::vector<std::int16_t>& samples) override {
        snd_pcm_uframes_t done = 0;
        while (done < samples.size()) {
            snd_pcm_sframes_t n = snd_pcm_writei(pcm_, samples.data() + done, samples.size() - done);
            if (n < 0) n = snd_pcm_recover(pcm_, int(n), 1);
            if (n < 0) {
                close();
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

private:
    void close() {
        if (pcm_) snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }

    snd_pcm_t* pcm_ = nullptr;
};

}  // namespace

std::unique_ptr<ToneOutput> makeSystemTone() { return std::make_unique<DeviceTone>(std::make_unique<AlsaDevice>()); }

}  // namespace r2t6
