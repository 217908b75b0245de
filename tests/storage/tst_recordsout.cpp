// The records taken out of a real database file and put back: the ring read in
// event order and written as CSV, the online copy, the restore over a data
// folder, and the check of damaged files.

#include "core/instancelock.h"
#include "history/historycopy.h"
#include "provisioning/restore.h"
#include "storage/backup.h"
#include "storage/eventexport.h"
#include "storage/modulerecords.h"
#include "storage/reader.h"
#include "storage/soundness.h"
#include "storage/table.h"
#include "support/noeventview.h"
#include "support/testsupport.h"

#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QtTest>
#include <filesystem>
#include <memory>

using namespace r2t6;

// A copy never waits longer for a lock than the panel does for a record.
static_assert(kReaderBusyWaitMs <= EventLog::kBusyWaitMs);

namespace {

// The recorder of the panel on its own connection, started as the panel starts
// (the next number from the settings row); event k is described "ev<k>".
struct Recorder {
    explicit Recorder(const QString& db) : conn(db), eventos(conn, kEventosTable), log(eventos, st, view) {
        eventos.open();
        log.dateText = [] { return QStringLiteral("13/12/2026"); };
        log.timeText = [] { return QStringLiteral("10:00:00"); };
        log.prepareTable();
        Table valores(conn, kValoresTable);
        valores.open();
        valores.first();
        st.Num_evento = valores.asInt(col::Ultimo_indice_registrado);
        log.placeWritePosition();
        st.Local_Selecionado[1] = QStringLiteral("Recepção");
        st.Qual_Local = 1;
    }
    void record(int k) {
        st.Qual_IP = QStringLiteral("ev%1").arg(k);
        log.Registrar_LogConexao();
    }
    Database conn;
    Table eventos;
    PainelState st;
    test::NoEventView view;
    EventLog log;
};

// The event numbers k of the exported rows, in their order.
QList<int> sequence(const std::vector<QStringList>& rows) {
    QList<int> out;
    for (const QStringList& r : rows) out << r.value(5).mid(2).toInt();
    return out;
}

QString fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Runs statements on a file with a plain connection (fixtures only).
void sql(const QString& path, const char* statements) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    char* err = nullptr;
    if (sqlite3_exec(db, statements, nullptr, nullptr, &err) != SQLITE_OK) qWarning("fixture: %s", err);
    sqlite3_free(err);
    sqlite3_close(db);
}

int eventCount(const QString& path) {
    Reader r(path);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(r.handle(), "SELECT count(*) FROM BD_Eventos", -1, &s, nullptr);
    const int n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    sqlite3_finalize(s);
    return n;
}

// Every file of a folder with its bytes (folders and the lock file aside).
QMap<QString, QByteArray> files(const QString& folder) {
    QMap<QString, QByteArray> out;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (f.fileName() == QLatin1String("painel.lock")) continue;
        QFile file(f.filePath());
        out[f.fileName()] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
    }
    return out;
}

// Leaves one record in the folder's log only, as a killed panel does.
void recordInTheLog(const QString& db) {
    sqlite3* conn = nullptr;
    sqlite3_open(db.toUtf8().constData(), &conn);
    sqlite3_db_config(conn, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_exec(conn, "PRAGMA journal_mode=WAL; INSERT INTO BD_Eventos (Indice, Tipo_evento) VALUES (0, 'velho');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(conn);
}
}  // namespace

class TstRecordsOut : public QObject {
    Q_OBJECT

private slots:
    // The real recorder writes n1 events, the panel restarts, it writes n2 more:
    // the export lists them oldest first, up to the newest, without the empty
    // start-up record, however the ring stands (filling, just full, wrapped,
    // wrapped twice).
    void exportFollowsTheRecorder_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("a few") << 5 << 0;
        QTest::newRow("one short of full") << 199 << 0;
        QTest::newRow("just full") << 200 << 0;
        QTest::newRow("first overwrite") << 201 << 0;
        QTest::newRow("wrapped") << 260 << 0;
        QTest::newRow("wrapped twice") << 500 << 0;
        QTest::newRow("restart while filling") << 120 << 100;
        QTest::newRow("restart just full") << 200 << 7;
        QTest::newRow("restart wrapped") << 300 << 150;
    }
    void exportFollowsTheRecorder() {
        QFETCH(int, first);
        QFETCH(int, second);
        test::DataFolder folder;
        int k = 0;
        {
            Recorder rec(folder.db());
            for (; k < first; ++k) rec.record(k);
        }
        if (second > 0) {
            Recorder rec(folder.db());
            for (; k < first + second; ++k) rec.record(k);
        }
        const std::vector<QStringList> rows = readEvents(folder.db());
        const QList<int> seq = sequence(rows);
        QVERIFY(!seq.isEmpty());
        QCOMPARE(seq.last(), k - 1);
        for (qsizetype i = 1; i < seq.size(); ++i)
            QVERIFY2(seq[i - 1] < seq[i],
                     qPrintable(QStringLiteral("row %1: %2 after %3").arg(i).arg(seq[i]).arg(seq[i - 1])));
        // Every event the ring still holds: all of them, or the ring's worth
        // (the first overwrite takes the 200th record's place, as the panel has always done).
        QVERIFY2(seq.size() == k || seq.size() >= kGridRows - 2, qPrintable(QString::number(seq.size())));
        for (const QStringList& r : rows) QCOMPARE(r.size(), 8);
    }

    // The ring's order, by the shapes the recorder leaves.
    void ringOrder_data() {
        QTest::addColumn<QList<int>>("indices");  // per place; -1: an empty record
        QTest::addColumn<int>("next");
        QTest::addColumn<QList<int>>("places");
        QTest::newRow("start-up record only") << QList<int>{-1} << 0 << QList<int>{};
        QTest::newRow("filling") << QList<int>{-1, 0, 1, 2} << 3 << QList<int>{1, 2, 3};
        QTest::newRow("number out of range") << QList<int>{-1, 0, 1} << 900 << QList<int>{1, 2};
    }
    void ringOrder() {
        QFETCH(QList<int>, indices);
        QFETCH(int, next);
        QFETCH(QList<int>, places);
        std::vector<RingSlot> ring;
        for (int i : indices) ring.push_back({i, i < 0});
        const std::vector<int> got = r2t6::ringOrder(ring, next);
        QCOMPARE(QList<int>(got.begin(), got.end()), places);
    }

    void csvBytes() {
        const std::vector<QStringList> rows = {
            {QStringLiteral("7"), QStringLiteral("Conexão"), QStringLiteral("Conectado a Sala; 2"),
             QStringLiteral("13/12/2026"), QStringLiteral("10:00:00"), QStringLiteral("10.0.0.5"),
             QStringLiteral("- - - - -"), QString()},
            {QStringLiteral("8"), QStringLiteral("Entrada"), QStringLiteral("Portão \"norte\"\r\nE1-ON"),
             QStringLiteral("13/12/2026"), QStringLiteral("10:00:01"), QStringLiteral("10.0.0.5"),
             QStringLiteral("12345"), QString()},
        };
        const QByteArray want =
            QByteArray("\xEF\xBB\xBF") + "N;Evento;Estado;Data;Hora;IP;ID;Obs\r\n" +
            "7;Conex\xC3\xA3o;\"Conectado a Sala; 2\";13/12/2026;10:00:00;10.0.0.5;- - - - -;\r\n" +
            "8;Entrada;\"Port\xC3\xA3o \"\"norte\"\"\r\nE1-ON\";13/12/2026;10:00:01;10.0.0.5;12345;\r\n";
        QCOMPARE(eventsCsv(rows), want);
        // What a spreadsheet would run as a formula is shown as text instead.
        const QStringList cells[] = {
            {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
            {"+55 11 5555", "'+55 11 5555"},
            {"-1+1", "'-1+1"},
            {"@SUM(A1)", "'@SUM(A1)"},
            {"\tfim", "'\tfim"},
            {"\r=1", "\"'\r=1\""},
            {"- - - - -", "- - - - -"},
            {"a=1", "a=1"},
            {"", ""},
        };
        for (const QStringList& c : cells) {
            const QByteArray line = eventsCsvLines({{c[0]}});
            QCOMPARE(line, c[1].toUtf8() + "\r\n");
        }
    }

    // A date typed or stored as ISO or day first reads the same in every
    // locale; the locale's own short format is taken where it is neither.
    void dates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDate>("date");  // invalid: refused
        const QDate day(2026, 12, 13);
        for (const char* locale : {"C", "pt_BR", "en_US", "de_DE"}) {
            const QString l = QString::fromLatin1(locale);
            QTest::addRow("ISO, %s", locale) << QStringLiteral("2026-12-13") << l << day;
            QTest::addRow("day first, %s", locale) << QStringLiteral("13/12/2026") << l << day;
            // Where the United States reads January 12, the day comes first all the same.
            QTest::addRow("day first, ambiguous, %s", locale)
                << QStringLiteral("01/12/2026") << l << QDate(2026, 12, 1);
            QTest::addRow("single digits, %s", locale) << QStringLiteral(" 1/2/2027 ") << l << QDate(2027, 2, 1);
            QTest::addRow("no such day, %s", locale) << QStringLiteral("31/02/2026") << l << QDate();
            QTest::addRow("no such ISO day, %s", locale) << QStringLiteral("2026-02-30") << l << QDate();
            QTest::addRow("a word, %s", locale) << QStringLiteral("ontem") << l << QDate();
        }
        QTest::newRow("en_US's own") << QStringLiteral("12/13/26") << QStringLiteral("en_US") << day;
        QTest::newRow("de_DE's own") << QStringLiteral("13.12.26") << QStringLiteral("de_DE") << day;
        QTest::newRow("C's own") << QStringLiteral("13 Dec 2026") << QStringLiteral("C") << day;
        QTest::newRow("en_US's own elsewhere") << QStringLiteral("12/13/26") << QStringLiteral("pt_BR") << QDate();
    }
    void dates() {
        QFETCH(QString, text);
        QFETCH(QString, locale);
        QFETCH(QDate, date);
        const std::optional<QDate> got = parseWorkstationDate(text, QLocale(locale));
        QCOMPARE(got.value_or(QDate()), date);
    }

    void dateRange_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("none") << QString() << QString() << QStringList{"a", "b", "c", "x"};
        QTest::newRow("from") << QStringLiteral("02/01/2027") << QString() << QStringList{"b", "c"};
        QTest::newRow("to, ISO") << QString() << QStringLiteral("2027-01-02") << QStringList{"a", "b"};
        QTest::newRow("one day") << QStringLiteral("02/01/2027") << QStringLiteral("02/01/2027") << QStringList{"b"};
    }
    void dateRange() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, kept);
        auto row = [](const char* tag, const char* date) {
            return QStringList{
                QStringLiteral("0"), QString::fromLatin1(tag), {}, QString::fromLatin1(date), {}, {}, {}, {}};
        };
        const std::vector<QStringList> rows = {row("a", "31/12/2026"), row("b", "02/01/2027"), row("c", "15/02/2027"),
                                               row("x", "ontem")};
        // The ring written by a Brazilian workstation, read by a tool in any locale.
        for (const QLocale& locale : {QLocale(QLocale::Portuguese, QLocale::Brazil), QLocale::c(),
                                      QLocale(QLocale::English, QLocale::UnitedStates)}) {
            auto parsed = [&](const QString& t) {
                return t.isEmpty() ? std::nullopt : parseWorkstationDate(t, locale);
            };
            int undated = -1;
            const auto got = eventsBetween(rows, parsed(from), parsed(to), &undated, locale);
            QStringList tags;
            for (const QStringList& r : got) tags << r[1];
            QCOMPARE(tags, kept);
            QCOMPARE(undated, from.isEmpty() && to.isEmpty() ? 0 : 1);
        }
    }

    void historyCompanionNames() {
        const QStringList cases[] = {
            {"/x/copia.db", "/x/copia-historico.db"},
            {"/x/Bd", "/x/Bd-historico"},
            {"/c/Bd-2026-12-14.db", "/c/Bd-2026-12-14-historico.db"},
            {"/x.d/copia", "/x.d/copia-historico"},
            {"/x/.copia", "/x/.copia-historico"},
            {"C:\\Copias\\Bd.sqlite", "C:\\Copias\\Bd-historico.sqlite"},
            {"copia.tar.gz", "copia.tar-historico.gz"},
        };
        for (const QStringList& c : cases) QCOMPARE(historyCompanion(c[0]), c[1]);
    }

    // The copy holds what was committed, in one file, while another program
    // holds the write lock for a moment and keeps records in the log.
    void backupWhileWritten() {
        test::DataFolder folder;
        {
            Recorder rec(folder.db());
            for (int k = 0; k < 250; ++k) rec.record(k);
        }
        test::OtherConnection reader(folder.db(), "BEGIN; SELECT count(*) FROM BD_Eventos;");
        QTemporaryDir out;
        const QString copy = out.filePath(QStringLiteral("copia.db"));
        const CopyReport r = backupDatabase(folder.db(), copy, false);
        QVERIFY(r.steps >= 1);
        QVERIFY(!QFileInfo::exists(copy + QStringLiteral("-wal")));
        QVERIFY(databaseProblems(copy).isEmpty());
        QCOMPARE(sequence(readEvents(copy)), sequence(readEvents(folder.db())));
    }

    void backupNeverOverwritesUntold() {
        test::DataFolder folder;
        QTemporaryDir out;
        const QString copy = out.filePath(QStringLiteral("copia.db"));
        QFile f(copy);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
        f.close();
        QVERIFY_THROWS_EXCEPTION(StorageError, backupDatabase(folder.db(), copy, false));
        QCOMPARE(fileText(copy), QStringLiteral("keep me"));
        backupDatabase(folder.db(), copy, true);
        QVERIFY(databaseProblems(copy).isEmpty());
        // A source that is no database leaves no file behind.
        const QString second = out.filePath(QStringLiteral("segunda.db"));
        QVERIFY_THROWS_EXCEPTION(StorageError, backupDatabase(copy + QStringLiteral("x"), second, false));
        QVERIFY_THROWS_EXCEPTION(StorageError, backupDatabase(out.filePath(QStringLiteral("nada")), second, false));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("copia.db")});
    }

    // Another run's part of a copy to the same target (a daily timer and a
    // manual run at once) is neither taken for this copy nor removed.
    void backupLeavesAnotherRunsPartAlone() {
        test::DataFolder folder;
        QTemporaryDir out;
        const QString copy = out.filePath(QStringLiteral("copia.db"));
        const QString other = copy + QStringLiteral(".parcial");
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("metade de outra copia");
        f.close();
        backupDatabase(folder.db(), copy, false);
        backupDatabase(folder.db(), copy, true);
        QVERIFY(databaseProblems(copy).isEmpty());
        QCOMPARE(fileText(other), QStringLiteral("metade de outra copia"));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("copia.db"), QStringLiteral("copia.db.parcial")}));
    }

    // A restore that cannot go through leaves the live files as they were,
    // the record still in Bd's log included, and nothing of its own behind:
    // Bd's index that cannot be removed, another program reading Bd, a folder
    // whose lock cannot be taken (a panel there would go unseen).
    void restoreStopsBeforeBdChanges_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("said");
        QTest::newRow("index stays") << QStringLiteral("index") << QStringLiteral("nada foi alterado");
        QTest::newRow("another reader") << QStringLiteral("reader") << QStringLiteral("Outro programa está com");
        QTest::newRow("no lock") << QStringLiteral("lock") << QString();
    }
    void restoreStopsBeforeBdChanges() {
        QFETCH(QString, obstacle);
        QFETCH(QString, said);
        test::DataFolder folder;
        test::DataFolder source;
        QTemporaryDir out;
        const QString good = out.filePath(QStringLiteral("boa.db"));
        backupDatabase(source.db(), good, false);
        recordInTheLog(folder.db());
        QVERIFY(QFileInfo(folder.db() + QStringLiteral("-wal")).size() > 0);
        std::unique_ptr<test::OtherConnection> reader;
        if (obstacle == u"index") {
            const QString index = folder.db() + QStringLiteral("-shm");
            QFile::remove(index);
            QVERIFY(QDir().mkpath(index + QStringLiteral("/dentro")));
        } else if (obstacle == u"reader") {
            reader = std::make_unique<test::OtherConnection>(folder.db(), "BEGIN; SELECT count(*) FROM BD_Eventos;");
            QVERIFY(reader->ok());
        } else {
            const QString lock = folder.path() + QStringLiteral("painel.lock");
            QFile::remove(lock);
            QVERIFY(QDir().mkdir(lock));
        }
        const QMap<QString, QByteArray> before = files(folder.path());

        if (said.isEmpty()) {
            QCOMPARE(restoreDatabase(folder.path(), good).outcome, RestoreResult::Outcome::Unlockable);
        } else {
            try {
                restoreDatabase(folder.path(), good);
                QFAIL("restored");
            } catch (const StorageError& e) {
                QVERIFY2(e.text().contains(said), qPrintable(e.text()));
            }
        }
        QVERIFY(files(folder.path()) == before);
        reader.reset();
        if (obstacle == u"index") QVERIFY(QDir(folder.db() + QStringLiteral("-shm")).removeRecursively());
        QCOMPARE(eventCount(folder.db()), 1);
    }

    // Restore: refused under a running panel's lock and for a damaged copy,
    // both leaving Bd alone; otherwise the old file, its log included, is kept.
    void restore() {
        test::DataFolder folder;
        test::DataFolder source;
        {
            Recorder rec(source.db());
            for (int k = 0; k < 30; ++k) rec.record(k);
        }
        QTemporaryDir out;
        const QString good = out.filePath(QStringLiteral("boa.db"));
        backupDatabase(source.db(), good, false);
        const QString bad = out.filePath(QStringLiteral("ruim.db"));
        QVERIFY(QFile::copy(good, bad));
        sql(bad, "DROP TABLE BD_Eventos;");

        // The folder's own newest records sit in its log, as after a killed panel.
        sqlite3* db = nullptr;
        sqlite3_open(folder.db().toUtf8().constData(), &db);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; INSERT INTO BD_Eventos (Indice, Tipo_evento) VALUES (0, 'velho');",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QVERIFY(QFileInfo(folder.db() + QStringLiteral("-wal")).size() > 0);
        const QByteArray before = [&] {
            QFile f(folder.db());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        {
            InstanceLock panel;
            QVERIFY(panel.acquire(std::filesystem::path(folder.path().toStdU16String())));
            QCOMPARE(restoreDatabase(folder.path(), good).outcome, RestoreResult::Outcome::PanelRunning);
        }
        const RestoreResult refused = restoreDatabase(folder.path(), bad);
        QCOMPARE(refused.outcome, RestoreResult::Outcome::CopyUnsound);
        QVERIFY(refused.problems.contains(QStringLiteral("Falta a tabela BD_Eventos.")));
        QFile same(folder.db());
        QVERIFY(same.open(QIODevice::ReadOnly));
        QCOMPARE(same.readAll(), before);

        const RestoreResult done = restoreDatabase(folder.path(), good, QDate(2026, 12, 13));
        QCOMPARE(done.outcome, RestoreResult::Outcome::Restored);
        QCOMPARE(done.keptAs, folder.db() + QStringLiteral(".anterior-2026-12-13"));
        QVERIFY(!QFileInfo::exists(folder.db() + QStringLiteral("-wal")));
        QCOMPARE(eventCount(folder.db()), 31);
        QVERIFY(databaseProblems(folder.db()).isEmpty());
        // The kept file is whole on its own: the record that was only in the log is in it.
        QVERIFY(!QFileInfo::exists(done.keptAs + QStringLiteral("-wal")));
        QCOMPARE(eventCount(done.keptAs), 1);
        // A second restore the same day keeps the first kept file.
        QCOMPARE(restoreDatabase(folder.path(), good, QDate(2026, 12, 13)).keptAs,
                 folder.db() + QStringLiteral(".anterior-2026-12-13-2"));
        QCOMPARE(eventCount(done.keptAs), 1);
    }

    // A damaged file is reported, by what is wrong with it.
    void check_data() {
        QTest::addColumn<QByteArray>("damage");  // SQL run on a sound file; "text:" replaces the file
        QTest::addColumn<QString>("finding");
        QTest::newRow("sound") << QByteArray() << QString();
        QTest::newRow("not a database") << QByteArray("text:Painel R2T6") << QStringLiteral("não é um banco de dados");
        QTest::newRow("truncated") << QByteArray("truncate") << QStringLiteral("Falha na verificação de integridade");
        QTest::newRow("no event table") << QByteArray("DROP TABLE BD_Eventos;")
                                        << QStringLiteral("Falta a tabela BD_Eventos.");
        QTest::newRow("column missing") << QByteArray("ALTER TABLE Bd_Valores DROP COLUMN BT3t;")
                                        << QStringLiteral("Falta a coluna BT3t na tabela Bd_Valores.");
        QTest::newRow("no settings row") << QByteArray("DELETE FROM Bd_Valores;")
                                         << QStringLiteral("Bd_Valores não tem a linha de configurações.");
        QTest::newRow("two settings rows") << QByteArray("INSERT INTO Bd_Valores (Qtde_modulos) VALUES (7);")
                                           << QStringLiteral("mais de uma linha de configurações");
        QTest::newRow("position out of range")
            << QByteArray("UPDATE Bd_Valores SET Posicao_tela = '16' WHERE Local = 'Sala';")
            << QStringLiteral("Módulo \"Sala\": A posição deve ser um número de 1 a 15.");
        QTest::newRow("port") << QByteArray("UPDATE Bd_Valores SET Porta = '70000' WHERE Local = 'Sala';")
                              << QStringLiteral("Módulo \"Sala\": ");
        QTest::newRow("serial") << QByteArray("UPDATE Bd_Valores SET Ns = '12' WHERE Local = 'Casa';")
                                << QStringLiteral("Módulo \"Casa\": ");
        QTest::newRow("position taken twice")
            << QByteArray("UPDATE Bd_Valores SET Posicao_tela = '1' WHERE Local = 'Sala';")
            << QStringLiteral("A posição 01 tem dois módulos: \"Casa\" e \"Sala\".");
        QTest::newRow("ring too long") << QByteArray(
                                              "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                                              "WHERE i < 201) INSERT INTO BD_Eventos (Indice) SELECT i % 201 "
                                              "FROM n;")
                                       << QStringLiteral("registros; o máximo é 201.");
        QTest::newRow("event number") << QByteArray("UPDATE BD_Eventos SET Indice = 250;")
                                      << QStringLiteral("fora de 0 a 200 (o primeiro, registro 1: 250)");
        QTest::newRow("next number") << QByteArray(
                                            "UPDATE Bd_Valores SET Ultimo_indice_registrado = 201 WHERE rowid = "
                                            "(SELECT min(rowid) FROM Bd_Valores);")
                                     << QStringLiteral("(Ultimo_indice_registrado = 201) está fora de 0 a 200");
    }
    void check() {
        QFETCH(QByteArray, damage);
        QFETCH(QString, finding);
        test::DataFolder folder;
        folder.addModule(test::moduleAt(1, 5000, QStringLiteral("Casa")));
        folder.addModule(test::moduleAt(2, 5001, QStringLiteral("Sala")));
        {
            Recorder rec(folder.db());
            rec.record(0);
        }
        if (damage.startsWith("text:")) {
            QFile f(folder.db());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(damage.mid(5));
        } else if (damage == "truncate") {
            {
                Database conn(folder.db());
                conn.checkpoint();
            }
            QFile f(folder.db());
            QVERIFY(f.resize(f.size() / 2));
        } else if (!damage.isEmpty()) {
            sql(folder.db(), damage.constData());
        }
        const QStringList problems = databaseProblems(folder.db());
        if (finding.isEmpty()) {
            QCOMPARE(problems, QStringList());
            return;
        }
        QVERIFY2(problems.join(u'\n').contains(finding), qPrintable(problems.join(u'\n')));
    }
};

QTEST_MAIN(TstRecordsOut)
#include "tst_recordsout.moc"
