// The TCP socket seam on its own, against the module simulator on 127.0.0.1:
// one table of cases, run natively and, built with MinGW-w64, under wine. No
// Qt here, so the Windows build needs nothing but the cross compiler.
//
//   r2t6-socketcheck normal=PORT dribble=PORT reset=PORT close=PORT silent=PORT full=PORT refused=PORT
//                    [--reset-reads-as-end] [CASE...]
//
// Each PORT is a simulated module in that mode (refused: a port nobody
// listens on). --reset-reads-as-end accepts a reset that the platform shows
// as an orderly end, or not at all before a read (wine does, at times).
// With CASE names, only those cases run. Prints one line per case and ends
// with status 1 when any failed.

#include "link/tcpsocket.h"

#include "../support/plaincheck.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace r2t6::net;
using namespace r2t6::plaincheck;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const char* name(Fault f) {
    switch (f) {
        case Fault::None:
            return "none";
        case Fault::Refused:
            return "refused";
        case Fault::TimedOut:
            return "timed out";
        case Fault::Reset:
            return "reset";
        case Fault::Broken:
            return "broken";
        case Fault::LookupTimedOut:
            return "lookup timed out";
        case Fault::NotFound:
            return "not found";
        case Fault::NotOpen:
            return "not open";
        case Fault::Other:
            return "other";
    }
    return "?";
}

std::string told(const Status& s) { return std::string(name(s.fault)) + ", " + std::to_string(s.code) + ", " + s.text; }

long long msSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

constexpr int kConnectMs = 1000;
constexpr std::size_t kReplyLength = 21;
const std::string kSerial = "12345";
const std::string kStatusRequest = "<MTCPQLM9000000000" + kSerial + ">";

std::map<std::string, std::uint16_t> ports;
std::map<std::string, std::string> settings;  // what the platform under test is known to do otherwise

void openTo(TcpSocket& s, const std::string& mode, const std::string& host = "127.0.0.1") {
    const Status st = s.open(host, ports.at(mode), kConnectMs);
    CHECK_WHY(st.ok(), told(st));
    CHECK(s.isOpen());
}

// Reads until `want` bytes came, the stream ended or failed, or ms passed;
// counts the reads that brought bytes.
struct Collected {
    std::string bytes;
    int reads = 0;
    bool ended = false;
    Status error;
};
Collected collect(TcpSocket& s, std::size_t want, int ms) {
    Collected c;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (c.bytes.size() < want && !c.ended && c.error.ok()) {
        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0 || !s.waitReadable(int(left))) break;
        char buf[64];
        const Taken t = s.readNow(buf, std::min(sizeof buf, want - c.bytes.size()));
        if (t.count) ++c.reads;
        c.bytes.append(buf, t.count);
        c.ended = t.ended;
        c.error = t.error;
    }
    return c;
}

void checkReply(const std::string& r) {
    CHECK_WHY(r.size() == kReplyLength, std::to_string(r.size()) + " bytes");
    CHECK(r[0] == '<');
    CHECK(r.substr(15, 5) == kSerial);
}

// Waits until the system holds n bytes (they may come in pieces).
bool waitHolding(TcpSocket& s, std::size_t n, int ms) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (s.bytesWaiting() < n) {
        if (Clock::now() >= end) return false;
        s.waitReadable(10);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

void connects() {
    TcpSocket s;
    const Clock::time_point t = Clock::now();
    openTo(s, "normal");
    CHECK(msSince(t) < kConnectMs);
    CHECK_WHY(s.takeError().ok(), told(s.takeError()));
    s.setNoDelay(true);
    s.setSendBufferSize(24);
    CHECK(s.takeError().ok());
}

void looksUpNames() {
    TcpSocket s;
    openTo(s, "normal", "localhost");
    checkReply(collect(s, kReplyLength, 2000).bytes);

    // A name that cannot exist ends within the connect time-out either way.
    TcpSocket none;
    const Clock::time_point t = Clock::now();
    const Status st = none.open("no-such-module.invalid", ports.at("normal"), kConnectMs);
    CHECK_WHY(st.fault == Fault::NotFound || st.fault == Fault::LookupTimedOut, told(st));
    CHECK(!st.text.empty());
    CHECK(!none.isOpen());
    CHECK_WHY(msSince(t) < kConnectMs + 300, std::to_string(msSince(t)) + " ms");
}

void refusedPort() {
    TcpSocket s;
    const Clock::time_point t = Clock::now();
    const Status st = s.open("127.0.0.1", ports.at("refused"), kConnectMs);
    CHECK_WHY(st.fault == Fault::Refused, told(st));
    CHECK(!st.text.empty());
    CHECK(!s.isOpen());
    CHECK(msSince(t) < kConnectMs);
}

void connectTimesOut() {
    TcpSocket s;
    const Clock::time_point t = Clock::now();
    const Status st = s.open("127.0.0.1", ports.at("full"), 300);
    const long long took = msSince(t);
    CHECK_WHY(st.fault == Fault::TimedOut, told(st));
    CHECK(!s.isOpen());
    CHECK_WHY(took >= 290 && took < 1500, std::to_string(took) + " ms");
}

void fullReply() {
    TcpSocket s;
    openTo(s, "normal");
    CHECK(waitHolding(s, kReplyLength, 2000));
    CHECK(s.bytesWaiting() == kReplyLength);
    char buf[64];
    const Taken t = s.readNow(buf, sizeof buf);
    CHECK(t.count == kReplyLength && !t.ended && t.error.ok());
    checkReply(std::string(buf, t.count));
    CHECK(s.bytesWaiting() == 0);
    // Nothing more: a read that does not wait brings nothing and no failure.
    const Taken again = s.readNow(buf, sizeof buf);
    CHECK(again.count == 0 && !again.ended && again.error.ok());
}

void splitReply() {
    TcpSocket s;
    openTo(s, "dribble");
    const Collected c = collect(s, kReplyLength, 3000);
    CHECK_WHY(c.error.ok(), told(c.error));
    checkReply(c.bytes);
    CHECK_WHY(c.reads > 1, std::to_string(c.reads) + " reads");
}

void resetMidReply() {
    TcpSocket s;
    // The module resets right after its first bytes, so the reset may already
    // be there when the connect completes: the connection is open all the same.
    const Status opened = s.open("127.0.0.1", ports.at("reset"), kConnectMs);
    CHECK_WHY(opened.ok() || opened.fault == Fault::Reset, told(opened));
    CHECK(s.isOpen());
    const Collected c = collect(s, kReplyLength, 2000);
    CHECK(c.bytes.size() < kReplyLength);
    // wine takes the reset in for itself and shows the application an
    // orderly end after the bytes that came first; Windows and Linux report the reset.
    const bool resetAsEnd = settings.count("reset-reads-as-end") && c.ended && c.error.ok();
    if (opened.ok() && !resetAsEnd)
        CHECK_WHY(c.error.fault == Fault::Reset, told(c.error) + ", " + std::to_string(c.bytes.size()) + " bytes, " +
                                                     (c.ended ? "ended" : "not ended"));
    else
        CHECK(c.ended || c.error.fault == Fault::Reset);
    // Nothing can go out on a broken connection.
    std::size_t sent = 0;
    Status st;
    for (int i = 0; i < 3 && st.ok(); ++i) st = s.sendNow(kStatusRequest.data(), kStatusRequest.size(), sent);
    CHECK_WHY(st.fault == Fault::Reset || st.fault == Fault::Broken, told(st));
    s.close();
    CHECK(!s.isOpen());
}

// A reset that came while nobody was reading is told by the first look at
// the socket; the bytes that came before it may still be read.
void resetSeenWithoutReading() {
    TcpSocket s;
    const Status opened = s.open("127.0.0.1", ports.at("reset"), kConnectMs);
    CHECK_WHY(opened.ok() || opened.fault == Fault::Reset, told(opened));
    if (!opened.ok()) return;  // the connect saw it already
    std::this_thread::sleep_for(200ms);
    const Status st = s.takeError();
    if (settings.count("reset-reads-as-end") && st.ok()) return;  // wine may have taken it in
    CHECK_WHY(st.fault == Fault::Reset, told(st));
}

void peerCloses() {
    TcpSocket s;
    openTo(s, "close");
    CHECK(s.waitReadable(2000));
    char buf[8];
    const Taken t = s.readNow(buf, sizeof buf);
    CHECK(t.count == 0 && t.ended);
    CHECK_WHY(t.error.ok(), told(t.error));
    s.close();
    CHECK(!s.isOpen());
}

void readTimesOut() {
    TcpSocket s;
    openTo(s, "silent");
    const Clock::time_point t = Clock::now();
    CHECK(!s.waitReadable(300));
    const long long took = msSince(t);
    CHECK_WHY(took >= 290 && took < 1500, std::to_string(took) + " ms");
    CHECK(s.bytesWaiting() == 0);
}

void discardsWhatTheSystemHolds() {
    TcpSocket s;
    openTo(s, "normal");
    CHECK(waitHolding(s, kReplyLength, 2000));
    const Taken d = s.discardWaiting();
    CHECK(d.count == kReplyLength && !d.ended && d.error.ok());
    CHECK(s.bytesWaiting() == 0);
    CHECK(!s.waitReadable(100));
    // The link still works: the request goes out whole and is answered.
    CHECK(s.waitWritable(1000));
    std::size_t sent = 0;
    const Status st = s.sendNow(kStatusRequest.data(), kStatusRequest.size(), sent);
    CHECK_WHY(st.ok(), told(st));
    CHECK(sent == kStatusRequest.size());
    checkReply(collect(s, kReplyLength, 2000).bytes);
}

void closes() {
    TcpSocket s;
    openTo(s, "normal");
    s.close();
    CHECK(!s.isOpen());
    char buf[8];
    CHECK(s.readNow(buf, sizeof buf).error.fault == Fault::NotOpen);
    std::size_t sent = 1;
    CHECK(s.sendNow(kStatusRequest.data(), kStatusRequest.size(), sent).fault == Fault::NotOpen);
    CHECK(sent == 0);
    CHECK(s.takeError().fault == Fault::NotOpen);
    CHECK(!s.waitReadable(10));
    CHECK(s.bytesWaiting() == 0);
    s.close();  // twice is harmless
    // The same socket opens again, and a new open ends the old connection first.
    openTo(s, "normal");
    openTo(s, "normal");
    checkReply(collect(s, kReplyLength, 2000).bytes);
}

const std::vector<Case> kCases = {
    {"connect", connects},
    {"name lookup", looksUpNames},
    {"refused port", refusedPort},
    {"connect time-out", connectTimesOut},
    {"full reply", fullReply},
    {"split reply", splitReply},
    {"reset mid-reply", resetMidReply},
    {"reset seen without reading", resetSeenWithoutReading},
    {"peer closes", peerCloses},
    {"read time-out", readTimesOut},
    {"discard", discardsWhatTheSystemHolds},
    {"close", closes},
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        const char* eq = std::strchr(argv[i], '=');
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) == 0)
            settings[arg.substr(2)] = "1";
        else if (eq)
            ports[std::string(argv[i], std::size_t(eq - argv[i]))] = std::uint16_t(std::atoi(eq + 1));
        else
            only.emplace_back(argv[i]);
    }
    for (const char* mode : {"normal", "dribble", "reset", "close", "silent", "full", "refused"}) {
        if (!ports.count(mode) || ports[mode] == 0) {
            std::fprintf(stderr, "r2t6-socketcheck: no port for %s\n", mode);
            return 2;
        }
    }
    return runCases(kCases, only);
}
