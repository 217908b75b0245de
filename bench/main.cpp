// painel-r2t6-bench: what the panel costs while it supervises fifteen modules.
//
//   painel-r2t6-bench [run] [--seconds N] [--long] [--out DIR]
//       runs every figure, each beside its reference, prints a table and
//       writes DIR/results.csv (default: bench/out of the source tree).
//       --seconds: length of each polling run (default 60, after a 2 s warm-up);
//       --long: also memory over time (a 10-minute polling run);
//       --display: only the fifteen-column rows (X server and offscreen);
//       --paints: those runs also list their paint events by widget;
//       --apart: the display rows' runs one after the other, not side by
//       side with their floors.
//   painel-r2t6-bench poll [--floor] [--mode normal|storm] [--seconds N] [--journal delete-full|wal-full|wal-normal]
//   painel-r2t6-bench display [--seconds N] [--paints] [--no-history]
//       fifteen columns in view in a 2000 x 870 window: N s steady polling
//       (default 30), then N s with input 1 of every module toggling once a
//       second; --paints lists the paint events by widget. Runs on the
//       platform in QT_QPA_PLATFORM (xcb for an X server). --no-history: the
//       same panel with its history not handed the records.
//   painel-r2t6-bench floor-display [--durable] [--seconds N]
//       the floors of the display rows in the same two windows, without
//       widgets: the bare poller, or (--durable) the bare poller recording
//       every input change in a data folder's file as the panel does.
//   painel-r2t6-bench startup [--repeats N] [--ring ROWS]
//       ROWS event records on file before each start (default 201, a full
//       ring); more than 201 are cut to the first one by every start.
//   painel-r2t6-bench click [--clicks N]
//       one run, printing "key value" lines; exit status 1 when the run went
//       wrong (a module not connected, a message shown, an event lost).
//
// Every run is a process of its own, so CPU time and resident memory belong
// to one subject. The --journal setting exists only here: the panel has no
// configuration, the bench sets it on the panel's connections after start-up.

#include "benches.h"
#include "measure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace r2t6::bench;

namespace {

QString option(int argc, char** argv, const char* name, const QString& fallback = {}) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return QString::fromLocal8Bit(argv[i + 1]);
    return fallback;
}

bool flag(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

struct Row {
    QString figure;
    QString metric;
    double value = NAN;
    double reference = NAN;
    QString target;
    int met = -1;  // -1: no target
};

class Driver {
public:
    Driver(QString exe, int seconds) : exe_(std::move(exe)), seconds_(seconds) {}

    // platform: the Qt platform plugin of the run (offscreen unless told).
    Results run(const QStringList& args, const QString& platform = QStringLiteral("offscreen")) {
        std::fprintf(stderr, "== %s (%s)\n", qPrintable(args.join(u' ')), qPrintable(platform));
        QProcess p;
        start(p, args, platform, false);
        p.waitForFinished(-1);
        return finish(p, p.readAllStandardOutput());
    }
    // Runs side by side, each on its platform, their windows started together
    // (awaitPartners): the panel and its floors then measure the same moment
    // of a machine whose speed drifts from minute to minute.
    std::vector<Results> runTogether(const std::vector<std::pair<QStringList, QString>>& runs) {
        struct Child {
            std::unique_ptr<QProcess> p;
            QByteArray out;
            int barriers = 0;
        };
        std::vector<Child> children;
        for (const auto& [args, platform] : runs) {
            std::fprintf(stderr, "== %s (%s), side by side\n", qPrintable(args.join(u' ')), qPrintable(platform));
            Child c{std::make_unique<QProcess>(), {}, 0};
            start(*c.p, args, platform, true);
            children.push_back(std::move(c));
        }
        int released = 0;
        for (;;) {
            bool running = false;
            for (Child& c : children) {
                if (c.p->state() != QProcess::NotRunning) {
                    running = true;
                    c.p->waitForReadyRead(20);
                }
                c.out += c.p->readAllStandardOutput();
                c.barriers = int(c.out.count("barrier\n"));
            }
            if (!running) break;
            // Every run still going has reached the next window: all start it.
            const bool all = std::all_of(children.begin(), children.end(), [&](const Child& c) {
                return c.barriers > released || c.p->state() == QProcess::NotRunning;
            });
            if (all &&
                std::any_of(children.begin(), children.end(), [&](const Child& c) { return c.barriers > released; })) {
                ++released;
                for (Child& c : children)
                    if (c.p->state() == QProcess::Running) c.p->write("go\n");
            }
        }
        std::vector<Results> results;
        for (Child& c : children) {
            c.p->waitForFinished(-1);
            results.push_back(finish(*c.p, c.out + c.p->readAllStandardOutput()));
        }
        return results;
    }
    Results poll(bool floor, const QString& mode, const QString& journal = {}, int seconds = 0) {
        QStringList a{QStringLiteral("poll"), QStringLiteral("--mode"), mode, QStringLiteral("--seconds"),
                      QString::number(seconds > 0 ? seconds : seconds_)};
        if (floor) a << QStringLiteral("--floor");
        if (!journal.isEmpty()) a << QStringLiteral("--journal") << journal;
        return run(a);
    }

    int seconds() const { return seconds_; }

    void add(const QString& figure, const QString& metric, double value, double reference, const QString& target = {},
             int met = -1) {
        rows_.push_back({figure, metric, value, reference, target, met});
    }

    void print() const {
        std::printf("\n%-26s %-58s %10s %10s %7s %-14s %s\n", "figure", "metric", "panel", "reference", "ratio",
                    "target", "met");
        for (const Row& r : rows_)
            std::printf("%-26s %-58s %10s %10s %7s %-14s %s\n", qPrintable(r.figure), qPrintable(r.metric),
                        qPrintable(num(r.value)), qPrintable(num(r.reference)), qPrintable(num(ratio(r), 2)),
                        qPrintable(r.target), r.met < 0 ? "" : (r.met ? "yes" : "NO"));
        if (faults_) std::printf("\n%d run(s) reported a fault; see the messages above.\n", faults_);
    }

    bool writeCsv(const QString& dir) const {
        QDir().mkpath(dir);
        QFile f(dir + QStringLiteral("/results.csv"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        f.write("figure,metric,panel,reference,ratio,target,met\n");
        auto q = [](const QString& s) { return '"' + s.toUtf8().replace('"', "\"\"") + '"'; };
        for (const Row& r : rows_)
            f.write(q(r.figure) + ',' + q(r.metric) + ',' + num(r.value).toUtf8() + ',' + num(r.reference).toUtf8() +
                    ',' + num(ratio(r), 3).toUtf8() + ',' + q(r.target) + ',' +
                    (r.met < 0 ? "" : (r.met ? "yes" : "no")) + '\n');
        return true;
    }
    int faults() const { return faults_; }

private:
    // A run of this program on `platform`, beside its partners when `paired`.
    void start(QProcess& p, const QStringList& args, const QString& platform, bool paired) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        if (paired) env.insert(QStringLiteral("R2T6_BENCH_PAIRED"), QStringLiteral("1"));
        if (!env.contains(QStringLiteral("R2T6_SIM")))
            env.insert(QStringLiteral("R2T6_SIM"), QStringLiteral(R2T6_SIM_PATH));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(exe_, args);
    }
    // The figures of a finished run; a run that failed counts as a fault.
    Results finish(const QProcess& p, const QByteArray& output) {
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "   (run reported a fault: exit %d)\n", p.exitCode());
            ++faults_;
        }
        return parseResults(output);
    }

    static double ratio(const Row& r) {
        return std::isnan(r.value) || std::isnan(r.reference) || r.reference == 0 ? NAN : r.value / r.reference;
    }
    static QString num(double v, int decimals = -1) {
        if (std::isnan(v)) return QString();
        if (decimals >= 0) return QString::number(v, 'f', decimals);
        const double a = std::fabs(v);
        return QString::number(v, 'f', a >= 100 ? 1 : a >= 1 ? 2 : 4);
    }
    QString exe_;
    int seconds_;
    std::vector<Row> rows_;
    int faults_ = 0;
};

const QString kFig1 = QStringLiteral("1 polling");
const QString kFig3 = QStringLiteral("3 start-up");
const QString kFig4 = QStringLiteral("4 click to wire");
const QString kFig5 = QStringLiteral("5 memory over time");
const QString kFig6x = QStringLiteral("6 15 columns, Xvfb (xcb)");
const QString kFig6o = QStringLiteral("6 15 columns, offscreen");

QString journalName(const Results& r) {
    const bool wal = r.value(QStringLiteral("journal_wal")) > 0;
    const int sync = int(r.value(QStringLiteral("journal_sync"), -1));
    const char* level = sync == 2 ? "FULL" : sync == 1 ? "NORMAL" : sync == 3 ? "EXTRA" : "OFF";
    return QStringLiteral("%1+%2").arg(wal ? QStringLiteral("WAL") : QStringLiteral("rollback"),
                                       QString::fromLatin1(level));
}

void pollingFigure(Driver& d) {
    const Results floor = d.poll(true, QStringLiteral("normal"));
    const Results panel = d.poll(false, QStringLiteral("normal"));
    auto v = [&](const char* k) { return panel.value(QString::fromLatin1(k), NAN); };
    auto f = [&](const char* k) { return floor.value(QString::fromLatin1(k), NAN); };
    const double cpu = v("cpu_per_wall") * 100;
    d.add(kFig1, QStringLiteral("CPU, % of one core"), cpu, f("cpu_per_wall") * 100, QStringLiteral("<= 1"),
          cpu <= 1.0);
    d.add(kFig1, QStringLiteral("resident memory at end, MB"), v("rss_mb"), f("rss_mb"), QStringLiteral("< 60"),
          v("rss_mb") < 60);
    d.add(kFig1, QStringLiteral("poll ticks per second"), v("ticks_per_s"), f("ticks_per_s"));
    d.add(kFig1, QStringLiteral("tick period median, ms"), v("period_ms_median"), f("period_ms_median"));
    const double p99 = v("period_ms_p99");
    d.add(kFig1, QStringLiteral("tick period p99, ms"), p99, f("period_ms_p99"), QStringLiteral("270..330"),
          std::fabs(p99 - 300) <= 30);
    d.add(kFig1, QStringLiteral("tick period max, ms"), v("period_ms_max"), f("period_ms_max"));
    d.add(kFig1, QStringLiteral("tick work (reply in -> lamps set) median, ms"), v("tick_work_ms_median"),
          f("tick_work_ms_median"));
    d.add(kFig1, QStringLiteral("tick work p99, ms"), v("tick_work_ms_p99"), f("tick_work_ms_p99"));
    d.add(kFig1, QStringLiteral("messages shown"), v("messages"), NAN, QStringLiteral("0"), v("messages") == 0);
}

void stormFigure(Driver& d) {
    const Results floor = d.poll(true, QStringLiteral("storm"));
    auto f = [&](const char* k) { return floor.value(QString::fromLatin1(k), NAN); };
    // The file as the panel opens it, then every setting it could have.
    const Results shipped = d.poll(false, QStringLiteral("storm"));
    const QString shippedName = journalName(shipped);
    QList<std::pair<QString, Results>> runs{{shippedName + QStringLiteral(" (as shipped)"), shipped}};
    Results rollback;
    for (const QString& setting :
         {QStringLiteral("delete-full"), QStringLiteral("wal-full"), QStringLiteral("wal-normal")}) {
        const QString name = setting == u"delete-full" ? QStringLiteral("rollback+FULL")
                             : setting == u"wal-full"  ? QStringLiteral("WAL+FULL")
                                                       : QStringLiteral("WAL+NORMAL");
        if (name == shippedName) {
            if (setting == u"delete-full") rollback = shipped;
            continue;
        }
        Results r = d.poll(false, QStringLiteral("storm"), setting);
        if (setting == u"delete-full") rollback = r;
        // Named by what the connections report, not by what was asked for.
        runs.push_back({journalName(r), r});
    }
    for (const auto& [name, r] : runs) {
        const QString fig = QStringLiteral("2 storm ") + name;
        auto v = [&](const char* k) { return r.value(QString::fromLatin1(k), NAN); };
        auto b = [&](const char* k) { return rollback.value(QString::fromLatin1(k), NAN); };
        const double changes = 4 * f("ticks_per_s");  // four inputs change per reply
        d.add(fig, QStringLiteral("events stored per s (ref: floor changes/s)"), v("stores_per_s"), changes);
        const double expected = 15 + 4 * v("requests");
        d.add(fig, QStringLiteral("events stored / input changes read"), v("stores"), expected,
              QStringLiteral("ratio 1"), v("stores") == expected && v("file_holds_events") == 1);
        d.add(fig, QStringLiteral("time per stored event median, ms (ref: rollback+FULL)"), v("store_ms_median"),
              b("store_ms_median"));
        d.add(fig, QStringLiteral("time per stored event p99, ms (ref: rollback+FULL)"), v("store_ms_p99"),
              b("store_ms_p99"));
        d.add(fig, QStringLiteral("UI thread share in event store, % (ref: rollback+FULL)"), v("store_share") * 100,
              b("store_share") * 100);
        const double p99 = v("period_ms_p99");
        d.add(fig, QStringLiteral("tick period p99, ms"), p99, f("period_ms_p99"), QStringLiteral("< 400"), p99 < 400);
        d.add(fig, QStringLiteral("tick work p99, ms"), v("tick_work_ms_p99"), f("tick_work_ms_p99"));
        d.add(fig, QStringLiteral("reply in -> lamps painted median, ms"), v("drawn_ms_median"), NAN);
        d.add(fig, QStringLiteral("reply in -> lamps painted p99, ms"), v("drawn_ms_p99"), NAN);
        d.add(fig, QStringLiteral("CPU, % of one core"), v("cpu_per_wall") * 100, f("cpu_per_wall") * 100);
    }
}

void startupFigure(Driver& d) {
    const Results r = d.run({QStringLiteral("startup"), QStringLiteral("--repeats"), QStringLiteral("10")});
    const double first = r.value(QStringLiteral("startup_first_ms"), NAN);
    const double median = r.value(QStringLiteral("startup_ms_median"), NAN);
    const double floor = r.value(QStringLiteral("floor_ms_median"), NAN);
    d.add(kFig3, QStringLiteral("window + FormShow, first in process, ms"), first, floor, QStringLiteral("< 150"),
          first < 150);
    d.add(kFig3, QStringLiteral("window + FormShow, median of 10, ms"), median, floor, QStringLiteral("< 150"),
          median < 150);
}

void clickFigure(Driver& d) {
    const Results r = d.run({QStringLiteral("click"), QStringLiteral("--clicks"), QStringLiteral("300")});
    auto v = [&](const char* k) { return r.value(QString::fromLatin1(k), NAN); };
    d.add(kFig4, QStringLiteral("click -> 24 bytes at module median, ms"), v("click_ms_median"), v("floor_ms_median"),
          QStringLiteral("< 2"), v("click_ms_median") < 2);
    d.add(kFig4, QStringLiteral("click -> 24 bytes at module p99, ms"), v("click_ms_p99"), v("floor_ms_p99"),
          QStringLiteral("< 2"), v("click_ms_p99") < 2);
}

void memoryFigure(Driver& d) {
    const Results r = d.poll(false, QStringLiteral("normal"), {}, 600);
    const double end = r.value(QStringLiteral("rss_mb"), NAN);
    const double minute = r.value(QStringLiteral("rss_at_60s_mb"), NAN);
    d.add(kFig5, QStringLiteral("resident after 10 min, MB (ref: after 1 min)"), end, minute,
          QStringLiteral("ratio <= 1.05"), end <= minute * 1.05);
    // The heap alone: a leak shows here; mapped files and libraries are paged in over time.
    const double anon = r.value(QStringLiteral("rss_anon_mb"), NAN);
    const double anonMinute = r.value(QStringLiteral("rss_anon_at_60s_mb"), NAN);
    d.add(kFig5, QStringLiteral("of which anonymous (heap), MB (ref: after 1 min)"), anon, anonMinute,
          QStringLiteral("ratio <= 1.02"), anon <= anonMinute * 1.02);
}

// The panel with all fifteen columns in view on an X server (xcb, the display
// in DISPLAY, normally the Xvfb started by scripts/bench.sh) and offscreen,
// each window of `seconds` steady and then with 15 input changes a second.
// References: steady polling against the bare poller over the same modules,
// the changes against the durable floor (the bare poller that also records
// every change, each step's records committed and synced, as the panel must).
void displayFigure(Driver& d, bool listPaints, bool apart) {
    const int seconds = std::min(d.seconds(), 30);
    QStringList args{QStringLiteral("display"), QStringLiteral("--seconds"), QString::number(seconds)};
    if (listPaints) args << QStringLiteral("--paints");
    const QStringList floorArgs{QStringLiteral("floor-display"), QStringLiteral("--seconds"), QString::number(seconds)};
    const QStringList durableArgs = QStringList(floorArgs) << QStringLiteral("--durable");

    // The floors themselves, each window against the bare poller's steady one.
    auto floorRows = [&](const QString& kFloors, const Results& bare, const Results& durable) {
        auto b = [&](const char* k) { return bare.value(QString::fromLatin1(k), NAN); };
        auto f = [&](const char* k) { return durable.value(QString::fromLatin1(k), NAN); };
        for (const auto& [name, r] :
             {std::pair{QStringLiteral("bare"), &bare}, std::pair{QStringLiteral("durable"), &durable}}) {
            auto v = [&](const char* k) { return r->value(QString::fromLatin1(k), NAN); };
            d.add(kFloors, QStringLiteral("%1: CPU s/s, steady (ref: bare)").arg(name), v("cpu_steady"),
                  b("cpu_steady"));
            d.add(kFloors, QStringLiteral("%1: CPU s/s, 15 changes/s (ref: bare)").arg(name), v("cpu_toggling"),
                  b("cpu_steady"));
            d.add(kFloors, QStringLiteral("%1: CPU s/s in the kernel, steady / 15 changes/s").arg(name),
                  v("cpu_sys_steady"), v("cpu_sys_toggling"));
            d.add(kFloors, QStringLiteral("%1: wake-ups/s, steady (ref: bare)").arg(name), v("wakeups_steady_per_s"),
                  b("wakeups_steady_per_s"));
            d.add(kFloors, QStringLiteral("%1: wake-ups/s, 15 changes/s (ref: bare)").arg(name),
                  v("wakeups_toggling_per_s"), b("wakeups_steady_per_s"));
            for (const char* window : {"steady", "toggling"})
                for (auto it = r->cbegin(); it != r->cend(); ++it) {
                    const QString p = QStringLiteral("sys_%1_").arg(QLatin1String(window));
                    if (!it.key().startsWith(p) || (it.value() < 1 && it.key() != p + QStringLiteral("all"))) continue;
                    const QString kind = it.key().mid(p.size());
                    d.add(
                        kFloors,
                        QStringLiteral("%1: system calls/s, %2: %3 (ref: bare steady)")
                            .arg(name, QLatin1String(qstrcmp(window, "steady") == 0 ? "steady" : "15 changes/s"), kind),
                        it.value(), bare.value(QStringLiteral("sys_steady_") + kind, NAN));
                }
            d.add(kFloors, QStringLiteral("%1: resident memory, MB").arg(name), v("rss_mb"), NAN);
        }
        const bool recorded = f("records_stored") == f("records_expected") && f("write_failures") == 0;
        d.add(kFloors, QStringLiteral("durable: every change recorded"), recorded ? 1 : 0, NAN, QStringLiteral("1"),
              recorded);
    };

    // System calls by kind, each beside the floor's of the same window; kinds
    // below one call a second on both sides are left out.
    auto syscallRows = [&](const QString& fig, const Results& r, const Results& floor, const QString& window,
                           const QString& what, const QString& floorName) {
        const QString prefix = QStringLiteral("sys_") + window;
        QStringList kinds{QStringLiteral("all")};
        for (const Results* x : {&r, &floor})
            for (auto it = x->cbegin(); it != x->cend(); ++it) {
                const QString p = prefix + u'_';
                if (!it.key().startsWith(p)) continue;
                const QString kind = it.key().mid(p.size());
                if (it.value() >= 1 && !kinds.contains(kind)) kinds << kind;
            }
        for (const QString& kind : kinds) {
            const QString key = prefix + u'_' + kind;
            if (kind == u"all" && !r.contains(key)) continue;
            d.add(fig, QStringLiteral("system calls/s, %1: %2 (ref: %3)").arg(what, kind, floorName), r.value(key, 0),
                  floor.value(key, 0));
        }
    };
    // Targets as ratios to the floors measured in the same run: absolute
    // figures do not carry from one machine to another.
    auto rows = [&](const QString& fig, const Results& r, const Results& bare, const Results& durable, bool targets) {
        auto v = [&](const char* k) { return r.value(QString::fromLatin1(k), NAN); };
        auto b = [&](const char* k) { return bare.value(QString::fromLatin1(k), NAN); };
        auto f = [&](const char* k) { return durable.value(QString::fromLatin1(k), NAN); };
        const double steady = v("cpu_steady"), toggling = v("cpu_toggling"), rss = v("rss_mb");
        auto target = [&](const QString& text, bool met) {
            return std::pair{targets ? text : QString(), targets ? int(met) : -1};
        };
        auto [t1, m1] = target(QStringLiteral("ratio <= 1.15"), steady <= 1.15 * b("cpu_steady"));
        d.add(fig, QStringLiteral("CPU s/s, steady polling (ref: bare poller)"), steady, b("cpu_steady"), t1, m1);
        auto [t2, m2] = target(QStringLiteral("ratio <= 1.3"), toggling <= 1.3 * f("cpu_toggling"));
        d.add(fig, QStringLiteral("CPU s/s, 15 input changes/s (ref: durable floor)"), toggling, f("cpu_toggling"), t2,
              m2);
        d.add(fig, QStringLiteral("CPU s/s in the kernel, steady (ref: bare)"), v("cpu_sys_steady"),
              b("cpu_sys_steady"));
        d.add(fig, QStringLiteral("CPU s/s in the kernel, 15 changes/s (ref: durable)"), v("cpu_sys_toggling"),
              f("cpu_sys_toggling"));
        d.add(fig, QStringLiteral("wake-ups/s, steady polling (ref: bare)"), v("wakeups_steady_per_s"),
              b("wakeups_steady_per_s"));
        d.add(fig, QStringLiteral("wake-ups/s, 15 input changes/s (ref: durable)"), v("wakeups_toggling_per_s"),
              f("wakeups_toggling_per_s"));
        syscallRows(fig, r, bare, QStringLiteral("steady"), QStringLiteral("steady"), QStringLiteral("bare"));
        syscallRows(fig, r, durable, QStringLiteral("toggling"), QStringLiteral("15 changes/s"),
                    QStringLiteral("durable"));
        // On an X server no more than the 42 MB measured before (to the whole MB).
        auto [t3, m3] = target(QStringLiteral("<= 42 (to the MB)"), rss < 42.5);
        d.add(fig, QStringLiteral("resident memory, MB"), rss, NAN, t3, m3);
        d.add(fig, QStringLiteral("paint events/s, steady"), v("paints_steady_per_s"), NAN);
        d.add(fig, QStringLiteral("paint events/s, 15 input changes/s"), v("paints_toggling_per_s"), NAN);
        d.add(fig, QStringLiteral("painted kilopixels/s, steady"), v("paint_px_steady_per_s") / 1000, NAN);
        d.add(fig, QStringLiteral("painted kilopixels/s, 15 input changes/s"), v("paint_px_toggling_per_s") / 1000,
              NAN);
        // Every widget's paint events added up, for each lamp the ticks changed.
        const double perChange = v("paint_px_per_lamp_change"), cell = v("cell_area_px");
        auto [t4, m4] = target(QStringLiteral("ratio <= 2"), perChange <= 2 * cell);
        d.add(fig, QStringLiteral("pixels painted per lamp change (ref: one cell's area)"), perChange, cell, t4, m4);
        // Nothing lost: every change recorded in the ring and the file, the last one shown.
        const bool sound = v("events_recorded_mod_ring") == v("events_expected_mod_ring") &&
                           v("last_change_shown") == 15 && v("file_holds_events") == 1;
        d.add(fig, QStringLiteral("every change recorded and shown"), sound ? 1 : 0, NAN, QStringLiteral("1"), sound);
    };
    const bool onX = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (!onX) std::fprintf(stderr, "no DISPLAY: the X server rows are left out (scripts/bench.sh starts Xvfb)\n");
    if (apart) {
        // One run after the other, the floors once for both platforms.
        const Results bare = d.run(floorArgs);
        const Results durable = d.run(durableArgs);
        floorRows(QStringLiteral("6 floors"), bare, durable);
        if (onX) rows(kFig6x, d.run(args, QStringLiteral("xcb")), bare, durable, true);
        rows(kFig6o, d.run(args), bare, durable, false);
        return;
    }
    // Each platform's panel run beside both floors of its own.
    const QString offscreen = QStringLiteral("offscreen");
    for (const bool x : {true, false}) {
        if (x && !onX) continue;
        const std::vector<Results> r = d.runTogether(
            {{args, x ? QStringLiteral("xcb") : offscreen}, {floorArgs, offscreen}, {durableArgs, offscreen}});
        floorRows(x ? QStringLiteral("6 floors beside X") : QStringLiteral("6 floors beside offscreen"), r[1], r[2]);
        rows(x ? kFig6x : kFig6o, r[0], r[1], r[2], x);
    }
}

int driverMain(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = option(argc, argv, "--seconds", QStringLiteral("60")).toInt();
    const QString out = option(argc, argv, "--out", QStringLiteral(R2T6_BENCH_OUT));
    Driver d(QCoreApplication::applicationFilePath(), seconds > 0 ? seconds : 60);
    const bool listPaints = flag(argc, argv, "--paints");
    if (flag(argc, argv, "--display")) {
        // Only the real-display rows.
        displayFigure(d, listPaints, flag(argc, argv, "--apart"));
        d.print();
        return d.faults() ? 1 : 0;
    }
    pollingFigure(d);
    stormFigure(d);
    startupFigure(d);
    clickFigure(d);
    displayFigure(d, listPaints, flag(argc, argv, "--apart"));
    if (flag(argc, argv, "--long")) memoryFigure(d);
    d.print();
    if (d.writeCsv(out)) std::printf("\nwritten: %s/results.csv\n", qPrintable(QDir(out).absolutePath()));
    return d.faults() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (command == u"poll") {
        PollOptions o;
        o.floor = flag(argc, argv, "--floor");
        o.mode = option(argc, argv, "--mode", o.mode);
        o.seconds = option(argc, argv, "--seconds", QStringLiteral("60")).toInt();
        o.journal = option(argc, argv, "--journal");
        return pollMain(o, argc, argv);
    }
    if (command == u"display") {
        PollOptions o;
        o.seconds = option(argc, argv, "--seconds", QStringLiteral("30")).toInt();
        o.history = !flag(argc, argv, "--no-history");
        return displayMain(o, flag(argc, argv, "--paints"), argc, argv);
    }
    if (command == u"floor-display") {
        PollOptions o;
        o.seconds = option(argc, argv, "--seconds", QStringLiteral("30")).toInt();
        return floorDisplayMain(o, flag(argc, argv, "--durable"), argc, argv);
    }
    if (command == u"startup")
        return startupMain(option(argc, argv, "--repeats", QStringLiteral("10")).toInt(),
                           option(argc, argv, "--ring", QStringLiteral("201")).toInt(), argc, argv);
    if (command == u"click")
        return clickMain(option(argc, argv, "--clicks", QStringLiteral("300")).toInt(), argc, argv);
    if (command.isEmpty() || command == u"run" || command.startsWith(u"--")) return driverMain(argc, argv);
    std::fprintf(stderr, "usage: painel-r2t6-bench [run|poll|startup|click] [options] (see the source header)\n");
    return 2;
}
