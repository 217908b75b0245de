#pragma once
// Measuring helpers shared by the benchmarks: one steady clock, percentiles,
// the process's CPU time and resident memory, and the key/value lines a
// benchmark run prints for the driver.

#include <QMap>
#include <QString>
#include <QStringList>
#include <chrono>
#include <vector>

namespace r2t6::bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}
inline double nowMs() { return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count(); }

// Order statistics of a set of samples (nearest-rank percentiles).
class Samples {
public:
    void add(double v) { v_.push_back(v); }
    // Room for n samples, touched now, so that keeping them later does not
    // show as growth of the process's memory.
    void reserve(int n) {
        v_.resize(size_t(n));
        v_.clear();
    }
    void clear() { v_.clear(); }
    int count() const { return int(v_.size()); }
    double sum() const;
    double percentile(double p) const;  // 0 < p <= 100; 0 when empty
    double median() const { return percentile(50); }
    double max() const { return percentile(100); }

private:
    std::vector<double> v_;
};

double cpuSeconds();        // user + system time of this process
double cpuSystemSeconds();  // of which in the kernel (split by the kernel's sampling)

// When the driver runs the panel and its floors side by side
// (R2T6_BENCH_PAIRED set), each run waits at the start of every window until
// all have reached it, so that their windows share the same moment of the
// machine; the event loop runs meanwhile. Otherwise returns at once.
void awaitPartners();
// Voluntary context switches of the calling thread so far: the times it went
// to sleep and was woken again (from /proc/thread-self/status).
double wakeups();

// System calls of this whole process by kind, counted by strace attached for
// a window (strace slows every call: keep the window apart from CPU figures).
// Without strace, or when it cannot attach, the window counts nothing.
class SyscallCensus {
public:
    ~SyscallCensus();
    // Starts strace on this process; returns once it is attached, the event
    // loop running meanwhile.
    bool start();
    // Detaches; calls per second by kind, and "all".
    QMap<QString, double> stop();

private:
    struct Run;
    Run* run_ = nullptr;
};
// Reports a census as "<prefix>_<kind> calls/s" lines.
void reportCensus(const QString& prefix, const QMap<QString, double>& perSecond);
double rssMb(const char* field = "VmRSS");  // VmRSS (or RssAnon, RssFile) of this process, MB

// A benchmark run reports "key value" lines on stdout; the driver reads them back.
using Results = QMap<QString, double>;
void report(const QString& key, double value);
void reportSamples(const QString& key, const Samples& s);  // key_median, key_p99, key_max, key_n
Results parseResults(const QByteArray& output);

}  // namespace r2t6::bench
