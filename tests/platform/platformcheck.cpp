// The tone, the file-stamp, the panel-lock, the stay-awake and the console
// text seams on their own, without Qt: run natively and, built with
// MinGW-w64, under wine (scripts/wine-test.sh).
//
//   r2t6-platformcheck FOLDER    (it works in FOLDER/r2t6-platformcheck.files, made afresh)
//   r2t6-platformcheck --try-lock|--hold-lock FOLDER
//       takes the panel's lock of FOLDER and says "held" or "busy"; with
//       --hold-lock keeps it until killed: a holder for the script to kill.
//   r2t6-platformcheck --say
//       writes a line of Portuguese to standard output and one to standard
//       error as the provisioning tool writes them, for the script to read
//       through a pipe and in a console.

#include "core/instancelock.h"
#include "link/awake.h"
#include "link/tone.h"
#include "panel/filestamp.h"

#include "../../tools/init/console.h"
#include "../support/plaincheck.h"

#include <algorithm>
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

// Time that passes only when DeviceTone or the device waits, so minutes of
// retries take no time and every duration is exact.
class FakeClock : public ToneClock {
public:
    time_point now() override { return t_; }
    void sleepUntil(time_point t) override { t_ = std::max(t_, t); }

private:
    time_point t_ = time_point{} + std::chrono::hours(1);
};

// How the seam's own device goes wrong, if it does.
enum class Fault { None, CannotOpen, CannotStart, FailsPlaying, NeverFinishes };

// What the device was asked, on the clock it waits on.
struct DeviceLog {
    Fault fault = Fault::None;
    int opens = 0;                                   // opened while closed
    int played = 0;                                  // beeps played to their end
    int abandoned = 0;                               // beeps given up
    std::vector<ToneClock::time_point> tries, ends;  // when each try began and ended
};

class FakeDevice : public ToneDevice {
public:
    FakeDevice(DeviceLog& log, ToneClock& clock) : log_(log), clock_(clock) {}
    int sampleRate() const override { return 8000; }
    bool open() override {
        log_.tries.push_back(clock_.now());
        if (open_) return true;
        ++log_.opens;
        open_ = log_.fault != Fault::CannotOpen;
        if (!open_) log_.ends.push_back(clock_.now());
        return open_;
    }
    bool start(const std::vector<std::int16_t>& samples) override {
        if (log_.fault == Fault::CannotStart) return fail();
        end_ = clock_.now() + std::chrono::milliseconds(1000 * std::int64_t(samples.size()) / sampleRate());
        return true;
    }
    Progress poll(std::chrono::milliseconds wait) override {
        if (log_.fault == Fault::FailsPlaying) {
            fail();
            return Progress::Failed;
        }
        const ToneClock::time_point until = clock_.now() + wait;
        if (log_.fault == Fault::NeverFinishes) {
            clock_.sleepUntil(until);
            return Progress::Playing;
        }
        clock_.sleepUntil(std::min(until, end_));
        if (clock_.now() < end_) return Progress::Playing;
        ++log_.played;
        log_.ends.push_back(clock_.now());
        return Progress::Finished;
    }
    void abandon() override {
        ++log_.abandoned;
        fail();
    }

private:
    bool fail() {
        open_ = false;
        log_.ends.push_back(clock_.now());
        return false;
    }

    DeviceLog& log_;
    ToneClock& clock_;
    bool open_ = false;
    ToneClock::time_point end_;
};

long long msBetween(ToneClock::time_point a, ToneClock::time_point b) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

// One beep, in milliseconds of the clock.
long long beep(DeviceTone& tone, ToneClock& clock) {
    const ToneClock::time_point t = clock.now();
    tone.TocarSom();
    return msBetween(t, clock.now());
}

// A device that takes the beep and never finishes it: the beep is given up
// kGiveUpAfter after it began, counted from the call, and the device is opened
// afresh on the next try. Exact on the test's clock; on the machine's own the
// sleeps of the platform come on top.
void stuckToneDeviceAbandoned() {
    FakeClock fake;
    for (ToneClock* clock : {static_cast<ToneClock*>(&fake), &steadyToneClock()}) {
        const bool exact = clock == &fake;
        DeviceLog log;
        log.fault = Fault::NeverFinishes;
        DeviceTone tone(std::make_unique<FakeDevice>(log, *clock), *clock);
        const long long tried = beep(tone, *clock);
        const long long giveUp = DeviceTone::kGiveUpAfter.count();
        CHECK_WHY(exact ? tried == giveUp : tried >= giveUp && tried < giveUp + 100, std::to_string(tried) + " ms");
        CHECK(log.abandoned == 1 && log.opens == 1);
        const long long untried = beep(tone, *clock);  // within the second after the failure
        CHECK_WHY(exact ? untried == kToneMs : untried >= kToneMs && untried < 200, std::to_string(untried) + " ms");
        CHECK(log.tries.size() == 1);
        if (!exact) continue;
        clock->sleepUntil(clock->now() + std::chrono::seconds(1));
        CHECK(beep(tone, *clock) == giveUp);
        CHECK(log.abandoned == 2 && log.opens == 2);
    }
}

// However the device fails, each further failure in a row doubles the wait
// before it is tried again, from a second up to a minute; every beep keeps its
// 100 ms meanwhile, in silence. One beep that plays brings it back to every
// beep, and the next failure waits a second again.
void failedToneDeviceBacksOff(Fault fault) {
    FakeClock clock;
    DeviceLog log;
    log.fault = fault;
    DeviceTone tone(std::make_unique<FakeDevice>(log, clock), clock);
    const auto beepUntilTried = [&] {
        const size_t tries = log.tries.size();
        for (int i = 0; i < 1000 && log.tries.size() == tries; ++i) {
            const long long ms = beep(tone, clock);
            CHECK_WHY(ms >= kToneMs && ms <= DeviceTone::kGiveUpAfter.count(), std::to_string(ms) + " ms");
        }
        CHECK(log.tries.size() == tries + 1);
    };
    const std::vector<long long> gaps = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000};
    beepUntilTried();
    for (const long long gap : gaps) {
        beepUntilTried();
        const size_t n = log.tries.size();
        CHECK_WHY(msBetween(log.ends[n - 2], log.tries[n - 1]) == gap, "after " + std::to_string(gap) + " ms");
    }
    CHECK(log.played == 0);

    log.fault = Fault::None;  // plugged in again, or woken up
    beepUntilTried();
    CHECK(msBetween(log.ends[log.ends.size() - 2], log.tries.back()) == 60000);
    CHECK(log.played == 1);
    const int opens = log.opens;
    for (int i = 0; i < 3; ++i) CHECK(beep(tone, clock) == kToneMs);
    CHECK(log.played == 4 && log.opens == opens);  // kept open

    // An open device is not opened again: it fails on its next beep instead.
    log.fault = fault == Fault::CannotOpen ? Fault::FailsPlaying : fault;
    beep(tone, clock);
    CHECK(log.played == 4);
    beepUntilTried();
    CHECK(msBetween(log.ends[log.ends.size() - 2], log.tries.back()) == 1000);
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

// The system holds the stay-awake request from the first link opened to the
// last closed, whatever the order, and no longer than the StayAwake lives.
// Under wine the state is read back from the system itself.
void awakeFollowsOpenLinks() {
    struct Step {
        bool open;
        int position;
        bool awake;
    };
    const std::vector<Step> steps = {
        {true, 3, true},     // the first link
        {true, 15, true},    // a second one
        {false, 3, true},    // one still open
        {false, 3, true},    // told twice
        {true, 15, true},    // told twice
        {false, 15, false},  // the last one
        {false, 7, false},   // a link never opened
        {true, 1, true},     // and again
    };
    CHECK(!systemAwakeRequested());
    {
        StayAwake awake;
        CHECK(!systemAwakeRequested());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            if (s.open) {
                awake.linkOpened(s.position);
            } else {
                awake.linkClosed(s.position);
            }
            CHECK_WHY(systemAwakeRequested() == s.awake, "step " + std::to_string(i));
        }
        CHECK(awake.openLinks() == 1);
    }
    CHECK(!systemAwakeRequested());  // released with its owner
}

const std::vector<Case> kCases = {
    {"missing file", missingFile},
    {"same file, same stamp", sameFileSameStamp},
    {"rewritten file", rewrittenFile},
    {"replaced file", replacedFile},
    {"removed file", removedFile},
    {"tone", toneTakesItsTime},
    {"panel lock taken once", lockTakenOnce},
    {"stay awake while a link is open", awakeFollowsOpenLinks},
    {"stuck tone device abandoned", stuckToneDeviceAbandoned},
    {"tone device that cannot open backs off", [] { failedToneDeviceBacksOff(Fault::CannotOpen); }},
    {"tone device that cannot start backs off", [] { failedToneDeviceBacksOff(Fault::CannotStart); }},
    {"tone device that fails playing backs off", [] { failedToneDeviceBacksOff(Fault::FailsPlaying); }},
    {"tone device that never finishes backs off", [] { failedToneDeviceBacksOff(Fault::NeverFinishes); }},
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
    if (argc == 2 && std::string(argv[1]) == "--say") {
        writeText(stdout, "Módulo cadastrado na posição 01 (padrão: lâmpadas)\n");
        writeText(stderr, "Módulo inválido: LOCAL:POSIÇÃO:ENDEREÇO:PORTA:SÉRIE\n");
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: r2t6-platformcheck FOLDER | --try-lock FOLDER | --hold-lock FOLDER | --say\n");
        return 2;
    }
    folder = fs::path(argv[1]) / "r2t6-platformcheck.files";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const int status = runCases(kCases);
    fs::remove_all(folder);
    return status;
}
