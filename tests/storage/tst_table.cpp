// The table layer and the provisioned schema, on real database files.

#include "provisioning/provisioning.h"
#include "storage/modulerecords.h"
#include "storage/schema.h"
#include "storage/table.h"
#include "support/testsupport.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace r2t6;

namespace {
// While it lives, no file of this process may grow: every write fails as on a
// full or read-only drive, after the folder and the empty files are made.
class NoFileGrowth {
public:
    // Saves the current file-size limit and lowers only the soft limit to zero, so any write that
    // would make a file longer than 0 bytes fails. Making folders and empty files still works,
    // because neither grows a file.
    NoFileGrowth() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit none = saved_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignoring it makes
        // that write fail with an error instead, which the storage layer can report. The previous
        // handler is kept for the destructor.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    // Lifts the limit before the old signal handler comes back. In the other order, a write made
    // between the two steps could still pass the zero limit with the default handler in place, and
    // the process would end.
    ~NoFileGrowth() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // Not copyable: a copy's destructor would lift the limit while the original still counts on
    // it.
    NoFileGrowth(const NoFileGrowth&) = delete;
    NoFileGrowth& operator=(const NoFileGrowth&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

// Lists every name in the folder, hidden ones included, apart from "." and "..". The tests compare
// this list exactly, so a -wal, -shm or -journal file left behind shows up as an extra entry.
QStringList entries(const QString& dir) { return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

// The provisioning tool, built beside the simulator.
QString initTool() {
    // The tool lies in the same folder as the simulator named by R2T6_SIM. The test that runs the
    // tool first checks that this path is executable and prints the path if it is not.
    return QFileInfo(qEnvironmentVariable("R2T6_SIM")).absolutePath() + QStringLiteral("/painel-r2t6-init");
}

// The settings password and the row count of Bd_Valores in a database file
// read on its own; an empty password and -1 when it cannot be read.
std::pair<QString, int> settingsOf(const QString& file) {
    // The file is opened read-write without the create flag, so a missing file fails to open and
    // is not made.
    sqlite3* db = nullptr;
    // The result for an unreadable file: an empty password and -1 rows. It is kept unless both the
    // prepare and the step succeed.
    std::pair<QString, int> out{QString(), -1};
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        // One statement returns both values in a single row. The password comes from the row with
        // the lowest rowid, which is the settings row the provisioning tool writes first.
        const QByteArray sql =
            QStringLiteral("SELECT (SELECT %1 FROM %2 ORDER BY rowid LIMIT 1), (SELECT count(*) FROM %2)")
                .arg(col::Senha_software, kValoresTable)
                .toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            out = {QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))),
                   sqlite3_column_int(s, 1)};
        // Finalizing a null statement does nothing, so this is reached even when the prepare
        // failed.
        sqlite3_finalize(s);
    }
    // SQLite usually hands back a connection handle even when the open fails, so the handle is
    // closed on every path. Closing a null handle does nothing.
    sqlite3_close(db);
    return out;
}

}  // namespace

class TstTable : public QObject {
    Q_OBJECT

private slots:
    // Comparing the key count and then checking each expected column shows that the settings row
    // has exactly the schema's columns: no column is missing and none is extra.
    void provisioningCreatesExactlyTheSchema() {
        test::DataFolder folder(QStringLiteral("segredo"));
        const auto valores = folder.rows(kValoresTable);
        QCOMPARE(valores.size(), 1);
        QCOMPARE(QStringList(valores[0].keys()).size(), valoresColumns().size());
        for (const QString& c : valoresColumns()) QVERIFY2(valores[0].contains(c), qPrintable(c));
        QCOMPARE(valores[0][col::Senha_software].toString(), QStringLiteral("segredo"));
        QCOMPARE(valores[0][col::Ultimo_indice_registrado].toInt(), 0);
        QVERIFY(valores[0][col::Form_width].toInt() <= 1024);  // a fresh start is not maximised
        QCOMPARE(folder.rowCount(kEventosTable), 0);
        QVERIFY(eventosColumns().contains(col::Descricao));
        for (Lamp l : {Lamp::InputOn, Lamp::InputOff, Lamp::OutputOn, Lamp::OutputOff})
            QVERIFY(QFileInfo(lampPath(folder.path(), l)).size() > 0);
    }

    // addModule adds a row to the single settings row, which gives 2 rows. Provisioning without
    // force must throw and leave both rows. Forced provisioning starts over with 1 row.
    void provisioningRefusesAnExistingFileUnlessForced() {
        test::DataFolder folder;
        folder.addModule({});
        QVERIFY_THROWS_EXCEPTION(StorageError, provisionDataFolder(folder.path(), QStringLiteral("x"), false));
        QCOMPARE(folder.rowCount(kValoresTable), 2);
        // Changing the password must rewrite only that setting, which is why the row count is
        // checked again below.
        setAccessPassword(folder.db(), QStringLiteral("nova"));
        QCOMPARE(folder.setting(col::Senha_software).toString(), QStringLiteral("nova"));
        QCOMPARE(folder.rowCount(kValoresTable), 2);  // nothing else touched
        provisionDataFolder(folder.path(), QStringLiteral("x"), true);
        QCOMPARE(folder.rowCount(kValoresTable), 1);
    }

    // A drive that refuses writes half-way leaves no half-made data folder:
    // what provisioning made goes again, what was there before stays.
    void failedProvisioningLeavesNoHalfMadeFolder_data() {
        QTest::addColumn<bool>("folderExisted");
        QTest::newRow("new folder, its parent new too") << false;
        QTest::newRow("existing folder holding a file") << true;
    }
    // The path ends in a slash and lies under "drive". In the new-folder case neither folder
    // exists beforehand, so a failed provisioning must also remove the parent it made, leaving
    // base empty.
    void failedProvisioningLeavesNoHalfMadeFolder() {
        QFETCH(bool, folderExisted);
        QTemporaryDir base;
        const QString folder = base.path() + QStringLiteral("/drive/QLM_RediruZedozeda_T6/");
        if (folderExisted) {
            QVERIFY(QDir().mkpath(folder));
            QFile note(folder + QStringLiteral("nota.txt"));
            // Written before the file-size limit is set, so the 7 bytes reach the disk.
            QVERIFY(note.open(QIODevice::WriteOnly) && note.write("guardar") == 7);
        }
        {
            // The limit only lasts to the end of this block, so the retry below runs on a drive
            // that accepts writes.
            NoFileGrowth full;
            QVERIFY_THROWS_EXCEPTION(StorageError, provisionDataFolder(folder, kDefaultAccessPassword, false));
        }
        if (folderExisted)
            QCOMPARE(entries(folder), QStringList{QStringLiteral("nota.txt")});
        else
            QCOMPARE(entries(base.path()), QStringList{});
        // The same call on a sound drive then makes the whole folder.
        provisionDataFolder(folder, kDefaultAccessPassword, false);
        // Opening the database file shows that the retry left a file the storage layer accepts.
        QCOMPARE(Database(databasePath(folder)).path(), databasePath(folder));
    }

    // A plain file named "drive" sits where the parent folder would go, so creating the folder
    // cannot succeed.
    void uncreatableFolderIsReportedWithItsPath() {
        QTemporaryDir base;
        QFile blocker(base.path() + QStringLiteral("/drive"));  // a file where a folder would go
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString folder = blocker.fileName() + QStringLiteral("/QLM_RediruZedozeda_T6/");
        try {
            provisionDataFolder(folder, kDefaultAccessPassword, false);
            QFAIL("provisioned under a file");
        } catch (const StorageError& e) {
            QVERIFY2(e.text().startsWith(QStringLiteral("Não foi possível criar a pasta ")), qPrintable(e.text()));
            QVERIFY2(e.text().contains(QStringLiteral("QLM_RediruZedozeda_T6")), qPrintable(e.text()));
        }
        // The failed call created nothing beside the blocking file.
        QCOMPARE(entries(base.path()), QStringList{QStringLiteral("drive")});
    }

    // After every run of the provisioning tool, Bd copied alone (the backup the
    // operator is told to make) holds all the tool wrote.
    void toolLeavesBdCompleteByItself_data() {
        // Each list holds the arguments added after "--dir <folder>" for one run. An empty list
        // runs the tool with no extra arguments, which yields password 1234. Rows counts the
        // settings row plus one row per added module, so "--force" brings it back to 1.
        QTest::addColumn<QList<QStringList>>("runs");  // the tool's arguments, run in turn
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("rows");
        const QStringList module{QStringLiteral("--add-module"), QStringLiteral("Doca:3:127.0.0.1:5000:12345")};
        QTest::newRow("new folder") << QList<QStringList>{{}} << QStringLiteral("1234") << 1;
        QTest::newRow("new folder with a password")
            << QList<QStringList>{{QStringLiteral("--password"), QStringLiteral("abc")}} << QStringLiteral("abc") << 1;
        QTest::newRow("password changed")
            << QList<QStringList>{{}, {QStringLiteral("--set-password"), QStringLiteral("nova")}}
            << QStringLiteral("nova") << 1;
        QTest::newRow("module added") << QList<QStringList>{{}, module} << QStringLiteral("1234") << 2;
        QTest::newRow("module added to a new folder") << QList<QStringList>{module} << QStringLiteral("1234") << 2;
        QTest::newRow("replaced") << QList<QStringList>{{},
                                                        module,
                                                        {QStringLiteral("--force"), QStringLiteral("--password"),
                                                         QStringLiteral("x")}}
                                  << QStringLiteral("x") << 1;
    }
    void toolLeavesBdCompleteByItself() {
        QFETCH(QList<QStringList>, runs);
        QFETCH(QString, password);
        QFETCH(int, rows);
        QVERIFY2(QFileInfo(initTool()).isExecutable(), qPrintable(initTool()));
        QTemporaryDir dir, copy;
        const QString folder = dir.filePath(QStringLiteral("dados"));
        const QString alone = copy.filePath(QStringLiteral("Bd"));
        // Each run starts only after the previous one has finished, so the tool never has the file
        // open while it is copied.
        for (const QStringList& args : runs) {
            QProcess tool;
            tool.start(initTool(), QStringList{QStringLiteral("--dir"), folder} + args);
            QVERIFY(tool.waitForFinished(30000));
            QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
            // Copied while nothing has the file open, without what may lie beside it.
            QFile::remove(alone);
            // Only Bd is copied, without any -wal or -shm file next to it. Anything the tool left
            // only in the log is therefore missing from the copy. The copy made after the last run
            // is the one that is read.
            QVERIFY(QFile::copy(databasePath(folder + QLatin1Char('/')), alone));
        }
        QCOMPARE(settingsOf(alone), std::make_pair(password, rows));
    }

    // Opening a path that does not exist must throw an error that names the path, and must not
    // create the file.
    void missingFileIsAnErrorAndIsNotCreated() {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/Bd");
        try {
            Database db(path);
            QFAIL("opened a missing file");
        } catch (const StorageError& e) {
            QVERIFY(e.text().contains(path));
        }
        QVERIFY(!QFileInfo::exists(path));
    }

    // A file the panel refuses is left byte for byte as it was, with nothing
    // beside it, and the box says why in Portuguese.
    void refusedFileIsNotChanged_data() {
        // When sql is empty, bytes are written straight to Bd. The "0 bytes" row therefore writes
        // an empty file.
        QTest::addColumn<QByteArray>("sql");    // run by the sqlite engine on a new file; empty: no file by it
        QTest::addColumn<QByteArray>("bytes");  // else the file's bytes
        QTest::addColumn<QString>("said");
        QTest::newRow("0 bytes") << QByteArray() << QByteArray() << QStringLiteral("está vazio (0 bytes)");
        QTest::newRow("not a database") << QByteArray() << QByteArray(8192, 'x')
                                        << QStringLiteral("o arquivo não é um banco de dados (file is not a database)");
        QTest::newRow("another program's file") << QByteArray("CREATE TABLE notas (texto TEXT)") << QByteArray()
                                                << QStringLiteral("Tabela Bd_Valores não encontrada");
        QTest::newRow("one of the two tables") << QByteArray("CREATE TABLE Bd_Valores (Local TEXT)") << QByteArray()
                                               << QStringLiteral("Tabela BD_Eventos não encontrada");
    }
    void refusedFileIsNotChanged() {
        QFETCH(QByteArray, sql);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/Bd");
        if (sql.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        } else {
            sqlite3* raw = nullptr;
            // sqlite3_open creates the file, so after this statement Bd is a valid database
            // holding only what sql made.
            QCOMPARE(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
            QCOMPARE(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(raw);
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file's exact content before the panel touches it. It is compared byte for byte after
        // the refusal.
        const QByteArray before = f.readAll();
        f.close();
        QString text;
        // Both tables are opened, so a file that has Bd_Valores but not BD_Eventos gets as far as
        // the second check.
        try {
            Database db(path);
            Table valores(db, kValoresTable);
            Table eventos(db, kEventosTable);
            valores.open();
            eventos.open();
        } catch (const StorageError& e) {
            text = e.text();
        }
        QVERIFY2(text.contains(said), qPrintable(text));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // The refused file leaves no -wal, -shm or -journal file behind.
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Bd")});
    }

    // The journal mode is read through a separate connection after the Table has been closed.
    // Write-ahead log mode is stored in the file itself, so a fresh connection reports "wal" only
    // if the panel set it in the file.
    void panelFileIsKeptInWriteAheadLogMode() {
        test::DataFolder folder;
        {
            Database db(folder.db());
            Table t(db, kValoresTable);
            t.open();
        }
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(folder.db().toUtf8().constData(), &raw), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        QCOMPARE(sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &s, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(s), SQLITE_ROW);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))), QByteArray("wal"));
        sqlite3_finalize(s);
        sqlite3_close(raw);
    }

    // Opening a table that does not exist throws. Reading a column that does not exist throws as
    // well, even when the cursor is on a valid row.
    void missingTableOrColumnIsAnError() {
        test::DataFolder folder;
        Database db(folder.db());
        Table none(db, QStringLiteral("Nada"));
        QVERIFY_THROWS_EXCEPTION(StorageError, none.open());
        Table t(db, kValoresTable);
        t.open();
        t.first();
        QVERIFY_THROWS_EXCEPTION(StorageError, t.asText(QStringLiteral("NaoExiste")));
    }

    // Row 0 is the settings row, which has an empty Local. It is followed by A, B, C and D, which
    // makes 5 rows.
    void cursorWalksInCreationOrderAndDeleteMovesToTheFollowingRow() {
        test::DataFolder folder;
        for (const char* name : {"A", "B", "C", "D"}) {
            test::ModuleRecord m;
            m.local = QString::fromLatin1(name);
            folder.addModule(m);
        }
        Database db(folder.db());
        Table t(db, kValoresTable);
        t.open();
        QCOMPARE(t.recordCount(), 5);
        t.first();
        t.next();
        t.next();  // on "B"
        QCOMPARE(t.asText(col::Local), QStringLiteral("B"));
        t.deleteCurrent();
        QCOMPARE(t.asText(col::Local), QStringLiteral("C"));
        QCOMPARE(t.recordCount(), 4);
        // A new row always comes last, even after the last one was deleted.
        t.moveTo(3);
        t.deleteCurrent();
        QVERIFY(t.eof());
        t.append();
        t.setText(col::Local, QStringLiteral("E"));
        t.post();
        // The appended row takes position 3, the last place, rather than filling a gap.
        QCOMPARE(t.recNo(), 3);
        QStringList order;
        for (t.first(); !t.eof(); t.next()) order << t.asText(col::Local);
        QCOMPARE(order, (QStringList{QString(), QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("E")}));
    }

    // The block closes the connection, so the rows read afterwards through the folder come from
    // the file itself.
    void editPostIsDurableAndEditingAnEmptyTableInserts() {
        test::DataFolder folder;
        {
            Database db(folder.db());
            Table t(db, kEventosTable);
            t.open();
            // When the table has no rows, edit() starts an insert, and the post below creates row
            // 1.
            t.edit();  // no rows: becomes an insert
            t.setInt(col::Indice, 1);
            t.post();
            QCOMPARE(t.recordCount(), 1);
            t.first();
            t.edit();
            t.setText(col::Descricao, QStringLiteral("Sala: E1-ON"));
            t.post();
        }
        const auto rows = folder.rows(kEventosTable);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][col::Indice].toInt(), 1);
        QCOMPARE(rows[0][col::Descricao].toString(), QStringLiteral("Sala: E1-ON"));
    }

    // asInt accepts integers and integer text, including a leading zero or a minus sign. It throws
    // on anything else. 99999999999 is larger than 2147483647, the largest int, so it is rejected
    // too. asText returns the stored text unchanged, and an empty QString for NULL.
    void conversions_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("intOk");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<QString>("asText");
        QTest::newRow("two-digit text") << QVariant(QStringLiteral("07")) << true << 7 << QStringLiteral("07");
        QTest::newRow("one-digit text") << QVariant(QStringLiteral("7")) << true << 7 << QStringLiteral("7");
        QTest::newRow("integer") << QVariant(qint64(40)) << true << 40 << QStringLiteral("40");
        QTest::newRow("negative text") << QVariant(QStringLiteral("-1")) << true << -1 << QStringLiteral("-1");
        QTest::newRow("not a number") << QVariant(QStringLiteral("sete")) << false << 0 << QStringLiteral("sete");
        QTest::newRow("null") << QVariant() << false << 0 << QString();
        QTest::newRow("too big") << QVariant(QStringLiteral("99999999999")) << false << 0
                                 << QStringLiteral("99999999999");
    }
    void conversions() {
        QFETCH(QVariant, stored);
        QFETCH(bool, intOk);
        QFETCH(int, asInt);
        QFETCH(QString, asText);
        test::DataFolder folder;
        // Written by another tool, straight into the file.
        folder.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ('x', ?1)")
                        .arg(kValoresTable, col::Local, col::Posicao_tela),
                    {stored});
        Database db(folder.db());
        Table t(db, kValoresTable);
        t.open();
        t.moveTo(1);
        QCOMPARE(t.asText(col::Posicao_tela), asText);
        if (intOk)
            QCOMPARE(t.asInt(col::Posicao_tela), asInt);
        else
            QVERIFY_THROWS_EXCEPTION(StorageError, t.asInt(col::Posicao_tela));
    }

    // Integers 1 and 0, the text "1" and the text "True" are read as booleans. NULL is read as
    // false.
    void booleansWrittenByAnotherTool_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("value");
        QTest::newRow("1") << QVariant(qint64(1)) << true;
        QTest::newRow("0") << QVariant(qint64(0)) << false;
        QTest::newRow("text 1") << QVariant(QStringLiteral("1")) << true;
        QTest::newRow("text true") << QVariant(QStringLiteral("True")) << true;
        QTest::newRow("null") << QVariant() << false;
    }
    void booleansWrittenByAnotherTool() {
        QFETCH(QVariant, stored);
        QFETCH(bool, value);
        test::DataFolder folder;
        folder.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ('x', ?1)")
                        .arg(kValoresTable, col::Local, col::inputNaNf(1)),
                    {stored});
        Database db(folder.db());
        Table t(db, kValoresTable);
        t.open();
        t.moveTo(1);
        QCOMPARE(t.asBool(col::inputNaNf(1)), value);
    }

    void hostileTextIsStoredVerbatim() {
        test::DataFolder folder;
        // The text holds quotes, a statement terminator, a comment marker, a tab, non-Latin
        // letters and a control character.
        const QString nasty = QStringLiteral("x'); DROP TABLE Bd_Valores; -- \"ç\t東京\x01");
        {
            Database db(folder.db());
            Table t(db, kValoresTable);
            t.open();
            t.append();
            t.setText(col::Local, nasty);
            t.post();
            // Reloads the rows so that the value compared is the one read back from the file.
            t.refresh();
            t.moveTo(1);
            QCOMPARE(t.asText(col::Local), nasty);
        }
        // Two rows show that the text was stored as data and not run as SQL: the table still
        // exists and holds exactly one added row.
        QCOMPARE(folder.rowCount(kValoresTable), 2);
    }

    void twoConnectionsShareTheFile() {
        test::DataFolder folder;
        Database a(folder.db());
        Database b(folder.db());
        Table valores(a, kValoresTable);
        Table eventos(b, kEventosTable);
        valores.open();
        eventos.open();
        valores.first();
        // Connection a keeps its read open while connection b inserts an event. Connection a then
        // writes the settings, and the change is seen from a third reader.
        QCOMPARE(valores.asText(col::Senha_software), QStringLiteral("1234"));  // a read stays open...
        eventos.append();  // ...and the other connection can still write
        eventos.setInt(col::Indice, 1);
        eventos.post();
        valores.edit();
        valores.setInt(col::Qtde_modulos, 3);
        valores.post();
        QCOMPARE(folder.setting(col::Qtde_modulos).toInt(), 3);
    }
};

// No widgets are created here, so the test application runs without a GUI.
QTEST_GUILESS_MAIN(TstTable)
#include "tst_table.moc"
