// Polling cost and input storm: the panel with fifteen positions connected to
// fifteen simulated modules, and beside it the floor, a bare poller doing only
// the socket side of the same exchange.

#include "barepoller.h"
#include "benches.h"
#include "measure.h"
#include "probes.h"

#include "app/mainwindow.h"
#include "eventlog/eventlog.h"
#include "link/linkcontroller.h"
#include "panel/controlpanel.h"
#include "panel/reportwindow.h"
#include "storage/modulerecords.h"
#include "storage/schema.h"
#include "storage/table.h"
#include "support/testsupport.h"

#include <sqlite3.h>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPaintEvent>
#include <QProcess>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <deque>

namespace r2t6::bench {

namespace {

constexpr int kWarmupMs = 2000;
// Start-up is over once the window has gone this long without a paint.
constexpr int kSettledQuietMs = 1000;
constexpr int kSettleLimitMs = 120000;

QStringList moduleSpecs(const QString& mode) {
    QStringList specs;
    for (int p = 1; p <= kPositions; ++p) specs << QStringLiteral("0:%1:%2").arg(serialOf(p), mode);
    return specs;
}

// Processes events for ms milliseconds; at every whole second calls each(second).
void runFor(int ms, const std::function<void(int)>& each = {}) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    QTimer second;
    int n = 0;
    if (each) {
        QObject::connect(&second, &QTimer::timeout, [&] { each(++n); });
        second.start(1000);
    }
    loop.exec();
}

// The module simulator with its output going to a file rather than into this
// process: over a long run the lines it prints (one per frame) would otherwise
// pile up here and count as this process's memory.
class SimProcess {
public:
    explicit SimProcess(const QString& mode) {
        QStringList args;
        for (const QString& module : moduleSpecs(mode)) args << QStringLiteral("--module") << module;
        out_.open();
        proc_.setStandardOutputFile(out_.fileName());
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start(qEnvironmentVariable("R2T6_SIM"), args);
        if (!proc_.waitForStarted(5000)) qFatal("simulator did not start");
        QElapsedTimer t;
        t.start();
        while (!output().contains("\nready\n") && t.elapsed() < 5000) QThread::msleep(10);
        for (const QByteArray& line : output().split('\n'))
            if (line.startsWith("listening "))
                ports_.insert(line.split(' ').value(1).toInt(), line.split(' ').value(2).toUShort());
    }
    ~SimProcess() {
        proc_.closeWriteChannel();  // the end of its input ends it
        if (!proc_.waitForFinished(3000)) proc_.kill();
        proc_.waitForFinished(1000);
    }
    quint16 port(int index) const { return ports_.value(index); }
    // One console command ("inputs 3 1000"); its answer goes to the output file.
    void command(const QByteArray& line) { proc_.write(line + '\n'); }
    // Frames the modules received, once it has printed them all.
    int framesReceived() {
        QThread::msleep(500);
        return int(output().count("\nrx "));
    }

private:
    QByteArray output() {
        QFile f(out_.fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryFile out_;
    QProcess proc_;
    QMap<int, quint16> ports_;
};

// The bench, not the panel, chooses a journal setting to compare: it is set on
// both of the panel's connections after start-up. Returns the mode in effect.
QString applyJournal(Database& db, const QString& setting) {
    const QStringList parts = setting.split(u'-');
    const QByteArray journal = parts.value(0).toUpper().toLatin1();
    const QByteArray sync = parts.value(1).toUpper().toLatin1();
    sqlite3_stmt* s = nullptr;
    QString mode;
    if (sqlite3_prepare_v2(db.handle(), "PRAGMA journal_mode=" + journal, -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    db.check(sqlite3_exec(db.handle(), "PRAGMA synchronous=" + sync, nullptr, nullptr, nullptr), "bench");
    return mode.toUpper();
}

QString journalMode(Database& db) {
    sqlite3_stmt* s = nullptr;
    QString mode;
    if (sqlite3_prepare_v2(db.handle(), "PRAGMA journal_mode", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    return mode.toUpper();
}

int syncLevel(Database& db) {
    sqlite3_stmt* s = nullptr;
    int level = -1;
    if (sqlite3_prepare_v2(db.handle(), "PRAGMA synchronous", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        level = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return level;
}

// Whether each of the given events, as the grid showed it when it was stored,
// is in the file, read through a connection of its own (what another process,
// or the program after a restart, would find there).
bool fileHoldsEvents(const test::DataFolder& folder, const std::deque<QString>& events) {
    QSet<QString> stored;
    for (const QVariantMap& row : folder.rows(kEventosTable)) {
        QStringList texts;
        for (const QString& c : eventosColumns()) texts << row.value(c).toString();  // the grid's order
        stored.insert(texts.join(u'|'));
    }
    for (const QString& e : events)
        if (!stored.contains(e)) return false;
    return true;
}

QString gridRow(EventGrid* grid, int row) {
    QStringList texts;
    for (int c = 0; c < grid->columnCount(); ++c) texts << grid->text(row, c);
    return texts.join(u'|');
}

struct Window {
    double wallS = 0;
    double cpuS = 0;
    double systemS = 0;   // of cpuS, in the kernel
    double wakeups = 0;   // voluntary context switches of the user-interface thread
    double rssAt60 = 0;   // MB, 0 when the run was shorter
    double anonAt60 = 0;  // of which anonymous (heap), MB
};

Window measuredWindow(TickProbe& ticks, int seconds, const std::function<void(bool)>& setMeasuring);

// Runs the measuring window: warm-up, then `seconds` of polling with CPU and
// wall time taken around it, and the resident size after a minute.
Window measure(TickProbe& ticks, int seconds, const std::function<void(bool)>& setMeasuring = {}) {
    ticks.period.reserve(seconds * 60 + 1000);
    ticks.work.reserve(seconds * 60 + 1000);
    awaitPartners();
    runFor(kWarmupMs);
    return measuredWindow(ticks, seconds, setMeasuring);
}

// The measured part of a window, after the warm-up (a function of its own, so
// that an instruction count can take it alone: scripts/bench-instructions.sh).
[[gnu::noinline]] Window measuredWindow(TickProbe& ticks, int seconds, const std::function<void(bool)>& setMeasuring) {
    ticks.measuring = true;
    if (setMeasuring) setMeasuring(true);
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    const double system0 = cpuSystemSeconds();
    const double woken0 = wakeups();
    Window w;
    runFor(seconds * 1000, [&](int s) {
        if (s != 60) return;
        w.rssAt60 = rssMb();
        w.anonAt60 = rssMb("RssAnon");
    });
    w.cpuS = cpuSeconds() - cpu0;
    w.systemS = cpuSystemSeconds() - system0;
    w.wakeups = wakeups() - woken0;
    w.wallS = double(wall.nsecsElapsed()) / 1e9;
    ticks.measuring = false;
    if (setMeasuring) setMeasuring(false);
    return w;
}

void reportWindow(const Window& w, const TickProbe& ticks) {
    report(QStringLiteral("wall_s"), w.wallS);
    report(QStringLiteral("cpu_per_wall"), w.cpuS / w.wallS);
    report(QStringLiteral("wakeups_per_s"), w.wakeups / w.wallS);
    report(QStringLiteral("rss_mb"), rssMb());
    report(QStringLiteral("rss_anon_mb"), rssMb("RssAnon"));
    if (w.rssAt60 > 0) {
        report(QStringLiteral("rss_at_60s_mb"), w.rssAt60);
        report(QStringLiteral("rss_anon_at_60s_mb"), w.anonAt60);
    }
    report(QStringLiteral("ticks_per_s"), ticks.ticks / w.wallS);
    reportSamples(QStringLiteral("period_ms"), ticks.period);
    reportSamples(QStringLiteral("tick_work_ms"), ticks.work);
}

// System calls by kind over a window of its own after the measured one
// (tracing slows every call), while `during` keeps running each second.
void traceWindow(const QString& prefix, int seconds, const std::function<void(int)>& during = {}) {
    if (seconds <= 0) return;
    SyscallCensus census;
    if (!census.start()) {
        std::fprintf(stderr, "no system call census (%s): strace missing or not allowed to attach\n",
                     qPrintable(prefix));
        return;
    }
    runFor(seconds * 1000, during);
    reportCensus(prefix, census.stop());
}

int traceSeconds(const PollOptions& o) { return std::min(o.seconds, 10); }

// The floor (barepoller.h) on fifteen simulated modules.
int floorRun(const PollOptions& o) {
    SimProcess sim(o.mode);
    std::vector<PolledModule> modules;
    for (int p = 1; p <= kPositions; ++p) modules.push_back({sim.port(p - 1), serialOf(p)});
    BarePoller poller(QStringLiteral("127.0.0.1"), modules);
    TickProbe ticks;
    for (int p = 1; p <= kPositions; ++p) ticks.watch(&poller.timer(p), p);
    poller.start();
    const Window w = measure(ticks, o.seconds);
    traceWindow(QStringLiteral("sys"), traceSeconds(o));
    poller.stop();
    reportWindow(w, ticks);
    report(QStringLiteral("failures"), poller.failures());
    report(QStringLiteral("requests"), sim.framesReceived());
    return 0;
}

int panelRun(const PollOptions& o) {
    SimProcess sim(o.mode);
    test::DataFolder folder;
    for (int p = 1; p <= kPositions; ++p) folder.addModule(moduleRecord(p, sim.port(p - 1)));

    // One record in the ring already, so start-up reads the event table without writing it.
    folder.addEvents(1);

    // The panel turns a rollback journal into a log when it opens the file,
    // unless another program holds the file then: to measure the rollback
    // journal the file is put back to it and held (read) while the panel opens it.
    std::unique_ptr<Database> holder;
    if (o.journal.startsWith(u"delete")) {
        holder = std::make_unique<Database>(folder.db());
        applyJournal(*holder, o.journal);
        holder->check(
            sqlite3_exec(holder->handle(), "BEGIN; SELECT count(*) FROM BD_Eventos;", nullptr, nullptr, nullptr),
            "bench");
    }

    MessageRecorder messages;
    ScopedMessageSink sink(&messages);
    TQLM_Mobile w(folder.path(), std::make_unique<test::ToneCounter>());
    w.show();                         // offscreen: painted into a backing store like on a screen
    holder.reset();                   // ends its read
    w.ComboBox2->setCurrentIndex(6);  // ">10": all fifteen positions laid out
    w.ComboBox2ClosePopup();
    QString mode = journalMode(w.eventos().database());
    if (!o.journal.isEmpty()) {
        applyJournal(w.valores().database(), o.journal);
        mode = applyJournal(w.eventos().database(), o.journal);
    }
    report(QStringLiteral("journal_wal"), mode == u"WAL");
    report(QStringLiteral("journal_sync"), syncLevel(w.eventos().database()));

    // Event stores: the caption changes first thing when records go to the
    // file, and the grid selection moves to the newest record once the
    // committed records are in the grid; the time of a store runs from one to
    // the other. Records are counted by the event number, which moves on by
    // one for each (a record's row is its number).
    EventGrid* grid = w.reportWindow().StringGrid1;
    bool measuring = false;
    int stores = 0;
    int storesMeasured = 0;
    Samples storeMs;
    storeMs.reserve(o.seconds * 250 + 1000);
    Clock::time_point storeStart;
    bool inStore = false;
    std::deque<QString> lastStored;  // the newest events, as the grid shows them
    int counted = w.state().Num_evento;
    auto countStored = [&] {
        for (; counted != w.state().Num_evento; counted = (counted + 1) % kGridRows) {
            ++stores;
            if (measuring) ++storesMeasured;
            lastStored.push_back(gridRow(grid, counted));
            // Fewer than the ring holds: the oldest of a full ring may be the one overwritten next.
            if (lastStored.size() > kGridRows - 1) lastStored.pop_front();
        }
    };
    QObject::connect(&w.reportWindow(), &QWidget::windowTitleChanged, [&] {
        countStored();
        storeStart = Clock::now();
        inStore = true;
    });
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, [&] {
        countStored();
        if (!measuring || !inStore) return;
        inStore = false;
        storeMs.add(msSince(storeStart, Clock::now()));
    });

    // Lamps drawn: from the start of a tick (when its reply is taken in) to the
    // end of the next paint of the list boxes, for ticks that changed a lamp.
    TickProbe ticks;
    Samples drawnMs;
    drawnMs.reserve(o.seconds * 60 + 1000);
    for (int p = 1; p <= kPositions; ++p) ticks.watch(&w.link().pollTimer(p), p);
    ControlPanel& panel = w.panel();
    std::array<Lamp, kPositions + 1> lampBefore{};
    std::vector<Clock::time_point> toDraw;  // starts of ticks whose lamps wait for a paint
    ticks.onTickStart = [&](int p, Clock::time_point) { lampBefore[p] = panel.lamp(p, Cell::Input, 1); };
    ticks.onTickEnd = [&](int p, Clock::time_point start) {
        if (panel.lamp(p, Cell::Input, 1) != lampBefore[p]) toDraw.push_back(start);
    };
    PaintProbe paints;
    paints.watch(panel.ListBoxBotoesSup()->viewport());
    paints.watch(panel.ListBoxBotoesInf()->viewport());
    paints.onPainted = [&](Clock::time_point end) {
        if (measuring)
            for (const Clock::time_point& start : toDraw) drawnMs.add(msSince(start, end));
        toDraw.clear();
    };

    for (int p = 1; p <= kPositions; ++p) w.link().connectClick(p);
    int connected = 0;
    for (int p = 1; p <= kPositions; ++p) connected += w.link().isConnected(p) ? 1 : 0;
    report(QStringLiteral("connected"), connected);

    const Window win = measure(ticks, o.seconds, [&](bool on) { measuring = on; });
    for (int p = 1; p <= kPositions; ++p) w.link().pollTimer(p).stop();
    runFor(100);  // the last paints
    countStored();

    reportWindow(win, ticks);
    reportSamples(QStringLiteral("store_ms"), storeMs);
    reportSamples(QStringLiteral("drawn_ms"), drawnMs);
    report(QStringLiteral("stores_per_s"), storesMeasured / win.wallS);
    report(QStringLiteral("store_share"), storeMs.sum() / 1000.0 / win.wallS);
    const int requests = sim.framesReceived();
    report(QStringLiteral("requests"), requests);
    report(QStringLiteral("stores"), stores);
    // Every decoded reply is answered with one request; in a storm each reply
    // changes all four inputs, and each connection adds one record.
    if (o.mode == u"storm") report(QStringLiteral("lost_events"), kPositions + kItems * requests - stores);
    const bool durable = fileHoldsEvents(folder, lastStored);
    report(QStringLiteral("file_holds_events"), durable ? 1 : 0);
    report(QStringLiteral("messages"), double(messages.entries.size()));
    for (const auto& e : messages.entries) std::fprintf(stderr, "message: %s\n", qPrintable(e.text));
    const bool sound = connected == kPositions && messages.entries.empty() && durable &&
                       (o.mode != u"storm" || kPositions + kItems * requests == stores);
    return sound ? 0 : 1;
}

// Processes events until done() holds, at least 500 ms and at most 5 s.
void runUntil(const std::function<bool()>& done) {
    runFor(500);
    for (int k = 0; k < 45 && !done(); ++k) runFor(100);
}

// Processes events until settled() holds (at most kSettleLimitMs); the
// seconds it took. A fixed warm-up is not enough to end start-up: on a loaded
// machine, and under callgrind many times over, the window's first paints and
// the repaints of every position's first reply outlast it and fall into the
// steady window, which then counts painting the floor never does.
double settle(const std::function<bool()>& settled) {
    QElapsedTimer t;
    t.start();
    while (!settled() && t.elapsed() < kSettleLimitMs) runFor(100);
    return double(t.elapsed()) / 1000.0;
}

// Input 1 of every module toggling once a second: fifteen input changes a
// second. Called with the second (ignored); counts the rounds it started.
struct Toggler {
    SimProcess& sim;
    int toggles = 0;
    void operator()(int) {
        ++toggles;
        const QByteArray bits = toggles % 2 ? "1000" : "0000";
        for (int i = 0; i < kPositions; ++i) sim.command("inputs " + QByteArray::number(i) + ' ' + bits);
    }
};

struct ToggleWindow {
    double cpuS = 0;
    double systemS = 0;  // of cpuS, in the kernel
    double wakeups = 0;
    double wallS = 0;
};

// `seconds` of toggling, measured, then half a second for the last change
// to reach every position; setCounting brackets the measured part.
ToggleWindow measureToggling(Toggler& toggle, int seconds, const std::function<void(bool)>& setCounting = {}) {
    awaitPartners();
    if (setCounting) setCounting(true);
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    const double system0 = cpuSystemSeconds();
    const double woken0 = wakeups();
    toggle(0);
    runFor(seconds * 1000 - 500, [&](int s) {
        if (s < seconds) toggle(s);
    });
    runFor(500);  // the last change reaches every position
    ToggleWindow t;
    t.cpuS = cpuSeconds() - cpu0;
    t.systemS = cpuSystemSeconds() - system0;
    t.wakeups = wakeups() - woken0;
    t.wallS = double(wall.nsecsElapsed()) / 1e9;
    if (setCounting) setCounting(false);
    return t;
}

// The floors of the fifteen-column rows, in the same two windows as the
// panel's display run: steady polling, then fifteen input changes a second.
// Bare, the changes cost nothing; durable, each one is recorded in a data
// folder's file as the panel records it (RecordKeeper).
int floorDisplayRun(const PollOptions& o, bool durable) {
    SimProcess sim(QStringLiteral("normal"));
    test::DataFolder folder;
    std::vector<PolledModule> modules;
    for (int p = 1; p <= kPositions; ++p) modules.push_back({sim.port(p - 1), serialOf(p)});
    BarePoller poller(QStringLiteral("127.0.0.1"), modules);
    if (durable) poller.keepRecords(folder.db());
    bool allAnswered = false;
    poller.onAllAnswered = [&] { allAnswered = true; };
    TickProbe ticks;
    for (int p = 1; p <= kPositions; ++p) ticks.watch(&poller.timer(p), p);
    poller.start();

    // Start-up ends as the panel's does (displayRun), without a window.
    report(QStringLiteral("settle_s"), settle([&] { return allAnswered; }));
    const Window steady = measure(ticks, o.seconds);
    report(QStringLiteral("ticks_steady"), ticks.ticks);
    report(QStringLiteral("cpu_steady"), steady.cpuS / steady.wallS);
    report(QStringLiteral("cpu_sys_steady"), steady.systemS / steady.wallS);
    report(QStringLiteral("wakeups_steady_per_s"), steady.wakeups / steady.wallS);
    traceWindow(QStringLiteral("sys_steady"), traceSeconds(o));

    Toggler toggle{sim};
    const ToggleWindow t = measureToggling(toggle, o.seconds);
    report(QStringLiteral("cpu_toggling"), t.cpuS / t.wallS);
    report(QStringLiteral("cpu_sys_toggling"), t.systemS / t.wallS);
    report(QStringLiteral("wakeups_toggling_per_s"), t.wakeups / t.wallS);
    report(QStringLiteral("rss_mb"), rssMb());
    toggle(0);
    traceWindow(QStringLiteral("sys_toggling"), traceSeconds(o), std::ref(toggle));
    // The last change read and its step's records written; on a loaded
    // machine the simulator may take a while to take the last command.
    const int expected = kPositions * kItems + toggle.toggles * kPositions;
    runUntil([&] { return !durable || poller.recordsStored() >= expected; });
    poller.stop();
    runFor(50);

    report(QStringLiteral("failures"), poller.failures());
    report(QStringLiteral("toggles"), toggle.toggles);
    bool sound = poller.failures() == 0;
    if (durable) {
        // The first reply of each module records its four inputs, then one record per change.
        report(QStringLiteral("records_stored"), poller.recordsStored());
        report(QStringLiteral("records_expected"), expected);
        report(QStringLiteral("write_failures"), poller.writeFailures());
        sound = sound && poller.recordsStored() == expected && poller.writeFailures() == 0;
    }
    return sound ? 0 : 1;
}

// Paint events of every widget while counting: how many, and how many pixels
// they asked to be painted, by widget.
class PaintCensus : public QObject {
public:
    struct Tally {
        int events = 0;
        qint64 pixels = 0;
    };
    bool counting = false;
    Tally total;
    QMap<QString, Tally> byWidget;
    int seen = 0;                // paint events of any widget since installed, counted or not
    Clock::time_point lastSeen;  // and the last one's time

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        ++seen;
        lastSeen = Clock::now();
        if (!counting) return false;
        qint64 px = 0;
        for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) px += qint64(r.width()) * r.height();
        Tally& t = byWidget[name(static_cast<QWidget*>(watched))];
        ++t.events;
        t.pixels += px;
        ++total.events;
        total.pixels += px;
        return false;
    }
    void clear() {
        total = {};
        byWidget.clear();
    }
    void print(const char* title, double seconds) const {
        std::fprintf(stderr, "paints %s: %.1f events/s, %.0f px/s\n", title, total.events / seconds,
                     double(total.pixels) / seconds);
        for (auto it = byWidget.cbegin(); it != byWidget.cend(); ++it)
            std::fprintf(stderr, "  %-60s %8.1f events/s %10.0f px/s\n", qPrintable(it.key()),
                         it.value().events / seconds, double(it.value().pixels) / seconds);
    }

private:
    static QString name(const QWidget* w) {
        QStringList parts;
        for (const QWidget* x = w; x && parts.size() < 3; x = x->parentWidget())
            parts << (x->objectName().isEmpty() ? QString::fromLatin1(x->metaObject()->className()) : x->objectName());
        return parts.join(QStringLiteral(" < "));
    }
};

// The panel as an operator's screen shows it: all fifteen columns in view in a
// 2000 x 870 window, fifteen modules connected; `seconds` of steady polling,
// then `seconds` with input 1 of every module toggling once a second
// (fifteen input changes a second, each recorded). Run it on the platform to
// measure (xcb on a real or virtual X server, or offscreen).
int displayRun(const PollOptions& o, bool listPaints) {
    SimProcess sim(QStringLiteral("normal"));
    test::DataFolder folder;
    for (int p = 1; p <= kPositions; ++p) folder.addModule(moduleRecord(p, sim.port(p - 1)));
    folder.addEvents(1);

    MessageRecorder messages;
    ScopedMessageSink sink(&messages);
    TQLM_Mobile w(folder.path(), std::make_unique<test::ToneCounter>());
    PaintCensus census;  // from the first paint on
    qApp->installEventFilter(&census);
    w.show();
    w.ComboBox2->setCurrentIndex(6);  // ">10": all fifteen positions laid out
    w.ComboBox2ClosePopup();
    w.resize(2000, 870);  // wide enough for the fifteen columns side by side
    report(QStringLiteral("window_width"), w.width());
    // The same panel, its history not handed the records: what the history costs.
    if (!o.history) w.eventLog().setKeeper(nullptr);
    for (int p = 1; p <= kPositions; ++p) w.link().connectClick(p);
    int connected = 0;
    for (int p = 1; p <= kPositions; ++p) connected += w.link().isConnected(p) ? 1 : 0;
    report(QStringLiteral("connected"), connected);
    int inView = 0;
    for (int p = 1; p <= kPositions; ++p) {
        QListWidget* box = w.panel().listBoxOf(p);
        const QRect cell = box->visualItemRect(w.panel().item(p, Cell::Output, 4));
        inView += box->isVisible() && box->viewport()->rect().contains(cell) ? 1 : 0;
    }
    report(QStringLiteral("columns_in_view"), inView);

    TickProbe ticks;
    for (int p = 1; p <= kPositions; ++p) ticks.watch(&w.link().pollTimer(p), p);

    // Start-up over: every position has answered, and the window has painted
    // what that showed and gone quiet.
    report(QStringLiteral("settle_s"), settle([&] {
               for (int p = 1; p <= kPositions; ++p)
                   if (w.state().Num_serie_ret[p].isEmpty()) return false;
               return census.seen > 0 && msSince(census.lastSeen, Clock::now()) >= kSettledQuietMs;
           }));

    // Steady: the replies change nothing.
    const Window steady = measure(ticks, o.seconds, [&](bool on) { census.counting = on; });
    report(QStringLiteral("ticks_steady"), ticks.ticks);
    report(QStringLiteral("cpu_steady"), steady.cpuS / steady.wallS);
    report(QStringLiteral("cpu_sys_steady"), steady.systemS / steady.wallS);
    report(QStringLiteral("wakeups_steady_per_s"), steady.wakeups / steady.wallS);
    report(QStringLiteral("paints_steady_per_s"), census.total.events / steady.wallS);
    report(QStringLiteral("paint_px_steady_per_s"), double(census.total.pixels) / steady.wallS);
    if (listPaints) census.print("steady", steady.wallS);
    census.clear();
    traceWindow(QStringLiteral("sys_steady"), traceSeconds(o));

    // Toggling: input 1 of every module changes once a second. The lamp
    // changes are counted as the ticks make them, to state the pixels painted
    // for each.
    const int before = w.state().Num_evento;
    ControlPanel& panel = w.panel();
    std::array<Lamp, kPositions + 1> lampBefore{};
    int lampChanges = 0;
    ticks.onTickStart = [&](int p, Clock::time_point) { lampBefore[p] = panel.lamp(p, Cell::Input, 1); };
    ticks.onTickEnd = [&](int p, Clock::time_point) {
        if (census.counting && panel.lamp(p, Cell::Input, 1) != lampBefore[p]) ++lampChanges;
    };
    Toggler toggle{sim};
    const ToggleWindow t = measureToggling(toggle, o.seconds, [&](bool on) { census.counting = on; });
    ticks.onTickStart = {};
    ticks.onTickEnd = {};
    report(QStringLiteral("cpu_toggling"), t.cpuS / t.wallS);
    report(QStringLiteral("cpu_sys_toggling"), t.systemS / t.wallS);
    report(QStringLiteral("wakeups_toggling_per_s"), t.wakeups / t.wallS);
    report(QStringLiteral("paints_toggling_per_s"), census.total.events / t.wallS);
    report(QStringLiteral("paint_px_toggling_per_s"), double(census.total.pixels) / t.wallS);
    report(QStringLiteral("lamp_changes"), lampChanges);
    if (lampChanges > 0) report(QStringLiteral("paint_px_per_lamp_change"), double(census.total.pixels) / lampChanges);
    const QRect cell = panel.cellRect(1, Cell::Input, 1);
    report(QStringLiteral("cell_area_px"), double(cell.width()) * cell.height());
    if (listPaints) census.print("toggling", t.wallS);
    report(QStringLiteral("rss_mb"), rssMb());
    toggle(0);
    traceWindow(QStringLiteral("sys_toggling"), traceSeconds(o), std::ref(toggle));
    // The last change shown everywhere (the simulator may be slow to take it).
    const Lamp last = toggle.toggles % 2 ? Lamp::InputOn : Lamp::InputOff;
    runUntil([&] {
        for (int p = 1; p <= kPositions; ++p)
            if (panel.lamp(p, Cell::Input, 1) != last) return false;
        return true;
    });
    for (int p = 1; p <= kPositions; ++p) w.link().pollTimer(p).stop();

    // Every change recorded: the ring moved on by one event per change, and
    // every module's input 1 shows its last state.
    const int recorded = (w.state().Num_evento - before + kGridRows) % kGridRows;
    const int expected = (toggle.toggles * kPositions) % kGridRows;
    report(QStringLiteral("toggles"), toggle.toggles);
    report(QStringLiteral("events_recorded_mod_ring"), recorded);
    report(QStringLiteral("events_expected_mod_ring"), expected);
    int shown = 0;
    for (int p = 1; p <= kPositions; ++p)
        shown += w.panel().lamp(p, Cell::Input, 1) == (toggle.toggles % 2 ? Lamp::InputOn : Lamp::InputOff) ? 1 : 0;
    report(QStringLiteral("last_change_shown"), shown);
    // The newest events in the file exactly as the grid shows them. Rows 199
    // and 200 are left out: when the ring wraps, event 200 takes the record of
    // event 199, whose row stays in the grid.
    std::deque<QString> newest;
    EventGrid* grid = w.reportWindow().StringGrid1;
    for (int k = 1; k <= 30; ++k) {
        const int row = (w.state().Num_evento - k + kGridRows) % kGridRows;
        if (row < kGridRows - 2) newest.push_back(gridRow(grid, row));
    }
    const bool durable = fileHoldsEvents(folder, newest);
    report(QStringLiteral("file_holds_events"), durable ? 1 : 0);
    report(QStringLiteral("messages"), double(messages.entries.size()));
    for (const auto& e : messages.entries) std::fprintf(stderr, "message: %s\n", qPrintable(e.text));
    const bool sound = connected == kPositions && inView == kPositions && recorded == expected && shown == kPositions &&
                       durable && messages.entries.empty();
    return sound ? 0 : 1;
}

}  // namespace

int pollMain(const PollOptions& o, int argc, char** argv) {
    if (o.floor) {
        QCoreApplication app(argc, argv);
        return floorRun(o);
    }
    QApplication app(argc, argv);
    return panelRun(o);
}

int floorDisplayMain(const PollOptions& o, bool durable, int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return floorDisplayRun(o, durable);
}

int displayMain(const PollOptions& o, bool listPaints, int argc, char** argv) {
    QApplication app(argc, argv);
    return displayRun(o, listPaints);
}

}  // namespace r2t6::bench
