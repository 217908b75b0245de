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

namespace r2t6 {

namespace {

class WaveOutDevice : public ToneDevice {
public:
    // A device that has not finished long after the tone's length is given up.
    static constexpr DWORD kStuckMs = 2000;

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

    bool play(const std::vector<std::int16_t>& samples) override {
        WAVEHDR header{};
        // The device only reads the buffer.
        header.lpData = reinterpret_cast<LPSTR>(const_cast<std::int16_t*>(samples.data()));
        header.dwBufferLength = DWORD(samples.size() * sizeof samples[0]);
        if (::waveOutPrepareHeader(out_, &header, sizeof header) != MMSYSERR_NOERROR) {
            close();
            return false;
        }
        ::ResetEvent(done_);
        bool finished = false;
        if (::waveOutWrite(out_, &header, sizeof header) == MMSYSERR_NOERROR) {
            // The event is also raised for other device messages: look at the header.
            while (!(finished = (header.dwFlags & WHDR_DONE) != 0))
                if (::WaitForSingleObject(done_, kStuckMs) != WAIT_OBJECT_0) break;
        }
        if (!finished) ::waveOutReset(out_);  // hands the buffer back, so it can be unprepared
        ::waveOutUnprepareHeader(out_, &header, sizeof header);
        if (!finished) close();
        return finished;
    }

private:
    void close() {
        if (out_) ::waveOutClose(out_);
        out_ = nullptr;
    }

    HANDLE done_ = nullptr;
    HWAVEOUT out_ = nullptr;
};

}  // namespace

std::unique_ptr<ToneOutput> makeSystemTone() { return std::make_unique<DeviceTone>(std::make_unique<WaveOutDevice>()); }

}  // namespace r2t6
