// r2t6-historybench: what the history costs, on a history of millions of events.
//
//   r2t6-historybench make FILE N
//       a history of N events at fifteen a second, ending now, in FILE (made
//       once and kept: the runs below only read it or work on a copy)
//   r2t6-historybench size FILE
//       bytes per event and the file's size
//   r2t6-historybench query FILE [--days N]
//       the first page (200 rows, newest first) of a one-day period, on a
//       connection opened for it as the window opens one, for N days spread
//       over the history; also with a location and with a text search
//   r2t6-historybench startup FILE [--repeats N]
//       the panel's start-up (window + FormShow) with FILE as its history,
//       alternated with the same start on a history of one event
//   r2t6-historybench record on|off [--seconds N]
//       the whole panel (window shown, fifteen columns in view) with fifteen
//       modules, input 1 of every one toggling once a second: fifteen
//       records a second, with the history on, or off (the same panel, its
//       history not handed the records); the measured part is the function
//       measuredRecording, for callgrind's --toggle-collect
//   r2t6-historybench retention FILE
//       on a copy of FILE: the oldest day made due, then removed as the panel
//       removes it, one batch per timer tick; each batch's time is the most a
//       poll step can wait for it
// Prints "key value" lines.

#include "app/mainwindow.h"
#include "core/datafolder.h"
#include "core/messages.h"
#include "eventlog/eventlog.h"
#include "history/historyfile.h"
#include "history/historyquery.h"
#include "history/historyretention.h"
#include "history/historywriter.h"
#include "link/linkcontroller.h"
#include "measure.h"
#include "support/testsupport.h"

#include <sqlite3.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstring>

using namespace r2t6;
using namespace r2t6::bench;

namespace {
constexpr qint64 kDayMs = 24LL * 3600 * 1000;
constexpr qint64 kStepMs = 1000 / 15;  // fifteen changes a second

void say(const char* key, double value) { std::printf("%s %.3f\n", key, value); }

QString option(int argc, char** argv, const char* name, const QString& fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return QString::fromLocal8Bit(argv[i + 1]);
    return fallback;
}

// One event as a busy site makes them: fifteen locations, every kind.
EventRecord eventAt(qint64 i, qint64 utcMs) {
    static const char* const kinds[] = {"Entrada", "Entrada", "Entrada", "Saída", "Conexão", "Desconexão"};
    const QString kind = QString::fromUtf8(kinds[i % 6]);
    const QString local = QStringLiteral("Local %1").arg(i % 15 + 1);
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(utcMs);
    QString estado;
    if (kind == u"Entrada")
        estado =
            local + QStringLiteral(": E%1-%2").arg(i % 4 + 1).arg(i % 2 ? QStringLiteral("ON") : QStringLiteral("OFF"));
    else if (kind == u"Saída")
        estado = local + QStringLiteral(": S%1 ligada").arg(i % 4 + 1);
    else if (kind == u"Conexão")
        estado = QStringLiteral("Conectado a ") + local;
    else
        estado = QStringLiteral("Desconectado de ") + local;
    return {{QString::number(i % 201), kind, estado, at.toString(QStringLiteral("dd/MM/yyyy")),
             at.toString(QStringLiteral("HH:mm:ss")), QStringLiteral("192.168.0.%1").arg(100 + i % 15 + 1),
             QString::number(10000 + i % 15 + 1), QString()},
            local,
            utcMs,
            at.offsetFromUtc()};
}

int make(const QString& path, qint64 n) {
    QFile::remove(path);
    HistoryFile file(path, HistoryFile::Mode::Write);
    const qint64 end = QDateTime::currentMSecsSinceEpoch();
    const qint64 start = end - n * kStepMs;
    std::vector<EventRecord> batch;
    for (qint64 i = 0; i < n; ++i) {
        batch.push_back(eventAt(i, start + i * kStepMs));
        if (batch.size() == 100000 || i == n - 1) {
            appendEvents(file, batch);
            batch.clear();
        }
    }
    file.exec("PRAGMA wal_checkpoint(TRUNCATE)", "checkpoint");
    say("events", double(file.eventCount()));
    return 0;
}

int size(const QString& path) {
    HistoryFile file(path, HistoryFile::Mode::Read);
    const double events = double(file.eventCount());
    const double bytes = double(QFileInfo(path).size());
    say("events", events);
    say("file_bytes", bytes);
    say("bytes_per_event", bytes / events);
    say("used_bytes_per_event", double(file.usedBytes()) / events);
    return 0;
}

int query(const QString& path, int days) {
    qint64 oldest = 0, newest = 0;
    {
        HistoryFile file(path, HistoryFile::Mode::Read);
        Stmt s = file.prepare("SELECT min(utc_ms), max(utc_ms) FROM eventos");
        sqlite3_step(s.get());
        oldest = sqlite3_column_int64(s.get(), 0);
        newest = sqlite3_column_int64(s.get(), 1);
    }
    const qint64 span = std::max<qint64>(1, (newest - oldest) / kDayMs);
    for (const char* variant : {"day", "day_local", "day_text"}) {
        Samples ms;
        for (int d = 0; d < days; ++d) {
            const QDate day =
                QDateTime::fromMSecsSinceEpoch(oldest + (span * d / std::max(1, days - 1)) * kDayMs).date();
            HistoryFilter f;
            f.from = QDateTime(day, QTime(0, 0));
            f.to = QDateTime(day, QTime(23, 59, 59, 999));
            if (std::strcmp(variant, "day_local") == 0) f.local = QStringLiteral("Local 7");
            if (std::strcmp(variant, "day_text") == 0) f.text = QStringLiteral("E2-ON");
            const Clock::time_point t0 = Clock::now();
            HistoryFile file(path, HistoryFile::Mode::Read);  // as the window opens it
            HistoryPages pages(file, f);
            const std::size_t got = pages.next(200).size();
            ms.add(msSince(t0, Clock::now()));
            if (got != 200) std::fprintf(stderr, "%s: %s gave %zu rows\n", variant, qPrintable(day.toString()), got);
        }
        say((QByteArray("first_page_") + variant + "_median_ms").constData(), ms.median());
        say((QByteArray("first_page_") + variant + "_max_ms").constData(), ms.max());
    }
    return 0;
}

int startup(const QString& path, int repeats, int argc, char** argv) {
    QApplication app(argc, argv);
    test::DataFolder big, small;
    for (test::DataFolder* f : {&big, &small}) {
        f->addEvents(201);
        f->setSetting(QStringLiteral("Ultimo_indice_registrado"), 37);
    }
    QFile::remove(historyPath(big.path()));
    // The big history itself, not a copy: the start writes nothing into it
    // but the ring's records it lacks, the same 201 at every start.
    if (!QFile::link(QFileInfo(path).absoluteFilePath(), historyPath(big.path()))) return 2;
    {
        HistoryFile one(historyPath(small.path()), HistoryFile::Mode::Write);
        appendEvents(one, {eventAt(0, QDateTime::currentMSecsSinceEpoch())});
    }
    MessageRecorder messages;
    ScopedMessageSink sink(&messages);
    Samples withBig, withSmall;
    for (int i = 0; i < repeats; ++i)
        for (auto [folder, samples] : {std::pair{&big, &withBig}, std::pair{&small, &withSmall}}) {
            const Clock::time_point t0 = Clock::now();
            {
                TQLM_Mobile w(folder->path(), std::make_unique<test::ToneCounter>());
                w.FormShow();
                samples->add(msSince(t0, Clock::now()));
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    say("startup_big_median_ms", withBig.median());
    say("startup_small_median_ms", withSmall.median());
    say("startup_difference_ms", withBig.median() - withSmall.median());
    for (const auto& e : messages.entries) std::fprintf(stderr, "message: %s\n", qPrintable(e.text));
    return messages.entries.empty() ? 0 : 1;
}

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Kept out of line: callgrind counts from its entry to its return.
[[gnu::noinline]] int measuredRecording(test::Simulator& sim, int seconds) {
    int toggles = 0;
    for (int s = 0; s < seconds; ++s) {
        const QString bits = ++toggles % 2 ? QStringLiteral("1000") : QStringLiteral("0000");
        for (int i = 0; i < kPositions; ++i)
            if (!sim.command(QStringLiteral("inputs %1 %2").arg(i).arg(bits))) return -1;
        runFor(1000);
    }
    runFor(500);  // the last change reaches every position
    return toggles;
}

int record(bool history, int seconds, int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList specs;
    for (int p = 1; p <= kPositions; ++p) specs << QStringLiteral("0:%1:normal").arg(10000 + p);
    test::Simulator sim(specs);
    test::DataFolder folder;
    for (int p = 1; p <= kPositions; ++p) {
        test::ModuleRecord m = test::moduleAt(p, sim.port(p - 1), QStringLiteral("Local %1").arg(p));
        m.ns = QString::number(10000 + p);
        folder.addModule(m);
    }
    folder.addEvents(1);
    MessageRecorder messages;
    ScopedMessageSink sink(&messages);
    TQLM_Mobile w(folder.path(), std::make_unique<test::ToneCounter>());
    w.show();
    w.ComboBox2->setCurrentIndex(6);  // ">10": all fifteen positions laid out
    w.ComboBox2ClosePopup();
    w.resize(2000, 870);
    if (!history) w.eventLog().setKeeper(nullptr);
    for (int p = 1; p <= kPositions; ++p) w.link().connectClick(p);
    QElapsedTimer settle;
    settle.start();
    const auto answered = [&] {
        for (int p = 1; p <= kPositions; ++p)
            if (w.state().Num_serie_ret[p].isEmpty()) return false;
        return true;
    };
    while (!answered() && settle.elapsed() < 120000) runFor(100);
    runFor(2000);
    const int before = w.state().Num_evento;
    const int toggles = measuredRecording(sim, seconds);
    say("toggles", toggles);
    say("records", (w.state().Num_evento - before + 201) % 201);
    say("history", history ? 1 : 0);
    for (const auto& e : messages.entries) std::fprintf(stderr, "message: %s\n", qPrintable(e.text));
    return toggles > 0 && messages.entries.empty() ? 0 : 1;
}

int retention(const QString& path, int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString copy = path + QStringLiteral(".retention");
    QFile::remove(copy);
    for (const char* suffix : {"-wal", "-shm"}) QFile::remove(copy + QLatin1String(suffix));
    if (!QFile::copy(path, copy)) return 2;
    HistoryFile file(copy, HistoryFile::Mode::Write);
    qint64 oldest = 0;
    {
        Stmt s = file.prepare("SELECT min(utc_ms) FROM eventos");
        sqlite3_step(s.get());
        oldest = sqlite3_column_int64(s.get(), 0);
    }
    // Kept: 5 days; the clock one day past the oldest's five days: one day is due.
    file.setKeepDays(5);
    const qint64 now = oldest + 6 * kDayMs;
    const qint64 before = file.eventCount();
    HistoryRetention r(file, [now] { return now; });
    Samples batchMs;
    int batches = 0;
    const Clock::time_point t0 = Clock::now();
    for (RetentionStep s; batches == 0 || s.more; ++batches) {
        const Clock::time_point b0 = Clock::now();
        s = r.step();
        batchMs.add(msSince(b0, Clock::now()));
        // A poll step's records between two batches, as the panel writes them.
        std::vector<EventRecord> step;
        for (int k = 0; k < 15; ++k) step.push_back(eventAt(k, now));
        appendEvents(file, step);
    }
    const double total = msSince(t0, Clock::now());
    say("removed", double(before + 15 * batches - file.eventCount()));
    say("batches", batches);
    say("batch_median_ms", batchMs.median());
    say("batch_p99_ms", batchMs.percentile(99));
    say("batch_max_ms", batchMs.max());
    int over = 0;
    for (int k = 0; k < batchMs.count(); ++k)
        if (batchMs.percentile(100.0 * (k + 1) / batchMs.count()) > 50) ++over;
    say("batches_over_50_ms", over);
    say("total_ms", total);
    file.exec("PRAGMA wal_checkpoint(TRUNCATE)", "checkpoint");
    QFile::remove(copy);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "uso: r2t6-historybench make|size|query|startup|retention FILE [...] | record on|off\n");
        return 2;
    }
    const QString what = QString::fromLocal8Bit(argv[1]);
    const QString file = QString::fromLocal8Bit(argv[2]);
    try {
        if (what == u"make") {
            QCoreApplication app(argc, argv);
            return make(file, argc > 3 ? QString::fromLocal8Bit(argv[3]).toLongLong() : 10000000);
        }
        if (what == u"size") return size(file);
        if (what == u"query") return query(file, option(argc, argv, "--days", QStringLiteral("7")).toInt());
        if (what == u"startup")
            return startup(file, option(argc, argv, "--repeats", QStringLiteral("10")).toInt(), argc, argv);
        if (what == u"retention") return retention(file, argc, argv);
        if (what == u"record")
            return record(file == u"on", option(argc, argv, "--seconds", QStringLiteral("10")).toInt(), argc, argv);
    } catch (const StorageError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 2;
}
