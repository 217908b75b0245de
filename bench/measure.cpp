/*
 * Implements the shared measuring helpers. Percentiles are taken on a copy of the samples, CPU
 * time comes from getrusage, and memory and thread figures are read from /proc status files. It
 * also runs a stdin/stdout barrier with the driver, a strace-based system call census, and the
 * "key value" report lines with their parser. Between SyscallCensus::start and stop, run_ owns the
 * strace process, its summary file and the window timer; the destructor stops a census still
 * running.
 */
#include "measure.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>

namespace r2t6::bench {

double Samples::sum() const { return std::accumulate(v_.begin(), v_.end(), 0.0); }

// Nearest rank on a copy, so v_ keeps its order. With 10 samples, p=99 gives rank ceil(9.9)=10 and
// index 9, the largest. With 4 samples, p=50 gives rank 2 and index 1. The clamp turns a p near 0
// into rank 1, the smallest.
double Samples::percentile(double p) const {
    if (v_.empty()) return 0;
    std::vector<double> s = v_;
    const size_t rank = size_t(std::ceil(p / 100.0 * double(s.size())));
    const size_t i = std::clamp<size_t>(rank, 1, s.size()) - 1;
    std::nth_element(s.begin(), s.begin() + long(i), s.end());
    return s[i];
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

double cpuSystemSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6;
}

// Status values are in kB, so "VmRSS:  20480 kB" gives 20480/1024 = 20 MB. An unreadable file or
// an absent field gives 0.
double rssMb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

namespace {

// Returns the trimmed text after "field:", or an empty array when the file or field is missing;
// callers then convert it to 0.
QByteArray statusField(const char* path, const char* field) {
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed();
    return {};
}

// Runs the event loop for ms milliseconds or until done() holds.
void spinUntil(int ms, const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || t.elapsed() >= ms) loop.quit();
    });
    // done() and the deadline are checked every 5 ms, so the wait can overrun ms by about that
    // much.
    check.start(5);
    loop.exec();
}

}  // namespace

// Announces "barrier" on stdout, then waits up to 300 s for stdin to become readable. It consumes
// exactly one line, or nothing if the wait timed out.
void awaitPartners() {
    if (qEnvironmentVariableIsEmpty("R2T6_BENCH_PAIRED")) return;
    std::printf("barrier\n");
    std::fflush(stdout);
    // The driver answers with one line once every run is here; read byte by
    // byte, so nothing of a later answer is taken early.
    auto answered = [] {
        pollfd in{0, POLLIN, 0};
        return ::poll(&in, 1, 0) > 0;
    };
    spinUntil(300000, answered);
    char c = 0;
    while (answered() && ::read(0, &c, 1) == 1 && c != '\n') {
    }
}

// Reads thread-self, so only the calling thread's switches count, not the whole process's.
double wakeups() { return statusField("/proc/thread-self/status", "voluntary_ctxt_switches").toDouble(); }

struct SyscallCensus::Run {
    QProcess strace;
    QTemporaryFile out;
    QElapsedTimer window;
};

SyscallCensus::~SyscallCensus() {
    if (run_) stop();
}

// Fails when strace is absent or a census is already running. The temporary file is opened and
// closed only to create it and fix its name for strace's -o.
bool SyscallCensus::start() {
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (exe.isEmpty() || run_) return false;
    // Where the system only lets a process be traced by its ancestors, this one allows its child.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    run_ = new Run;
    if (!run_->out.open()) return false;
    run_->out.close();
    run_->strace.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run_->strace.start(exe, {QStringLiteral("-c"), QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                             run_->out.fileName(), QStringLiteral("-p"), QString::number(::getpid())});
    if (!run_->strace.waitForStarted(3000)) return false;
    // Waits up to 3 s until the kernel reports a tracer.
    spinUntil(3000, [] { return statusField("/proc/self/status", "TracerPid").toInt() != 0; });
    spinUntil(100, [] { return false; });  // the other threads are attached one after the other
    // The window starts only after attaching, so the attach time is not divided into the rates.
    run_->window.start();
    return statusField("/proc/self/status", "TracerPid").toInt() != 0;
}

QMap<QString, double> SyscallCensus::stop() {
    QMap<QString, double> perSecond;
    if (!run_) return perSecond;
    // Taken before the SIGINT, so detaching and the summary write fall outside the window.
    const double seconds = double(run_->window.nsecsElapsed()) / 1e9;
    if (run_->strace.state() != QProcess::NotRunning) {
        ::kill(pid_t(run_->strace.processId()), SIGINT);  // detaches and writes the summary
        run_->strace.waitForFinished(5000);
    }
    QFile f(run_->out.fileName());
    if (seconds > 0 && f.open(QIODevice::ReadOnly)) {
        // "% time  seconds  usecs/call  calls  [errors]  syscall" lines, then a total.
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> w = line.simplified().split(' ');
            bool ok = false;
            // Header and dash lines fail the numeric first-word test. The errors column is
            // optional, so the syscall name is taken as the last word. For example, "12.50 0.001 5
            // 200 write" over 10 s gives write 20/s, which is also added to "all".
            if (w.size() < 5) continue;
            w[0].toDouble(&ok);
            if (!ok) continue;
            const double calls = w[3].toDouble(&ok);
            if (!ok) continue;
            const QString kind = QString::fromLatin1(w.last());
            // The total row is skipped, so "all" is not counted twice.
            if (kind == u"total") continue;
            perSecond.insert(kind, calls / seconds);
            perSecond[QStringLiteral("all")] += calls / seconds;
        }
    }
    delete run_;
    run_ = nullptr;
    return perSecond;
}

void reportCensus(const QString& prefix, const QMap<QString, double>& perSecond) {
    for (auto it = perSecond.cbegin(); it != perSecond.cend(); ++it) report(prefix + u'_' + it.key(), it.value());
}

// Flushed so a driver reading the pipe gets each line at once.
void report(const QString& key, double value) {
    std::printf("%s %.6g\n", qPrintable(key), value);
    std::fflush(stdout);
}

void reportSamples(const QString& key, const Samples& s) {
    report(key + QStringLiteral("_median"), s.median());
    report(key + QStringLiteral("_p99"), s.percentile(99));
    report(key + QStringLiteral("_max"), s.max());
    report(key + QStringLiteral("_n"), s.count());
}

// Keeps only lines of exactly two words whose second word parses as a number, so "barrier" lines
// drop out. A repeated key keeps its last value.
Results parseResults(const QByteArray& output) {
    Results r;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> w = line.trimmed().split(' ');
        bool ok = false;
        const double v = w.size() == 2 ? w[1].toDouble(&ok) : 0;
        if (ok) r.insert(QString::fromUtf8(w[0]), v);
    }
    return r;
}

}  // namespace r2t6::bench
