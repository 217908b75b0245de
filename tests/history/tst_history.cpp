// The history file on its own: what it refuses to use (and leaves as it
// was), records waiting in order while another program holds it, the ring's
// records it lacks copied once at start-up, pages by wall-clock period, and
// retention by days and by size.

#include "core/datafolder.h"
#include "core/messages.h"
#include "history/historyfile.h"
#include "history/historyquery.h"
#include "history/historyretention.h"
#include "history/historywriter.h"
#include "support/testsupport.h"

#include <sqlite3.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace r2t6;

namespace {
// One day in milliseconds (86,400,000), used to place records whole days apart; for example, now -
// 40 * kDay puts the "Velho" records 40 days back.
constexpr qint64 kDay = 24LL * 3600 * 1000;
// 2026-12-01 12:00:00 UTC
constexpr qint64 kT0 = 1796126400000LL;

// Builds an EventRecord from eight text columns, then the location, the UTC milliseconds and the
// UTC offset in seconds (default -10800). Column 0 is n % 201, so n = 250 gives "49". The seconds
// are n % 60, padded to two digits, so n = 7 gives "09:00:07". Column 2 is the location followed
// by ": E1-ON".
EventRecord record(int n, const QString& local, qint64 utcMs, const QString& evento = QStringLiteral("Entrada"),
                   int offsetSeconds = -3 * 3600) {
    return {{QString::number(n % 201), evento, local + QStringLiteral(": E1-ON"), QStringLiteral("01/12/2026"),
             QStringLiteral("09:00:%1").arg(n % 60, 2, 10, QLatin1Char('0')), QStringLiteral("127.0.0.1"),
             QStringLiteral("12345"), QString()},
            local,
            utcMs,
            offsetSeconds};
}

// Takes the SHA-256 of the whole file, so a refused file can be shown to be unchanged byte for
// byte. A path that cannot be opened gives a fixed marker, so two such reads still compare equal.
QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "unreadable";
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Joins column 2 and column 0 with "@", for example "Rajada: E1-ON@6", so one compare checks both
// content and order.
QStringList estados(const std::vector<HistoryRow>& rows) {
    QStringList out;
    for (const HistoryRow& r : rows) out << r.columns.value(2) + QLatin1Char('@') + r.columns.value(0);
    return out;
}

// Holds the history's write lock from another connection, as a copy or a shell would.
class Holder {
public:
    // BEGIN IMMEDIATE takes the write lock at once rather than at the first write, so every writer
    // on another connection is refused until release().
    explicit Holder(const QString& path) {
        sqlite3_open(path.toUtf8().constData(), &db_);
        sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    ~Holder() { release(); }
    // COMMIT ends the empty transaction and frees the lock. Setting db_ to null makes the
    // destructor's call do nothing after an explicit release().
    void release() {
        if (!db_) return;
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};
}  // namespace

// Each private slot is one QTest case. A slot ending in _data supplies the rows for the slot of
// the same name without that suffix.
class TestHistory : public QObject {
    Q_OBJECT
private slots:
    void unusableFilesAreLeftAsTheyWere_data();
    void unusableFilesAreLeftAsTheyWere();
    void newAndEmptyFilesBecomeHistories();
    void textsComeBackAsWritten();
    void refusedRecordsWaitAndGoInOrder();
    void ringRecordsCopiedOnce_data();
    void ringRecordsCopiedOnce();
    void pagesFollowWallClockAndNeverRepeat();
    void retentionByDaysInBatches();
    void sizeLimitCutsAndTellsOnce();
};

// Each row names the kind of file to put at the history path and a fragment the StorageError text
// must hold. The damaged row gives no fragment, so for it only the path in the text is checked.
void TestHistory::unusableFilesAreLeftAsTheyWere_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("a folder") << "folder"
                              << "não é um arquivo";
    QTest::newRow("text") << "text"
                          << "não é um banco de dados";
    QTest::newRow("another program's") << "foreign"
                                       << "outro programa";
    QTest::newRow("a newer panel's") << "newer"
                                     << "versão mais nova";
    QTest::newRow("damaged") << "damaged"
                             << "";
    QTest::newRow("read-only") << "readonly"
                               << "protegido contra gravação";
}

// The test builds the file, then opens it for writing, appends and reads. It expects a
// StorageError that names the native path and the row's fragment, a digest equal to the one taken
// before, and no -wal file except for the damaged kind.
void TestHistory::unusableFilesAreLeftAsTheyWere() {
    QFETCH(QString, kind);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString path = historyPath(dir.path());
    if (kind == u"folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == u"text") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("eventos de ontem\n");
    } else {
        {
            HistoryFile made(path, HistoryFile::Mode::Write);
            std::vector<EventRecord> some;
            // Three hundred events make the file span several pages, so the 8192 bytes written at
            // offset 4096 land on stored data.
            for (int i = 0; i < 300; ++i) some.push_back(record(i, QStringLiteral("Casa"), kT0 + i));
            appendEvents(made, some);
        }
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        if (kind == u"foreign") sqlite3_exec(db, "PRAGMA application_id=7", nullptr, nullptr, nullptr);
        if (kind == u"newer") sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
        // Leaving WAL mode before closing puts every change into the main file and leaves no -wal
        // file, so the final check sees only what HistoryFile itself creates.
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        if (kind == u"damaged") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(4096);  // past the header: the pages of the schema and the events
            f.write(QByteArray(8192, '\x5a'));
        }
        if (kind == u"readonly") {
            if (geteuid() == 0) QSKIP("root writes any file");
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser);
        }
    }
    // The digest is taken after every change the test makes, so a difference at the end can only
    // come from the code inside the try.
    const QByteArray before = digest(path);
    // Any of the three calls may throw. Reaching QFAIL means all three accepted the file.
    try {
        HistoryFile file(path, HistoryFile::Mode::Write);
        // A damaged page may only show when it is read.
        appendEvents(file, {record(1, QStringLiteral("Casa"), kT0)});
        historyRows(file, {});
        QFAIL("the file was taken for a history");
    } catch (const StorageError& e) {
        QVERIFY2(e.text().contains(QDir::toNativeSeparators(path)), qPrintable(e.text()));
        QVERIFY2(e.text().contains(said), qPrintable(e.text()));
    }
    QCOMPARE(digest(path), before);
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")) || kind == u"damaged");
}

// The loop runs once with no file at the path and once with an empty file. Both must become a
// history with the default keep-days and size limit, and a reader reopening it must see the one
// event at "Portão".
void TestHistory::newAndEmptyFilesBecomeHistories() {
    for (const bool empty : {false, true}) {
        QTemporaryDir dir;
        const QString path = historyPath(dir.path());
        // Opening WriteOnly creates a zero-byte file. The temporary QFile closes it at the end of
        // the statement.
        if (empty) QFile(path).open(QIODevice::WriteOnly);
        {
            HistoryFile file(path, HistoryFile::Mode::Write);
            appendEvents(file, {record(5, QStringLiteral("Portão"), kT0)});
            QCOMPARE(file.keepDays(), kDefaultKeepDays);
            QCOMPARE(file.maxMb(), kDefaultMaxMb);
        }
        HistoryFile reread(path, HistoryFile::Mode::Read);
        QCOMPARE(reread.eventCount(), 1);
        QCOMPARE(historyLocations(reread), QStringList{QStringLiteral("Portão")});
        // A reader never creates one.
        QVERIFY_THROWS_EXCEPTION(
            StorageError, HistoryFile(historyPath(dir.path() + QStringLiteral("/nada")), HistoryFile::Mode::Read));
    }
}

void TestHistory::textsComeBackAsWritten() {
    QTemporaryDir dir;
    HistoryFile file(historyPath(dir.path()), HistoryFile::Mode::Write);
    // A high surrogate with no low surrogate after it is not valid UTF-16. The test expects it
    // back as U+FFFD followed by "x", while each other text, including the empty one and the one
    // with quotes and CR LF, must come back unchanged.
    const QString lone = QString(QChar(0xD83D)) + QStringLiteral("x");
    const QStringList texts{
        QStringLiteral("Conexão"),    QStringLiteral("Saída ß €"), QStringLiteral("Câmera 😀 fim"), lone, QString(),
        QStringLiteral("a;b\"c\r\nd")};
    std::vector<EventRecord> rs;
    for (const QString& t : texts) {
        EventRecord r = record(1, t, kT0);
        r.columns[2] = t;
        rs.push_back(r);
    }
    appendEvents(file, rs);
    const std::vector<HistoryRow> rows = historyRows(file, {});
    // Row i is compared with texts[i], so rows must come back one per record, in the order they
    // were appended.
    QCOMPARE(rows.size(), texts.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QString want = texts[i] == lone ? QStringLiteral("\uFFFDx") : texts[i];
        QCOMPARE(rows[i].columns.value(2), want);
        QCOMPARE(rows[i].local, want);
    }
}

// While Holder owns the lock, the writer must queue the five records and show a single message
// box, not one per record. After the release the queue must drain within 3 s, ahead of record 6.
void TestHistory::refusedRecordsWaitAndGoInOrder() {
    QTemporaryDir dir;
    const QString path = historyPath(dir.path());
    HistoryFile file(path, HistoryFile::Mode::Write);
    MessageRecorder boxes;
    ScopedMessageSink sink(&boxes);
    HistoryWriter writer(file);
    writer.keep({record(0, QStringLiteral("A"), kT0)});
    {
        Holder other(path);
        for (int i = 1; i <= 5; ++i) writer.keep({record(i, QStringLiteral("A"), kT0 + i)});
        QCOMPARE(writer.waiting(), 5);
        QCOMPARE(boxes.entries.size(), std::size_t(1));  // told once, not at every record
        QVERIFY(boxes.texts().first().contains(QStringLiteral("esperam")));
    }
    // The retry a second later writes them, before any newer one.
    QTRY_COMPARE_WITH_TIMEOUT(writer.waiting(), 0, 3000);
    writer.keep({record(6, QStringLiteral("A"), kT0 + 6)});
    QStringList numbers;
    // Here n runs from 0 to 6, below 201, so column 0 equals n and the list shows the write order
    // directly.
    for (const HistoryRow& r : historyRows(file, {})) numbers << r.columns.value(0);
    QCOMPARE(numbers, (QStringList{"0", "1", "2", "3", "4", "5", "6"}));
    QCOMPARE(boxes.entries.size(), std::size_t(1));
}

// Each ring spans at most 201 events. With ring 100..300 and history 0..287, events 288..300 are
// lacking, so 13 are copied. With history 0..299 and ring 600..800, none overlap and all 201 are
// copied. With history up to 899, past the ring's end at 300, none are copied.
void TestHistory::ringRecordsCopiedOnce_data() {
    // The ring (oldest first) is events [ringFrom, ringTo); the history
    // already holds [histFrom, histTo) of the same run.
    QTest::addColumn<int>("ringFrom");
    QTest::addColumn<int>("ringTo");
    QTest::addColumn<int>("histFrom");
    QTest::addColumn<int>("histTo");
    QTest::addColumn<int>("copied");
    QTest::newRow("a new history takes the whole ring") << 0 << 201 << 0 << 0 << 201;
    QTest::newRow("nothing lacking") << 100 << 301 << 0 << 301 << 0;
    QTest::newRow("the last step lost with the power") << 100 << 301 << 0 << 288 << 13;
    QTest::newRow("away for more than a ring") << 600 << 801 << 0 << 300 << 201;
    QTest::newRow("ring put back from an older copy") << 100 << 301 << 0 << 900 << 0;
}

void TestHistory::ringRecordsCopiedOnce() {
    QFETCH(int, ringFrom);
    QFETCH(int, ringTo);
    QFETCH(int, histFrom);
    QFETCH(int, histTo);
    QFETCH(int, copied);
    QTemporaryDir dir;
    HistoryFile file(historyPath(dir.path()), HistoryFile::Mode::Write);
    // Event i is at kT0 + i seconds, and its location changes every 60 events; for example, i =
    // 130 is "Casa2" at kT0 + 130,000 ms.
    const auto at = [](int i) { return record(i, QStringLiteral("Casa%1").arg(i / 60), kT0 + qint64(i) * 1000); };
    std::vector<EventRecord> had;
    for (int i = histFrom; i < histTo; ++i) had.push_back(at(i));
    appendEvents(file, had);
    std::vector<QStringList> ring;
    for (int i = ringFrom; i < ringTo; ++i) ring.push_back(at(i).columns);
    // The texts give the time; here the test's own table does.
    const auto complete = [&](const QStringList& cols) {
        for (int i = ringFrom; i < ringTo; ++i)
            if (at(i).columns == cols) return at(i);
        return EventRecord{};
    };
    QCOMPARE(catchUpWithRing(file, ring, complete), copied);
    QCOMPARE(catchUpWithRing(file, ring, complete), 0);  // once
    const std::vector<HistoryRow> rows = historyRows(file, {});
    QCOMPARE(int(rows.size()), histTo - histFrom + copied);
    // Whatever was copied is the ring's newest, in its order, with its location.
    for (int k = 0; k < copied; ++k) {
        // The copied rows must be the last ones. In the power-loss row these are rows 288..300 of
        // 301, equal to events 288..300.
        const HistoryRow& r = rows[rows.size() - copied + k];
        const EventRecord want = at(ringTo - copied + k);
        QCOMPARE(r.columns, want.columns);
        QCOMPARE(r.local, want.local);
        QCOMPARE(r.utcMs, want.utcMs);
    }
}

void TestHistory::pagesFollowWallClockAndNeverRepeat() {
    QTemporaryDir dir;
    HistoryFile file(historyPath(dir.path()), HistoryFile::Mode::Write);
    std::vector<EventRecord> rs;
    // A burst within one millisecond, then a clock change: from UTC-3 to UTC-2
    // at 02:00 wall time, i.e. 05:00 UTC on 2026-12-02.
    const qint64 change = kT0 + 17 * 3600 * 1000LL;
    // The seven records share one millisecond, so paging by time alone cannot order them. Pages of
    // 3, 3 and 1 must still give numbers 6 down to 0, each once.
    for (int i = 0; i < 7; ++i) rs.push_back(record(i, QStringLiteral("Rajada"), kT0));
    for (int h = 0; h < 6; ++h) {
        // With h from 0 to 5, the records run from 02:00 to 07:00 UTC as numbers 100 to 105. Those
        // before the change carry UTC-3 and the rest UTC-2.
        const qint64 utc = change - 3 * 3600 * 1000LL + h * 3600 * 1000LL;  // 02:00 UTC .. 07:00 UTC
        rs.push_back(record(100 + h, QStringLiteral("Relógio"), utc, QStringLiteral("Saída"),
                            utc < change ? -3 * 3600 : -2 * 3600));
    }
    appendEvents(file, rs);

    // Pages of 3 over the burst: every row once, newest first.
    HistoryFilter burst;
    burst.local = QStringLiteral("Rajada");
    HistoryPages pages(file, burst);
    QStringList seen;
    while (!pages.atEnd()) seen << estados(pages.next(3));
    QCOMPARE(seen.size(), 7);
    QCOMPARE(seen.first(), QStringLiteral("Rajada: E1-ON@6"));
    QCOMPARE(seen.last(), QStringLiteral("Rajada: E1-ON@0"));

    // 01:00 to 04:00 on the wall clock: 23:00..02:00 at UTC-3 is 02:00..05:00
    // UTC; after the change 03:00 and 04:00 wall are 05:00 and 06:00 UTC.
    HistoryFilter period;
    period.from = QDateTime(QDate(2026, 12, 2), QTime(1, 0));
    // Both bounds are inclusive. Record 102 sits at exactly 01:00 wall time and record 104 at
    // exactly 04:00, and both are expected.
    period.to = QDateTime(QDate(2026, 12, 2), QTime(4, 0, 0, 0));
    // The evento filter keeps out the seven burst records, which carry the default "Entrada".
    period.evento = QStringLiteral("Saída");
    QStringList numbers;
    for (const HistoryRow& r : historyRows(file, period)) numbers << r.columns.value(0);
    // 02:00 UTC is 23:00 wall (left out); 03:00 UTC 00:00; 04:00 UTC 01:00;
    // 05:00 UTC 03:00 (the new offset); 06:00 UTC 04:00; 07:00 UTC 05:00 (out).
    QCOMPARE(numbers, (QStringList{"102", "103", "104"}));

    HistoryFilter text;
    text.text = QStringLiteral("relógio: e1");  // case aside, anywhere
    QCOMPARE(historyRows(file, text).size(), std::size_t(6));
    text.text = QStringLiteral("Relógio: E1");
    QCOMPARE(historyRows(file, text).size(), std::size_t(6));
    // No text holds "%", so zero rows proves a literal match. Read as a LIKE pattern, it would
    // match all 13 rows.
    text.text = QStringLiteral("%");  // taken as it is, not as a pattern
    QCOMPARE(historyRows(file, text).size(), std::size_t(0));
}

// With a 30-day limit, only the 1000 records that are 40 days old are due. Batches of at most 300
// must go 300, 300, 300, 100, so the loop ends with batches = 4 and no younger record removed.
void TestHistory::retentionByDaysInBatches() {
    QTemporaryDir dir;
    HistoryFile file(historyPath(dir.path()), HistoryFile::Mode::Write);
    file.setKeepDays(30);
    const qint64 now = kT0 + 100 * kDay;
    std::vector<EventRecord> rs;
    for (int i = 0; i < 1000; ++i) rs.push_back(record(i, QStringLiteral("Velho"), now - 40 * kDay + i));
    for (int i = 0; i < 500; ++i) rs.push_back(record(i, QStringLiteral("Novo"), now - 29 * kDay + i));
    appendEvents(file, rs);
    bool cutting = false;
    int batches = 0, removed = 0;
    // The batches == 0 test forces the first call, because a default RetentionStep is checked
    // before any removal. Each "Agora" record is dated now and never falls due, so 500 + batches
    // records remain.
    for (RetentionStep s; batches == 0 || s.more; ++batches) {
        s = removeOldEvents(file, now, 300, &cutting);
        QVERIFY(s.removed <= 300);
        QVERIFY(!s.youngerRemoved);
        removed += s.removed;
        // Records go in between batches, as the panel's do.
        appendEvents(file, {record(batches, QStringLiteral("Agora"), now)});
    }
    QCOMPARE(removed, 1000);
    QCOMPARE(batches, 4);
    HistoryFilter velho;
    velho.local = QStringLiteral("Velho");
    QCOMPARE(historyRows(file, velho).size(), std::size_t(0));
    QCOMPARE(file.eventCount(), 500 + batches);

    // Everything due: the newest stays, so a new event never takes a number
    // an earlier one had (a copy elsewhere keys on it).
    const qint64 newestSeq = historyRows(file, {}).back().seq;
    // The loop body is empty. The condition itself repeats the removal until a step reports
    // nothing more.
    for (RetentionStep s; (s = removeOldEvents(file, now + 400 * kDay, 300, &cutting)).more;) {
    }
    QCOMPARE(file.eventCount(), 1);
    appendEvents(file, {record(1, QStringLiteral("Depois"), now + 400 * kDay)});
    QCOMPARE(historyRows(file, {}).back().seq, newestSeq + 1);
}

// The file holds 12,000 records one second apart, ending at now, under a 1 MiB limit. Stepping
// stops after the first step once usedBytes is at or below 1024 * 1024 / 100 * 95. With integer
// division that is 10,485 * 95 = 996,075 bytes, or after 200 steps.
void TestHistory::sizeLimitCutsAndTellsOnce() {
    QTemporaryDir dir;
    HistoryFile file(historyPath(dir.path()), HistoryFile::Mode::Write);
    file.setMaxMb(1);
    const qint64 now = kT0;
    std::vector<EventRecord> rs;
    for (int i = 0; i < 12000; ++i) rs.push_back(record(i, QStringLiteral("Recente"), now - (12000 - i) * 1000LL));
    appendEvents(file, rs);
    QVERIFY(file.usedBytes() > 1024 * 1024);
    MessageRecorder boxes;
    ScopedMessageSink sink(&boxes);
    qint64 clock = now;
    // The lambda reads clock by reference, so the test fixes the time retention sees; here it
    // stays at now.
    HistoryRetention retention(file, [&clock] { return clock; });
    for (int i = 0; i < 200 && (i == 0 || file.usedBytes() > 1024 * 1024 / 100 * 95); ++i) retention.step();
    QVERIFY(file.usedBytes() <= 1024 * 1024);
    QVERIFY(file.eventCount() > 1000);  // cut down to the limit, not emptied
    QCOMPARE(boxes.entries.size(), std::size_t(1));
    QVERIFY(boxes.texts().first().contains(QStringLiteral("--history-max-mb")));
    // Told once: a later start cutting again says nothing more until the limit changes.
    HistoryRetention later(file, [&clock] { return clock; });
    // Appending the same 12,000 records again pushes the file back over the limit, so `later` has
    // to cut and could tell again.
    appendEvents(file, rs);
    for (int i = 0; i < 50; ++i) later.step();
    QCOMPARE(boxes.entries.size(), std::size_t(1));
    // The newest stay: the oldest recorded went first.
    const std::vector<HistoryRow> left = historyRows(file, {});
    // The last record appended is i = 11999. Since 201 * 59 = 11859, its number is 11999 % 201 =
    // 140, and the last row must carry it.
    QCOMPARE(left.back().columns.value(0), QString::number(11999 % 201));
}

// QTEST_MAIN creates the application and runs each private slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestHistory)
#include "tst_history.moc"
