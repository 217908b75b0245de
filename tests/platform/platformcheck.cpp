// The tone, the file-stamp and the panel-lock seams on their own, without Qt:
// run natively and, built with MinGW-w64, under wine (scripts/wine-test.sh).
//
//   r2t6-platformcheck FOLDER    (it works in FOLDER/r2t6-platformcheck.files, made afresh)
//   r2t6-platformcheck --try-lock|--hold-lock FOLDER
//       takes the panel's lock of FOLDER and says "held" or "busy"; with
//       --hold-lock keeps it until killed: a holder for the script to kill.

#include "core/instancelock.h"
#include "link/tone.h"
#include "panel/filestamp.h"

#include "../support/plaincheck.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace r2t6;
using namespace r2t6::plaincheck;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

fs::path folder;

void write(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A lamp file whose name is not plain ASCII, so the path must reach the
// system whole (UTF-16 on Windows).
fs::path lamp() { return folder / fs::path(u8"Lâmpada ação.png"); }

void missingFile() {
    const FileStamp s = fileStamp(folder / "none.png");
    CHECK(!s.exists);
    CHECK(s == FileStamp{});
}

void sameFileSameStamp() {
    write(lamp(), "abc");
    const FileStamp a = fileStamp(lamp());
    CHECK(a.exists);
    CHECK(a.size == 3);
    CHECK(fileStamp(lamp()) == a);
}

void rewrittenFile() {
    write(lamp(), "abc");
    const FileStamp a = fileStamp(lamp());
    write(lamp(), "abcd");
    const FileStamp b = fileStamp(lamp());
    CHECK(b.exists && b.size == 4);
    CHECK(!(a == b));
}

// Same size and modification time: only the file's number tells it apart.
void replacedFile() {
    // A whole second, which every platform's file times can hold.
    const auto when =
        std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now()) - std::chrono::hours(1);
    write(lamp(), "abc");
    fs::last_write_time(lamp(), when);
    const FileStamp a = fileStamp(lamp());
    const fs::path other = folder / "other.png";
    write(other, "xyz");
    fs::last_write_time(other, when);
    fs::rename(other, lamp());
    const FileStamp b = fileStamp(lamp());
    CHECK(b.exists && b.size == a.size && b.modified == a.modified);
    CHECK(!(a == b));
}

void removedFile() {
    write(lamp(), "abc");
    CHECK(fileStamp(lamp()).exists);
    fs::remove(lamp());
    CHECK(!fileStamp(lamp()).exists);
}

// With or without a sound device, a beep takes its 100 ms and returns.
void toneTakesItsTime() {
    const auto tone = makeSystemTone();
    for (int i = 0; i < 3; ++i) {
        const Clock::time_point t = Clock::now();
        tone->TocarSom();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
        if (ms < kToneMs || ms > 1000) throw Failed{"beep took " + std::to_string(ms) + " ms"};
    }
}

// The seam's own device: it works or fails as told, and counts what it is asked.
struct DeviceLog {
    bool works = false;
    int opens = 0;   // open() calls on a closed device
    int played = 0;  // beeps played
};

class FlakyDevice : public ToneDevice {
public:
    explicit FlakyDevice(DeviceLog& log) : log_(log) {}
    int sampleRate() const override { return 8000; }
    bool open() override {
        if (open_) return true;
        ++log_.opens;
        open_ = log_.works;
        return open_;
    }
    bool play(const std::vector<std::int16_t>&) override {
        open_ = log_.works;
        if (open_) ++log_.played;
        return open_;
    }

private:
    DeviceLog& log_;
    bool open_ = false;
};

// A device that fails is left alone for a second, then tried again on the next
// beep; every beep keeps its 100 ms whatever the device does.
void failedDeviceTriedAgain() {
    DeviceLog log;
    DeviceTone tone(std::make_unique<FlakyDevice>(log));
    const auto beep = [&tone] {
        const Clock::time_point t = Clock::now();
        tone.TocarSom();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
        if (ms < kToneMs || ms > 1000) throw Failed{"beep took " + std::to_string(ms) + " ms"};
    };
    beep();  // cannot open
    CHECK(log.opens == 1 && log.played == 0);
    log.works = true;  // plugged back in
    for (int i = 0; i < 3; ++i) beep();
    CHECK(log.opens == 1 && log.played == 0);
    std::this_thread::sleep_for(DeviceTone::kRetryAfter);
    beep();
    CHECK(log.opens == 2 && log.played == 1);
    beep();
    CHECK(log.opens == 2 && log.played == 2);

    log.works = false;  // fails while playing
    beep();
    CHECK(log.played == 2);
    log.works = true;
    beep();
    CHECK(log.opens == 2 && log.played == 2);
    std::this_thread::sleep_for(DeviceTone::kRetryAfter);
    beep();
    CHECK(log.opens == 3 && log.played == 3);
}

// One holder at a time, within one process too; free again once let go.
void lockTakenOnce() {
    InstanceLock first, second;
    CHECK(first.acquire(folder) && first.held());
    CHECK(!second.acquire(folder) && !second.held());
    first.release();
    CHECK(second.acquire(folder) && second.held());
    {
        InstanceLock gone;
        CHECK(!gone.acquire(folder));
        second.release();
        CHECK(gone.acquire(folder));
    }
    CHECK(first.acquire(folder) && first.held());
}

const std::vector<Case> kCases = {
    {"missing file", missingFile},
    {"same file, same stamp", sameFileSameStamp},
    {"rewritten file", rewrittenFile},
    {"replaced file", replacedFile},
    {"removed file", removedFile},
    {"tone", toneTakesItsTime},
    {"failed tone device tried again", failedDeviceTriedAgain},
    {"panel lock taken once", lockTakenOnce},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && (std::string(argv[1]) == "--try-lock" || std::string(argv[1]) == "--hold-lock")) {
        InstanceLock lock;
        const bool held = lock.acquire(argv[2]) && lock.held();
        std::printf("%s\n", held ? "held" : "busy");
        std::fflush(stdout);
        while (held && std::string(argv[1]) == "--hold-lock") std::this_thread::sleep_for(std::chrono::hours(1));
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: r2t6-platformcheck FOLDER | --try-lock FOLDER | --hold-lock FOLDER\n");
        return 2;
    }
    folder = fs::path(argv[1]) / "r2t6-platformcheck.files";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const int status = runCases(kCases);
    fs::remove_all(folder);
    return status;
}
