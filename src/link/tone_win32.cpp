// The alarm tone on Windows: the same sine samples through the default wave
// output (waveOut), waited for no longer than DeviceTone allows.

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

namespace r2t6 {

namespace {

class WaveOutDevice : public ToneDevice {
public:
    WaveOutDevice() : done_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    ~WaveOutDevice() override {
        close();
        if (done_) ::CloseHandle(done_);
    }

    int sampleRate() const override { return 48000; }

    bool open() override {
        if (out_) return true;
        if (!done_) return false;
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = DWORD(sampleRate());
        format.wBitsPerSample = 16;
        format.nBlockAlign = format.nChannels * format.wBitsPerSample / 8;
        format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
        if (::waveOutOpen(&out_, WAVE_MAPPER, &format, DWORD_PTR(done_), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
            out_ = nullptr;
            return false;
        }
        return true;
    }

    bool start(const std::vector<std::int16_t>& samples) override {
        header_ = WAVEHDR{};
        // The device only reads the buffer.
        header_.lpData = reinterpret_cast<LPSTR>(const_cast<std::int16_t*>(samples.data()));
        header_.dwBufferLength = DWORD(samples.size() * sizeof samples[0]);
        if (::waveOutPrepareHeader(out_, &header_, sizeof header_) != MMSYSERR_NOERROR) {
            close();
            return false;
        }
        prepared_ = true;
        ::ResetEvent(done_);
        if (::waveOutWrite(out_, &header_, sizeof header_) != MMSYSERR_NOERROR) {
            close();
            return false;
        }
        return true;
    }

    Progress poll(std::chrono::milliseconds wait) override {
        // The event is also raised for other device messages: the header tells.
        if (!done() && ::WaitForSingleObject(done_, DWORD(wait.count())) == WAIT_FAILED) {
            close();
            return Progress::Failed;
        }
        if (!done()) return Progress::Playing;
        ::waveOutUnprepareHeader(out_, &header_, sizeof header_);
        prepared_ = false;
        return Progress::Finished;
    }

    void abandon() override { close(); }

private:
    bool done() const { return (header_.dwFlags & WHDR_DONE) != 0; }

    void close() {
        if (!out_) return;
        if (prepared_) {
            ::waveOutReset(out_);  // hands the buffer back, so it can be unprepared
            ::waveOutUnprepareHeader(out_, &header_, sizeof header_);
            prepared_ = false;
        }
        ::waveOutClose(out_);
        out_ = nullptr;
    }

    HANDLE done_ = nullptr;
    HWAVEOUT out_ = nullptr;
    WAVEHDR header_{};
    bool prepared_ = false;
};

}  // namespace

std::unique_ptr<ToneOutput> makeSystemTone() { return makeThreadedTone(std::make_unique<WaveOutDevice>()); }

}  // namespace r2t6
