// A sound card for ALSA that takes samples and never plays them: its hardware
// pointer stays where it started and its poll descriptor never wakes, like a
// card whose interrupts stopped. This machine has no sound card, so the tone
// test loads this one as an ALSA plugin:
//
//   pcm_type.r2t6stuck { lib "/path/libasound_module_pcm_r2t6stuck.so" }
//   pcm.!default { type r2t6stuck log "/path/log" }
//
// Each time it is opened it appends "open" to the log, and when it is closed
// "took N", the frames it was given.

#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <string>

namespace {

struct StuckCard {
    snd_pcm_ioplug_t io{};
    int wake[2] = {-1, -1};  // nothing is ever written to wake[1]
    std::string log;
    snd_pcm_uframes_t took = 0;

    void note(const std::string& line) const {
        if (log.empty()) return;
        if (FILE* f = std::fopen(log.c_str(), "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
};

StuckCard* card(snd_pcm_ioplug_t* io) { return static_cast<StuckCard*>(io->private_data); }

int start(snd_pcm_ioplug_t*) { return 0; }
int stop(snd_pcm_ioplug_t*) { return 0; }
snd_pcm_sframes_t pointer(snd_pcm_ioplug_t*) { return 0; }

snd_pcm_sframes_t transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t*, snd_pcm_uframes_t,
                           snd_pcm_uframes_t size) {
    card(io)->took += size;
    return snd_pcm_sframes_t(size);
}

int close(snd_pcm_ioplug_t* io) {
    StuckCard* c = card(io);
    c->note("took " + std::to_string(c->took));
    ::close(c->wake[0]);
    ::close(c->wake[1]);
    delete c;
    return 0;
}

const snd_pcm_ioplug_callback_t kCallbacks = [] {
    snd_pcm_ioplug_callback_t cb{};
    cb.start = start;
    cb.stop = stop;
    cb.pointer = pointer;
    cb.transfer = transfer;
    cb.close = close;
    return cb;
}();

int constrain(snd_pcm_ioplug_t* io) {
    const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    const unsigned int format[] = {SND_PCM_FORMAT_S16_LE};
    int err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 1, access);
    if (err >= 0) err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 1, format);
    if (err >= 0) err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 2);
    if (err >= 0) err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 8000, 48000);
    if (err >= 0) err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 64 * 1024);
    if (err >= 0) err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64);
    return err;
}

}  // namespace

extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(r2t6stuck) {
    (void)root;
    auto* c = new StuckCard;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id = nullptr;
        if (snd_config_get_id(n, &id) < 0) continue;
        const std::string key = id;
        if (key == "comment" || key == "type" || key == "hint") continue;
        const char* value = nullptr;
        if (key == "log" && snd_config_get_string(n, &value) >= 0) {
            c->log = value;
            continue;
        }
        delete c;
        return -EINVAL;
    }
    if (::pipe(c->wake) < 0) {
        delete c;
        return -errno;
    }
    c->io.version = SND_PCM_IOPLUG_VERSION;
    c->io.name = "r2t6 stuck card";
    c->io.callback = &kCallbacks;
    c->io.private_data = c;
    c->io.poll_fd = c->wake[0];
    c->io.poll_events = POLLIN;
    int err = snd_pcm_ioplug_create(&c->io, name, stream, mode);
    if (err < 0) {
        ::close(c->wake[0]);
        ::close(c->wake[1]);
        delete c;
        return err;
    }
    err = constrain(&c->io);
    if (err < 0) {
        snd_pcm_ioplug_delete(&c->io);  // closes it, through close()
        return err;
    }
    c->note("open");
    *pcmp = c->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL(r2t6stuck);
}
