// The history as the panel keeps it: every record of the ring also in the
// history, with its location, once however often the panel starts; a
// history file the panel cannot use gets one box naming it, stays as it was,
// and the panel supervises and records to the ring as before.

#include "app/mainwindow.h"
#include "app/panelapp.h"
#include "core/datafolder.h"
#include "eventlog/eventlog.h"
#include "history/historyfile.h"
#include "history/historyquery.h"
#include "link/linkcontroller.h"
#include "storage/modulerecords.h"
#include "support/testsupport.h"

#include <sqlite3.h>
#include <QCryptographicHash>
#include <QDir>
#include <QtTest>

using namespace r2t6;

namespace {
// Builds the whole window on the data folder with a beep counter instead of real tones; FormShow
// runs start-up, and the window and everything it holds go away when the returned pointer does.
std::unique_ptr<TQLM_Mobile> startPanel(const test::DataFolder& folder) {
    auto w = std::make_unique<TQLM_Mobile>(folder.path(), std::make_unique<test::ToneCounter>());
    w->FormShow();
    return w;
}

// SHA-256 of the file's bytes, or the literal "unreadable" when it cannot be opened; equal digests
// before and after the panel ran show the file was left byte for byte as it was.
QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "unreadable";
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The ring's records that happened (not the empty start-up one), as the grid shows them.
QList<QStringList> ringTexts(const test::DataFolder& folder) {
    QList<QStringList> out;
    // The ring's empty start-up record has no Tipo_evento and is never expected in the history, so
    // it is skipped.
    for (const QVariantMap& r : folder.rows(kEventosTable)) {
        if (r.value(col::Tipo_evento).toString().isEmpty()) continue;
        out << QStringList{r.value(col::Indice).toString(),      r.value(col::Tipo_evento).toString(),
                           r.value(col::Descricao).toString(),   r.value(col::Data_evento).toString(),
                           r.value(col::Hora_evento).toString(), r.value(col::Ip_causador).toString(),
                           r.value(col::Ns_causador).toString(), r.value(col::Acao).toString()};
    }
    return out;
}

// Connects position 1, lets it poll a few times, disconnects it.
void superviseOnce(TQLM_Mobile& w) {
    w.link().connectClick(1);
    QVERIFY(w.link().isConnected(1));
    test::spin(1000);
    w.link().connectClick(1);
    QVERIFY(!w.link().isConnected(1));
}
}  // namespace

// The recorder collects every message box through the sink for the object's whole life; init
// clears it before each test, so every count of entries is per test.
class TstPanelHistory : public QObject {
    Q_OBJECT

    MessageRecorder recorder;
    ScopedMessageSink sink{&recorder};

private slots:
    void init() { recorder.clear(); }

    void everyRingRecordKeptOnceAcrossStarts() {
        test::DataFolder folder;
        test::Simulator sim({QStringLiteral("0")});
        folder.addModule(test::moduleAt(1, sim.port(0), QStringLiteral("Portão")));
        // Three full starts on the same folder: each start may copy the ring into the history
        // again, so the history must not gain duplicates of what an earlier run already copied.
        for (int run = 0; run < 3; ++run) {
            auto w = startPanel(folder);
            superviseOnce(*w);
            w->Image1Click();
            w->TimerFecharTimer();
        }
        // No message box in any of the three runs; on failure the recorded texts are printed.
        QVERIFY2(recorder.entries.empty(), qPrintable(recorder.texts().join(u'\n')));
        HistoryFile history(historyPath(folder.path()), HistoryFile::Mode::Read);
        const std::vector<HistoryRow> kept = historyRows(history, {});
        QList<QStringList> keptTexts;
        for (const HistoryRow& r : kept) {
            keptTexts << r.columns;
            QCOMPARE(r.local, QStringLiteral("Portão"));
        }
        // Connection, four inputs, disconnection: six a run, each once.
        QCOMPARE(kept.size(), std::size_t(18));
        // The last six history rows, the third run's, must equal the ring's records from the
        // thirteenth on, column for column.
        QCOMPARE(keptTexts.mid(12), ringTexts(folder).mid(12));
        // As a set, the 18 rows stay 18, so no record appears twice.
        QCOMPARE(QSet<QStringList>(keptTexts.begin(), keptTexts.end()).size(), 18);
        // Strictly rising seq keeps the history in the order the records were made.
        for (std::size_t i = 1; i < kept.size(); ++i) QVERIFY(kept[i].seq > kept[i - 1].seq);
        QCOMPARE(historyLocations(history), QStringList{QStringLiteral("Portão")});
    }

    void ringRecordsMissingFromTheHistoryAreCopiedAtTheNextStart() {
        test::DataFolder folder;
        test::Simulator sim({QStringLiteral("0")});
        folder.addModule(test::moduleAt(1, sim.port(0), QStringLiteral("Porta")));
        {
            auto w = startPanel(folder);
            superviseOnce(*w);
            w->Image1Click();
            w->TimerFecharTimer();
        }
        // The history lost its newest records (a power loss before its log reached the disk).
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(historyPath(folder.path()).toUtf8().constData(), &db), SQLITE_OK);
        // Of the six records the run made, only seq 1 and 2 survive; the next start must copy the
        // other four back from the ring.
        QCOMPARE(sqlite3_exec(db, "DELETE FROM eventos WHERE seq > 2", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        // A start alone, with no supervision, has to restore them, and the history must then equal
        // the ring exactly, in order.
        auto w = startPanel(folder);
        HistoryFile history(historyPath(folder.path()), HistoryFile::Mode::Read);
        QList<QStringList> keptTexts;
        for (const HistoryRow& r : historyRows(history, {})) keptTexts << r.columns;
        QCOMPARE(keptTexts, ringTexts(folder));
        QVERIFY(recorder.entries.empty());
    }

    void unusableHistoryGetsOneBoxAndNothingElse_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a text file") << "text";
        QTest::newRow("another program's database") << "foreign";
        QTest::newRow("damaged") << "damaged";
    }
    void unusableHistoryGetsOneBoxAndNothingElse() {
        QFETCH(QString, kind);
        test::DataFolder folder;
        test::Simulator sim({QStringLiteral("0")});
        folder.addModule(test::moduleAt(1, sim.port(0), QStringLiteral("Casa")));
        const QString path = historyPath(folder.path());
        // Removes whatever file already stands at the history's path, so each kind is built from
        // nothing.
        QFile::remove(path);
        if (kind == u"folder") {
            QVERIFY(QDir().mkpath(path + QStringLiteral("/dentro")));
        } else if (kind == u"text") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("não é um histórico");
        } else {
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
            // A valid SQLite database whose only table is unrelated to the history, which is the
            // whole "foreign" case.
            sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1)", nullptr, nullptr, nullptr);
            if (kind == u"damaged") {
                // The damaged file carries the history's application id, user version and tables,
                // plus 2000 rows so it spans several 4096-byte pages.
                sqlite3_exec(db, "PRAGMA application_id=1378022454; PRAGMA user_version=1", nullptr, nullptr, nullptr);
                sqlite3_exec(db,
                             "CREATE TABLE eventos(seq INTEGER PRIMARY KEY, utc_ms); CREATE INDEX eventos_utc ON "
                             "eventos(utc_ms); CREATE TABLE locais(local); CREATE TABLE ajustes(nome, valor);"
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                             "INSERT INTO eventos SELECT i, i FROM n",
                             nullptr, nullptr, nullptr);
            }
            sqlite3_close(db);
            if (kind == u"damaged") {
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadWrite));
                // Overwrites three pages starting at byte 8192 (8192 up to 20479) with 0x33 bytes,
                // corrupting the middle of the database.
                f.seek(2 * 4096);
                f.write(QByteArray(3 * 4096, '\x33'));
            }
        }
        const QByteArray before = kind == u"folder" ? QByteArray() : digest(path);

        auto w = startPanel(folder);
        QCOMPARE(recorder.entries.size(), std::size_t(1));
        const QString box = recorder.entries[0].text;
        QVERIFY2(box.contains(QDir::toNativeSeparators(path)), qPrintable(box));
        QVERIFY2(box.contains(QStringLiteral("continua supervisionando")), qPrintable(box));
        // With the file refused, the application holds no history object at all.
        QVERIFY(w->app().history() == nullptr);

        // Supervision and the ring go on as before.
        superviseOnce(*w);
        // One connection, four inputs and one disconnection still reach the ring.
        QCOMPARE(ringTexts(folder).size(), 6);
        w->Image1Click();
        w->TimerFecharTimer();
        // Supervising and closing add no second box.
        QCOMPARE(recorder.entries.size(), std::size_t(1));
        if (kind != u"folder") QCOMPARE(digest(path), before);
        // SQLite keeps a "-wal" file beside a database it writes in WAL mode; none must be left
        // beside the unusable file.
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    }
};

QTEST_MAIN(TstPanelHistory)
#include "tst_panelhistory.moc"
