// The alarm tone on Windows: the same sine samples through the default wave
// output (waveOut), waited for until the device has played them.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include "link/tone.h"

#include <windows.h>
// after windows.h, which it builds on
#include <mmsystem.h>

#include <chrono>
#include <thread>

namespace r2t6 {

namespace {

class WaveOutTone : public ToneOutput {
public:
    static constexpr int kRate = 48000;
    // A device that has not finished long after the tone's length is given up.
    static constexpr DWORD kStuckMs = 2000;

    WaveOutTone()
        : samples_(toneSamples(kRate, kToneHz, kToneMs)), done_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    ~WaveOutTone() override {
        if (out_) ::waveOutClose(out_);
        if (done_) ::CloseHandle(done_);
    }

    void TocarSom() override {
        const auto start = std::chrono::steady_clock::now();
        if (open()) play();
        // No device (or it failed): keep the length of the beep, in silence.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(kToneMs));
    }

private:
    // Opens the device once; a failure is remembered, not retried on every beep.
    bool open() {
        if (out_) return true;
        if (failed_ || !done_) return false;
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = kRate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = format.nChannels * format.wBitsPerSample / 8;
        format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
        if (::waveOutOpen(&out_, WAVE_MAPPER, &format, DWORD_PTR(done_), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
            out_ = nullptr;
            failed_ = true;
            return false;
        }
        return true;
    }

    void play() {
        WAVEHDR header{};
        header.lpData = reinterpret_cast<LPSTR>(samples_.data());
        header.dwBufferLength = DWORD(samples_.size() * sizeof samples_[0]);
        if (::waveOutPrepareHeader(out_, &header, sizeof header) != MMSYSERR_NOERROR) return giveUp();
        ::ResetEvent(done_);
        bool finished = false;
        if (::waveOutWrite(out_, &header, sizeof header) == MMSYSERR_NOERROR) {
            // The event is also raised for other device messages: look at the header.
            while (!(finished = (header.dwFlags & WHDR_DONE) != 0))
                if (::WaitForSingleObject(done_, kStuckMs) != WAIT_OBJECT_0) break;
        }
        if (!finished) ::waveOutReset(out_);  // hands the buffer back, so it can be unprepared
        ::waveOutUnprepareHeader(out_, &header, sizeof header);
        if (!finished) giveUp();
    }

    void giveUp() {
        if (out_) ::waveOutClose(out_);
        out_ = nullptr;
        failed_ = true;
    }

    std::vector<std::int16_t> samples_;
    HANDLE done_ = nullptr;
    HWAVEOUT out_ = nullptr;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<ToneOutput> makeSystemTone() { return std::make_unique<WaveOutTone>(); }

}  // namespace r2t6
