// The record commands of the provisioning tool, run as the operator runs them:
// what they write, what they say and their exit status.

#include "history/historycopy.h"
#include "history/historywriter.h"
#include "storage/modulerecords.h"
#include "storage/soundness.h"
#include "support/testsupport.h"

#include <sqlite3.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace r2t6;

namespace {

// Builds the tool's path from the folder holding the binary named by R2T6_SIM, so the provisioning
// tool must sit beside that binary; initTestCase refuses to run any test when it does not.
QString initTool() {
    return QFileInfo(qEnvironmentVariable("R2T6_SIM")).absolutePath() + QStringLiteral("/painel-r2t6-init");
}

// What one run of the tool left behind. exitCode stays -1 when the tool did not finish within
// runTool's wait or did not exit normally. Standard output stays as bytes so a leading byte-order
// mark survives; standard error is decoded for message checks.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// The environment comes by value, so the caller's copy is not changed by the inserts below. The
// default locale is pt_BR, which is the locale the Portuguese messages in the tables are expected
// under.
Run runTool(const QStringList& args, QProcessEnvironment env = QProcessEnvironment::systemEnvironment(),
            const QString& locale = QStringLiteral("pt_BR.UTF-8")) {
    // One private runtime folder for the whole test process: every run of runTool shares it, and
    // it goes away when the process ends, never the user's own runtime folder.
    static QTemporaryDir runtime;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // LC_ALL overrides every other locale variable and LANG is set as well, so the tool's reading
    // of dates and its messages cannot come from the caller's environment.
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.insert(QStringLiteral("LANG"), locale);
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(initTool(), args);
    Run run;
    // After a 30 s timeout or a crash the run comes back with exitCode -1 and empty output, so the
    // caller's comparison of the exit status fails rather than reading partial text.
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit) return run;
    run.exitCode = tool.exitCode();
    run.out = tool.readAllStandardOutput();
    run.err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

// The offset in seconds that historyEvent uses unless told otherwise: -3 h is -10800 s.
constexpr int kBrazil = -3 * 3600;

// An event of the history at a wall-clock time with its offset; its IP column
// names it, its Data and Hora are what the workstation showed.
EventRecord historyEvent(const QString& name, const QDateTime& wall, int offsetSeconds = kBrazil) {
    // The columns follow the export header N;Evento;Estado;Data;Hora;IP;ID;Obs: Data at index 3,
    // Hora at 4, the name at 5 (the IP column that exportedNames reads back) and an empty Obs at
    // 7, which some tests fill to make events larger.
    EventRecord r;
    r.columns = QStringList{QStringLiteral("0"),
                            QStringLiteral("Entrada"),
                            QStringLiteral("Sala: E1-ON"),
                            wall.toString(QStringLiteral("dd/MM/yyyy")),
                            wall.toString(QStringLiteral("HH:mm:ss")),
                            name,
                            QStringLiteral("12345"),
                            QString()};
    r.local = QStringLiteral("Sala");
    r.offsetSeconds = offsetSeconds;
    // Only the date and time fields of wall are used, read as if they were UTC, then the offset is
    // taken away. Example: 09:00 on the clock at -10800 s gives 09:00 − (−3 h) = 12:00 UTC.
    r.utcMs = QDateTime(wall.date(), wall.time(), Qt::UTC).toMSecsSinceEpoch() - qint64(offsetSeconds) * 1000;
    return r;
}

// The events come by value so sorting them leaves the caller's vector alone; they are written in
// UTC order, and the stable sort keeps the given order among events of the same instant.
void appendToHistory(const QString& path, std::vector<EventRecord> events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const EventRecord& a, const EventRecord& b) { return a.utcMs < b.utcMs; });
    HistoryFile file(path, HistoryFile::Mode::Write);
    appendEvents(file, events);
}

// Opens the history read-only and returns how many events it holds; the tests use this to count a
// copy, a restored history or a kept one.
int historyEvents(const QString& path) {
    HistoryFile file(path, HistoryFile::Mode::Read);
    return int(file.eventCount());
}

// The IP column (the event's name) of each exported line, in order.
QStringList exportedNames(const QByteArray& csv) {
    // The export ends each line with CRLF; empty pieces are skipped, and the first line, the
    // header with its byte-order mark, is passed over by starting at 1.
    QStringList names;
    const QStringList lines = QString::fromUtf8(csv).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // value(5) gives an empty string for a line with fewer than six fields, so a short line shows
    // up as an empty name in the comparison instead of crashing the test.
    for (qsizetype i = 1; i < lines.size(); ++i) names << lines[i].split(QLatin1Char(';')).value(5);
    return names;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing file and an empty one compare
    // equal here.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs statements on a file with a plain connection (fixtures only).
void sql(const QString& path, const char* statements) {
    // The open's result is not checked; a failing statement is only reported through qWarning and
    // the test goes on, so a fixture that did not apply shows up in the checks that follow.
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    char* err = nullptr;
    if (sqlite3_exec(db, statements, nullptr, nullptr, &err) != SQLITE_OK) qWarning("fixture: %s", err);
    // sqlite3_free accepts a null pointer, so this holds whether or not an error message was set;
    // the connection is closed on every path.
    sqlite3_free(err);
    sqlite3_close(db);
}
}  // namespace

class TstRecordCommands : public QObject {
    Q_OBJECT

private slots:
    // Stops the whole suite at the start, naming the path tried, when the tool is not there to
    // run.
    void initTestCase() { QVERIFY2(QFileInfo(initTool()).isExecutable(), qPrintable(initTool())); }

    // Each command on a folder with two events, a file "existente" already in
    // the output folder and a damaged copy "ruim": (arguments, status, text
    // expected in the output).
    void commands_data() {
        // In the arguments "@" stands for the test's output folder, "#" for the data folder and
        // "%" for the data folder's own name; commands replaces them before the run. The expected
        // text may be found anywhere in standard output or standard error.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        // The expected text opens with the byte-order mark and the header, then the start of the
        // ring's first row as commands inserts it (index 0, Conexão).
        QTest::newRow("export to stdout") << QStringList{"--export-events", "-"} << 0
                                          << QStringLiteral(
                                                 "\uFEFFN;Evento;Estado;Data;Hora;IP;ID;Obs\r\n"
                                                 "0;Conexão;Conectado a Recepção;");
        // Two, because commands puts exactly two events in the ring.
        QTest::newRow("export to file") << QStringList{"--export-events", "@/eventos.csv"} << 0
                                        << QStringLiteral("2 evento(s) exportado(s) para");
        QTest::newRow("export over a file") << QStringList{"--export-events", "@/existente"} << 1
                                            << QStringLiteral("já existe; nada foi gravado. Use --overwrite");
        // 31 February does not exist, so the date is refused as invalid even though it has the
        // right shape.
        QTest::newRow("export, bad date") << QStringList{"--export-events", "-", "--from", "31/02/2026"} << 1
                                          << QStringLiteral("Data inválida em --from: 31/02/2026");
        // A period that ends before every event is not an error: the export has the header and
        // nothing else, with status 0.
        QTest::newRow("export, range before") << QStringList{"--export-events", "-", "--to", "01/01/2020"} << 0
                                              << QStringLiteral("\uFEFFN;Evento;Estado;Data;Hora;IP;ID;Obs\r\n");
        QTest::newRow("backup") << QStringList{"--backup", "@/copia.db"} << 0
                                << QStringLiteral("Cópia de segurança gravada e conferida em");
        QTest::newRow("backup over a file")
            << QStringList{"--backup", "@/existente"} << 1 << QStringLiteral("já existe; nada foi gravado");
        // The only row that lets the file "existente" be replaced; commands checks that file's old
        // contents in every row without --overwrite.
        QTest::newRow("backup, overwrite")
            << QStringList{"--backup", "@/existente", "--overwrite"} << 0 << QStringLiteral("gravada e conferida");
        // The data folder's own files ("#"), however the name is spelled.
        const QString live = QStringLiteral("da pasta de dados, que o painel usa; nada foi gravado.");
        // --overwrite does not open the data folder's own files; each of these rows must be
        // refused with the same message, whether it names Bd, its log, the history, its index or
        // the lock.
        QTest::newRow("backup onto Bd") << QStringList{"--backup", "#/Bd", "--overwrite"} << 1 << live;
        QTest::newRow("backup onto Bd's log") << QStringList{"--backup", "#/Bd-wal"} << 1 << live;
        // "#/./Historico" spells the history's path with a "." in the middle, and still must be
        // recognised as the live file.
        QTest::newRow("backup onto the history")
            << QStringList{"--backup", "#/./Historico", "--overwrite"} << 1 << live;
        QTest::newRow("backup onto the history's index") << QStringList{"--backup", "#/Historico-shm"} << 1 << live;
        // "#/../%/Bd" leaves the data folder and comes back into it by its own name, reaching Bd
        // by a roundabout spelling.
        QTest::newRow("export onto Bd") << QStringList{"--export-events", "#/../%/Bd", "--overwrite"} << 1 << live;
        QTest::newRow("export onto the lock")
            << QStringList{"--export-events", "#/painel.lock", "--overwrite"} << 1 << live;
        // "elo" is a symbolic link that commands makes to the data folder's Bd, so writing through
        // it would reach the live file.
        QTest::newRow("export through a link") << QStringList{"--export-events", "@/elo", "--overwrite"} << 1 << live;
        QTest::newRow("check") << QStringList{"--check"} << 0 << QStringLiteral("Nenhum problema encontrado em");
        // "ruim" holds only the text that opens an SQLite file and nothing after it, so checking
        // or restoring it must fail.
        QTest::newRow("check a damaged copy")
            << QStringList{"--check", "--file", "@/ruim"} << 1 << QStringLiteral("Problemas encontrados em");
        QTest::newRow("restore a damaged copy")
            << QStringList{"--restore", "@/ruim"} << 1 << QStringLiteral("não foi restaurada; nada foi alterado");
        // Only one command per run, and a date option belongs to the export alone.
        QTest::newRow("two commands") << QStringList{"--check", "--backup", "@/x"} << 1
                                      << QStringLiteral("não podem ser usadas juntas");
        QTest::newRow("date without export") << QStringList{"--backup", "@/x", "--from", "01/01/2026"} << 1
                                             << QStringLiteral("--from não vale com --backup");
    }
    void commands() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, said);
        test::DataFolder folder;
        // Two ring events on the same day, whose first row is what the "export to stdout" row
        // expects to see.
        folder.exec(
            QStringLiteral("INSERT INTO BD_Eventos (Indice, Tipo_evento, \"Descrição\", Data_evento) "
                           "VALUES (0, 'Conexão', 'Conectado a Recepção', '13/12/2026'), "
                           "(1, 'Saída', 'Recepção: S1 ligada', '13/12/2026')"));
        // Set to match the two rows just inserted, so the tool takes both as recorded events.
        folder.setSetting(QStringLiteral("Ultimo_indice_registrado"), 2);
        QTemporaryDir out;
        // "existente" holds "antigo" so that any write over it can be seen at the end of the test.
        QFile existing(out.filePath(QStringLiteral("existente")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("antigo");
        existing.close();
        QFile bad(out.filePath(QStringLiteral("ruim")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("SQLite format 3");
        bad.close();
        // The link that the "export through a link" row writes through; it points at the live Bd.
        QVERIFY(QFile::link(folder.db(), out.filePath(QStringLiteral("elo"))));
        // "@" is replaced first, then "#", then "%", so "#/../%/Bd" turns into a path out of the
        // data folder and back into it.
        for (QString& a : args) {
            a.replace(QStringLiteral("@"), out.path());
            a.replace(QStringLiteral("#"), folder.path());
            a.replace(QStringLiteral("%"), QDir(folder.path()).dirName());
        }
        // Taken before the run, so the tool's effect on the live files can be compared byte for
        // byte afterwards, including for commands that fail.
        const QByteArray db = fileBytes(folder.db()), history = fileBytes(historyPath(folder.path()));

        // --dir comes first and names the data folder; the row's own arguments follow it as given.
        const Run run = runTool(QStringList{QStringLiteral("--dir"), folder.path()} + args);
        QCOMPARE(run.exitCode, status);
        // As bytes: decoding would drop the byte-order mark.
        const QByteArray all = run.out + run.err.toUtf8();
        QVERIFY2(all.contains(said.toUtf8()), all.constData());
        // A successful backup must also be a sound database; its path is the argument that follows
        // --backup, already with its placeholder replaced.
        if (args.contains(QStringLiteral("--backup")) && status == 0)
            QVERIFY(databaseProblems(args.value(args.indexOf(QStringLiteral("--backup")) + 1)).isEmpty());
        // Written only through the engine, never over.
        QCOMPARE(fileBytes(folder.db()), db);
        QCOMPARE(fileBytes(historyPath(folder.path())), history);
        // Every row without --overwrite must have left "existente" as it was, refused or not.
        if (!args.contains(QStringLiteral("--overwrite"))) {
            QFile kept(existing.fileName());
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("antigo"));
        }
    }

    // Standard output on a full disk: a report or a confirmation that did not
    // arrive whole fails the run, and says so on standard error.
    void outputCutShort_data() {
        // Each row gives the arguments and the text expected on standard error; a report, a check
        // and the help text are each expected to fail the run when their output cannot be written
        // in full.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("said");
        const QString events = QStringLiteral("Não foi possível gravar os eventos: a saída padrão não aceitou tudo");
        const QString lost = QStringLiteral("a saída padrão não aceitou tudo o que foi escrito");
        QTest::newRow("ring to stdout") << QStringList{"--export-events", "-"} << events;
        // The same export with a period must report its loss in the same words as the export
        // without one.
        QTest::newRow("period to stdout") << QStringList{"--export-events", "-", "--from", "2026-12-01"} << events;
        QTest::newRow("check") << QStringList{"--check"} << lost;
        QTest::newRow("help") << QStringList{"--help"} << lost;
    }
    void outputCutShort() {
        QFETCH(QStringList, args);
        QFETCH(QString, said);
        test::DataFolder folder;
        // Three ring events and one history event, so both an export without a period and one with
        // a period have something to write.
        folder.addEvents(3);
        appendToHistory(historyPath(folder.path()),
                        {historyEvent(QStringLiteral("a"), QDateTime(QDate(2026, 12, 13), QTime(9, 0), Qt::UTC))});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Set up by hand instead of through runTool because standard output goes to a file here;
        // no locale is set, so the tool runs under the test's own.
        QTemporaryDir runtime;
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess tool;
        tool.setProcessEnvironment(env);
        // Every write to /dev/full fails as if the disk were full, so the tool's output is refused
        // from the first byte on.
        tool.setStandardOutputFile(QStringLiteral("/dev/full"));
        tool.start(initTool(), QStringList{QStringLiteral("--dir"), folder.path()} + args);
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        // A full disk must not end in a crash: the exit is normal (checked above) with status 1.
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY2(err.contains(said), qPrintable(err));
    }

    // The operator's report lands in the documents folder under its dated
    // name and is handed to the desktop's opener (here a stand-in that notes
    // what it was given: this machine has no desktop).
    void exportReport() {
        test::DataFolder folder;
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("bin")));
        const QString opened = home.filePath(QStringLiteral("aberto"));
        QFile opener(home.filePath(QStringLiteral("bin/xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        // %1 is filled by QString::arg with the note file's path, single-quoted for the shell;
        // '%s' is left as it stands for printf, which writes the script's first argument without a
        // newline.
        opener.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(opened).toUtf8());
        opener.close();
        // Without the owner's execute bit the shell could not run the script found on PATH.
        opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME moves the documents folder into the temporary home; XDG_CONFIG_HOME is removed so
        // no user-dirs setting from the caller's own configuration can move it elsewhere.
        env.insert(QStringLiteral("HOME"), home.path());
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.insert(QStringLiteral("PATH"),
                   home.filePath(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        // Two runs in a row; when both fall within the same minute the second must take a name of
        // its own instead of writing over the first.
        for (int run = 0; run < 2; ++run) {
            const Run r = runTool({QStringLiteral("--dir"), folder.path(), QStringLiteral("--export-report")}, env);
            QCOMPARE(r.exitCode, 0);
        }
        const QStringList made = QDir(home.filePath(QStringLiteral("Documents"))).entryList(QDir::Files);
        QCOMPARE(made.size(), 2);  // the second of the same minute under a name of its own
        // The optional " (2)" lets the match hold whichever way the names sort, and also when the
        // two runs fall in different minutes.
        QVERIFY2(QRegularExpression(QStringLiteral("^Relatorio R2T6 \\d{4}-\\d{2}-\\d{2} \\d{4}( \\(2\\))?\\.csv$"))
                     .match(made.value(1))
                     .hasMatch(),
                 qPrintable(made.join(u',')));
        // The opener may finish after the tool has exited, so the test waits up to 5 s for the
        // note it writes.
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(opened).size() > 0; }, 5000));
        QFile said(opened);
        QVERIFY(said.open(QIODevice::ReadOnly));
        QVERIFY(
            QString::fromUtf8(said.readAll()).startsWith(home.filePath(QStringLiteral("Documents/Relatorio R2T6 "))));
    }

    // A day's copies each run, the database's and the history's; copies of
    // those names older than the days kept go, nothing else in the folder does.
    void dailyBackupKeepsTheLastDays() {
        test::DataFolder folder;
        QTemporaryDir out;
        const QDate today = QDate::currentDate();
        // Gives the name of the dated copy of Bd from daysAgo days back, as Bd-YYYY-MM-DD.db;
        // historyCompanion gives the history copy that belongs with it.
        auto daily = [&](int daysAgo) {
            return out.filePath(QStringLiteral("Bd-%1.db").arg(today.addDays(-daysAgo).toString(Qt::ISODate)));
        };
        // Empty files for today and the nine days before it, each with its history companion, all
        // of which the run must either keep or remove.
        for (int d = 0; d <= 9; ++d)
            for (const QString& name : {daily(d), historyCompanion(daily(d))}) {
                QFile f(name);
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
        // A name that starts like the copies but carries no date; it must outlive the pruning.
        QFile other(out.filePath(QStringLiteral("Bd-notas.db")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        // With --keep-days 3 the copies from today and the two days before stay and the seven
        // older pairs go.
        const Run r = runTool({QStringLiteral("--dir"), folder.path(), QStringLiteral("--daily-backup"), out.path(),
                               QStringLiteral("--keep-days"), QStringLiteral("3")});
        QCOMPARE(r.exitCode, 0);
        for (int d = 0; d <= 9; ++d) {
            QCOMPARE(QFileInfo::exists(daily(d)), d < 3);
            QCOMPARE(QFileInfo::exists(historyCompanion(daily(d))), d < 3);
        }
        QVERIFY(other.exists());
        // Today's file was empty before the run, so a sound database here shows that the run
        // replaced it with a real copy.
        QVERIFY(databaseProblems(daily(0)).isEmpty());  // today's, made again
        QCOMPARE(historyProblems(historyCompanion(daily(0))), QStringList());
    }

    // A period comes out whole from the history, in the order of the
    // workstation's clock, the same in every locale the tool runs in: six days of events (over 201 in the
    // period), some at the ends of a day and some under another offset, whose
    // UTC time falls on another day than the workstation's clock showed.
    // Without a history the ring's Data column is read the same way.
    void exportPeriod_data() {
        // Each row gives the locale the tool runs in, the two dates as typed, and whether the
        // events come from the history or from the ring. Every spelling names 9 to 11 December
        // 2026; "12/9/26" is en_US's own month-first short form.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("fromHistory");
        const QString c = QStringLiteral("C.UTF-8"), br = QStringLiteral("pt_BR.UTF-8"),
                      us = QStringLiteral("en_US.UTF-8");
        const QString isoFrom = QStringLiteral("2026-12-09"), isoTo = QStringLiteral("2026-12-11");
        const QString brFrom = QStringLiteral("09/12/2026"), brTo = QStringLiteral("11/12/2026");
        QTest::newRow("history, ISO, C") << c << isoFrom << isoTo << true;
        QTest::newRow("history, day first, C") << c << brFrom << brTo << true;
        QTest::newRow("history, day first, pt_BR") << br << brFrom << brTo << true;
        QTest::newRow("history, ISO, en_US") << us << isoFrom << isoTo << true;
        QTest::newRow("history, day first, en_US") << us << brFrom << brTo << true;
        QTest::newRow("history, en_US's own") << us << QStringLiteral("12/9/26") << QStringLiteral("12/11/26") << true;
        QTest::newRow("ring, day first, C") << c << brFrom << brTo << false;
        QTest::newRow("ring, ISO, en_US") << us << isoFrom << isoTo << false;
    }
    void exportPeriod() {
        QFETCH(QString, locale);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, fromHistory);
        test::DataFolder folder;
        // The period's days, both ends included; the expected names are chosen by these.
        const QDate first(2026, 12, 9), last(2026, 12, 11);
        QStringList expected;
        if (fromHistory) {
            std::vector<EventRecord> events;
            // Days 8 to 13, 100 events each spaced 864 s apart, which fills each day evenly: k =
            // 99 gives 85536 s, 23:45:36. Only days 9, 10 and 11 fall in the period.
            for (QDate day(2026, 12, 8); day <= QDate(2026, 12, 13); day = day.addDays(1))
                for (int k = 0; k < 100; ++k)
                    events.push_back(historyEvent(QStringLiteral("d%1-%2").arg(day.day()).arg(k),
                                                  QDateTime(day, QTime(0, 0).addSecs(k * 864), Qt::UTC)));
            // Builds a clock time on a December 2026 day down to the millisecond; historyEvent
            // reads its fields as what the workstation showed.
            const auto at = [](int day, int h, int m, int sec, int ms) {
                return QDateTime(QDate(2026, 12, day), QTime(h, m, sec, ms), Qt::UTC);
            };
            // The last millisecond of the 8th on the clock: 02:59:59.999 UTC on the 9th, yet it
            // must stay out, since the period is read by the clock.
            events.push_back(historyEvent(QStringLiteral("fim-8"), at(8, 23, 59, 59, 999)));
            // The last millisecond of the 11th must come out, so the period's end is the whole
            // day.
            events.push_back(historyEvent(QStringLiteral("fim-11"), at(11, 23, 59, 59, 999)));
            // Noon on the 10th at -2 h is 14:00 UTC; it shares its clock time with d10-50 (50 ×
            // 864 s = 12:00), which is 15:00 UTC.
            events.push_back(historyEvent(QStringLiteral("verao-10"), at(10, 12, 0, 0, 0), -2 * 3600));
            // By UTC these two lie within the period's days; by the clock they do not.
            events.push_back(historyEvent(QStringLiteral("verao-12"), at(12, 0, 30, 0, 0), -2 * 3600));
            // 23:30 on the 8th at -4 h is 03:30 UTC on the 9th, yet on the clock it belongs to the
            // 8th and is expected out.
            events.push_back(historyEvent(QStringLiteral("oeste-8"), at(8, 23, 30, 0, 0), -4 * 3600));
            appendToHistory(historyPath(folder.path()), events);
            // The order the workstation's clock showed them in, then the order they were recorded in.
            const auto wall = [](const EventRecord& e) { return e.utcMs + e.offsetSeconds * 1000LL; };
            std::stable_sort(events.begin(), events.end(),
                             [](const EventRecord& a, const EventRecord& b) { return a.utcMs < b.utcMs; });
            // The second stable sort orders by clock time and keeps the UTC order among events of
            // the same clock time: verao-10 (14:00 UTC) comes before d10-50 (15:00 UTC), both at
            // noon on the clock.
            std::stable_sort(events.begin(), events.end(),
                             [&](const EventRecord& a, const EventRecord& b) { return wall(a) < wall(b); });
            for (const EventRecord& e : events) {
                // The Data column is the clock's date, so this filter reproduces by hand what the
                // tool is expected to pick.
                const QDate day = QDate::fromString(e.columns[3], QStringLiteral("dd/MM/yyyy"));
                if (day >= first && day <= last) expected << e.columns[5];
            }
            // Checks the fixture itself: days 9 to 11 give 300 regular events, plus fim-11 and
            // verao-10, so the count must pass 201.
            QVERIFY(expected.size() > 201);
        } else {
            // With no history the export must fall back to the ring and read its Data_evento
            // column, day first.
            QVERIFY(QFile::remove(historyPath(folder.path())));
            // One ring row per day from the 8th to the 12th, with index 0 to 4 and names r8 to
            // r12; only r9, r10 and r11 fall in the period.
            for (int day = 8; day <= 12; ++day)
                folder.exec(QStringLiteral("INSERT INTO BD_Eventos (Indice, Tipo_evento, Data_evento, Ip_causador) "
                                           "VALUES (?, 'Entrada', ?, ?)"),
                            {day - 8, QStringLiteral("%1/12/2026").arg(day), QStringLiteral("r%1").arg(day)});
            folder.setSetting(QStringLiteral("Ultimo_indice_registrado"), 5);
            expected = QStringList{QStringLiteral("r9"), QStringLiteral("r10"), QStringLiteral("r11")};
        }
        QTemporaryDir out;
        const QString csv = out.filePath(QStringLiteral("eventos.csv"));
        const Run run = runTool({QStringLiteral("--dir"), folder.path(), QStringLiteral("--export-events"), csv,
                                 QStringLiteral("--from"), from, QStringLiteral("--to"), to},
                                QProcessEnvironment::systemEnvironment(), locale);
        // The tool's error text is shown when the status is not 0; an empty standard error is
        // required too, so no locale may give a warning on the way.
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.err, QString());
        // The confirmation must count exactly the events expected, from either source.
        QVERIFY(run.out.startsWith(QStringLiteral("%1 evento(s) exportado(s)").arg(expected.size()).toUtf8()));
        QCOMPARE(exportedNames(fileBytes(csv)), expected);
    }

    // A date no locale reads the same way is refused, naming the ISO form.
    void exportRefusesUnreadablePeriods() {
        test::DataFolder folder;
        // Each case gives the two dates and the start of the refusal expected on standard error;
        // all run under the C locale.
        const struct {
            const char* from;
            const char* to;
            const char* said;
        } cases[] = {
            {"13 Dez 2026", "2026-12-13", "Data inválida em --from: 13 Dez 2026 (use AAAA-MM-DD, como em 2026-12-13"},
            {"2026-12-13", "2026-02-30", "Data inválida em --to: 2026-02-30"},
            {"2026-12-13", "01/12/2026", "--from (13/12/2026) é depois de --to (01/12/2026); nada foi gravado."},
        };
        for (const auto& c : cases) {
            const Run run = runTool(
                {QStringLiteral("--dir"), folder.path(), QStringLiteral("--export-events"), QStringLiteral("-"),
                 QStringLiteral("--from"), QString::fromUtf8(c.from), QStringLiteral("--to"), QString::fromUtf8(c.to)},
                QProcessEnvironment::systemEnvironment(), QStringLiteral("C.UTF-8"));
            QCOMPARE(run.exitCode, 1);
            // A refused export writes nothing at all to standard output, not even the header.
            QCOMPARE(run.out, QByteArray());
            QVERIFY2(run.err.startsWith(QString::fromUtf8(c.said)), qPrintable(run.err));
        }
    }

    // The history's retention is set while the panel has the file open and
    // another program reads it; both settings go in one change or none does.
    void historySettings_data() {
        // Each row gives the arguments, the status, the whole text expected (on standard output
        // for status 0, on standard error otherwise) and the two settings then read back. Days run
        // from 1 to 36500 and sizes from 1 to 1048576 MB; a setting not given, or not applied, is
        // expected at 400 days and 2048 MB.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("keepDays");
        QTest::addColumn<int>("maxMb");
        const QString days = QStringLiteral("--history-keep-days"), mb = QStringLiteral("--history-max-mb");
        const QString badDays = QStringLiteral(
            "--history-keep-days: use um número de dias de 1 a 36500; nada foi "
            "alterado.\n");
        const QString badMb = QStringLiteral(
            "--history-max-mb: use um tamanho em MB de 1 a 1048576; nada foi "
            "alterado.\n");
        // Setting both at once reports both in a single line.
        QTest::newRow("both") << QStringList{days, "30", mb, "100"} << 0
                              << QStringLiteral("Histórico: guardar 30 dias, até 100 MB\n") << 30 << 100;
        QTest::newRow("days, the most") << QStringList{days, "36500"} << 0
                                        << QStringLiteral("Histórico: guardar 36500 dias, até 2048 MB\n") << 36500
                                        << 2048;
        QTest::newRow("size, the most") << QStringList{mb, "1048576"} << 0
                                        << QStringLiteral("Histórico: guardar 400 dias, até 1048576 MB\n") << 400
                                        << 1048576;
        // Each refused row expects both settings as they were, including "one bad of two", where
        // the valid day count must not go in either.
        QTest::newRow("days 0") << QStringList{days, "0"} << 1 << badDays << 400 << 2048;
        QTest::newRow("days over") << QStringList{days, "36501"} << 1 << badDays << 400 << 2048;
        QTest::newRow("size over") << QStringList{mb, "1048577"} << 1 << badMb << 400 << 2048;
        // "2G" is not a plain number of MB and is refused like an out-of-range one.
        QTest::newRow("size not a number") << QStringList{mb, "2G"} << 1 << badMb << 400 << 2048;
        QTest::newRow("one bad of two") << QStringList{days, "30", mb, "-5"} << 1 << badMb << 400 << 2048;
        // A setting cannot go with another command; the refusal names the tool and both options.
        QTest::newRow("with another command")
            << QStringList{days, "30", "--check"} << 1
            << QStringLiteral("painel-r2t6-init: --check e --history-keep-days não podem ser usadas juntas.\n") << 400
            << 2048;
    }
    void historySettings() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, said);
        QFETCH(int, keepDays);
        QFETCH(int, maxMb);
        test::DataFolder folder;
        const QString path = historyPath(folder.path());
        // The write handle stands in for the panel and stays open for the whole test, with one
        // event already in the file.
        HistoryFile panel(path, HistoryFile::Mode::Write);
        appendEvents(panel, {historyEvent(QStringLiteral("a"), QDateTime(QDate(2026, 12, 13), QTime(9, 0), Qt::UTC))});
        // Another connection with an open read transaction, so a reader is in the file while the
        // tool changes the settings.
        test::OtherConnection reader(path, "BEGIN; SELECT count(*) FROM eventos;");
        QVERIFY(reader.ok());
        const Run run = runTool(QStringList{QStringLiteral("--dir"), folder.path()} + args);
        QCOMPARE(run.exitCode, status);
        // The whole text is compared, its final newline included, not just a part of it.
        QCOMPARE(QString::fromUtf8(status == 0 ? run.out : run.err.toUtf8()), said);
        // Read through the handle that stayed open the whole time, so the tool's change has to be
        // seen by an already open file.
        QCOMPARE(panel.keepDays(), keepDays);
        QCOMPARE(panel.maxMb(), maxMb);
    }

    // A folder without a history gets one holding the setting.
    void historySettingMakesTheHistory() {
        test::DataFolder folder;
        const QString path = historyPath(folder.path());
        // The fixture's data folder has a history to begin with; removing it leaves the setting to
        // make a new one.
        QVERIFY(QFile::remove(path));
        const Run run = runTool(
            {QStringLiteral("--dir"), folder.path(), QStringLiteral("--history-max-mb"), QStringLiteral("512")});
        QCOMPARE(run.exitCode, 0);
        HistoryFile file(path, HistoryFile::Mode::Read);
        QCOMPARE(file.maxMb(), 512);
        // The setting not given takes its default in the new file.
        QCOMPARE(file.keepDays(), kDefaultKeepDays);
    }

    // A backup holds the ring and the history as they were together; a
    // restore puts both back (the replaced ones kept), leaves the history
    // alone when the copy has none, and changes nothing when the history copy
    // is damaged.
    void backupAndRestoreKeepTheRingAndHistoryTogether() {
        test::DataFolder folder;
        const QString history = historyPath(folder.path());
        // Two ring events and 300 history events one second apart from noon, all of which the
        // backup must carry.
        folder.addEvents(2);
        const QDateTime noon(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC);
        std::vector<EventRecord> events;
        for (int k = 0; k < 300; ++k) events.push_back(historyEvent(QStringLiteral("h%1").arg(k), noon.addSecs(k)));
        appendToHistory(history, events);
        QTemporaryDir out;
        const QString copy = out.filePath(QStringLiteral("copia.db"));
        // The name the backup is expected to give the history's copy, beside copia.db.
        const QString companion = out.filePath(QStringLiteral("copia-historico.db"));

        Run run = runTool({QStringLiteral("--dir"), folder.path(), QStringLiteral("--backup"), copy});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains("Cópia do histórico de eventos gravada e conferida em"), run.out.constData());
        QCOMPARE(historyProblems(companion), QStringList());
        QCOMPARE(historyEvents(companion), 300);
        // Made again only when told to, both files.
        run = runTool({QStringLiteral("--dir"), folder.path(), QStringLiteral("--backup"), copy});
        QCOMPARE(run.exitCode, 1);

        // Later events in both, then the copy back.
        folder.addEvents(3);
        appendToHistory(history, {historyEvent(QStringLiteral("tarde"), noon.addSecs(3600))});
        // Where the replaced history is expected to be kept: its path plus ".anterior-" and
        // today's date in ISO form.
        const QString kept = history + QStringLiteral(".anterior-") + QDate::currentDate().toString(Qt::ISODate);
        run = runTool({QStringLiteral("--dir"), folder.path(), QStringLiteral("--restore"), copy});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(
            run.out.contains(QStringLiteral("Histórico de eventos restaurado a partir de %1; o anterior ficou em %2")
                                 .arg(companion, kept)
                                 .toUtf8()),
            run.out.constData());
        // The ring is back to the two rows of the backup and the history to its 300 events, while
        // the kept file holds all 301.
        QCOMPARE(folder.rowCount(kEventosTable), 2);
        QCOMPARE(historyEvents(history), 300);
        QCOMPARE(historyEvents(kept), 301);

        // Without a history copy the history stays as it is.
        QVERIFY(QFile::remove(companion));
        // One more history event, so the history holds 301 again; a restore without a history copy
        // must leave all of them in place.
        appendToHistory(history, {historyEvent(QStringLiteral("depois"), noon.addSecs(7200))});
        run = runTool({QStringLiteral("--dir"), folder.path(), QStringLiteral("--restore"), copy});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains("O histórico de eventos ficou como estava"));
        QCOMPARE(historyEvents(history), 301);

        // A damaged history copy keeps both files out.
        QFile bad(companion);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("SQLite format 3");
        bad.close();
        folder.addEvents(1);
        // Taken so the refused restore can be shown to leave Bd byte for byte as it was.
        const QByteArray before = fileBytes(folder.db());
        run = runTool({QStringLiteral("--dir"), folder.path(), QStringLiteral("--restore"), copy});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("não foi restaurada; nada foi alterado")), qPrintable(run.err));
        // The refusal names the damaged history copy, the file the operator has to look at.
        QVERIFY2(run.err.contains(companion), qPrintable(run.err));
        QCOMPARE(fileBytes(folder.db()), before);
        QCOMPARE(historyEvents(history), 301);
    }

    // A restore refuses only a copy the panel cannot run on; faults of its
    // records go in and are named, as the panel names them at start-up. A
    // checked copy lying beside Bd (as an interrupted restore of an older
    // version left it) is restored like any other and stays where it was.
    void restoreTakesWhatThePanelRunsOn_data() {
        // Each row gives the copy's path, SQL run on the copy after the backup (empty for none),
        // the status of the restore and text expected in its output.
        QTest::addColumn<QString>("where");  // "#": the data folder, "@" another folder
        QTest::addColumn<QByteArray>("damage");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        const QString faults =
            QStringLiteral("Aviso: a cópia tem registros com problemas; o painel os aponta ao abrir:");
        // A port ending in a space is a fault of one record; the copy still goes in, with the
        // warning.
        QTest::newRow("port with a space")
            << QStringLiteral("@/copia.db") << QByteArray("UPDATE Bd_Valores SET Porta = '5000 ' WHERE Local = 'Sala';")
            << 0 << faults;
        // Sala moved to position "01", the one Casa holds, names both modules.
        QTest::newRow("one position twice")
            << QStringLiteral("@/copia.db")
            << QByteArray("UPDATE Bd_Valores SET Posicao_tela = '01' WHERE Local = 'Sala';") << 0
            << QStringLiteral("- A posição 01 tem dois módulos: \"Casa\" e \"Sala\".");
        // Without its event table the copy is one the panel cannot run on, so it is refused.
        QTest::newRow("no event table") << QStringLiteral("@/copia.db") << QByteArray("DROP TABLE BD_Eventos;") << 1
                                        << QStringLiteral("não foi restaurada; nada foi alterado");
        // "#/" becomes the data folder's path, so this copy lies beside Bd; it is restored like
        // any other and must still be there, unchanged, afterwards.
        QTest::newRow("a checked copy beside Bd") << QStringLiteral("#/Bd.restaurando") << QByteArray() << 0
                                                  << QStringLiteral("Banco de dados restaurado a partir de");
    }
    void restoreTakesWhatThePanelRunsOn() {
        QFETCH(QString, where);
        QFETCH(QByteArray, damage);
        QFETCH(int, status);
        QFETCH(QString, said);
        test::DataFolder folder;
        // Two modules, Casa and Sala, are in the live folder when the backup is taken.
        folder.addModule(test::moduleAt(1, 5000, QStringLiteral("Casa")));
        folder.addModule(test::moduleAt(2, 5001, QStringLiteral("Sala")));
        QTemporaryDir out;
        const QString copy =
            QString(where).replace(QStringLiteral("#/"), folder.path()).replace(QStringLiteral("@"), out.path());
        // The copy is made by the tool itself, so it starts out as a copy the panel would accept.
        QCOMPARE(runTool({QStringLiteral("--dir"), folder.path(), QStringLiteral("--backup"), copy}).exitCode, 0);
        if (!damage.isEmpty()) sql(copy, damage.constData());
        // Removing Sala from the live folder leaves it one row short of the copy, so the count
        // shows whether the copy went in: 3 rows restored, 2 left as they were.
        folder.exec(QStringLiteral("DELETE FROM Bd_Valores WHERE Local = 'Sala'"));
        const QByteArray copied = fileBytes(copy);

        const Run run = runTool({QStringLiteral("--dir"), folder.path(), QStringLiteral("--restore"), copy});
        QCOMPARE(run.exitCode, status);
        const QString all = QString::fromUtf8(run.out) + run.err;
        QVERIFY2(all.contains(said), qPrintable(all));
        QCOMPARE(folder.rowCount(kValoresTable), status == 0 ? 3 : 2);
        // Restoring reads the copy and never changes it, wherever it lies.
        QCOMPARE(fileBytes(copy), copied);
    }

    // The check names what is wrong with the history, of the folder and of a
    // copy; a sound one is summed up. A backup never passes a history it
    // could not copy for a whole one.
    void checkHistory_data() {
        // Each row gives the damage applied to both the live history and the backup's copy of it,
        // and text that both checks must report; "damaged" expects no particular finding, so only
        // the general report is checked for it.
        QTest::addColumn<QByteArray>("damage");  // "text:" replaces the file; else SQL run on it
        QTest::addColumn<QString>("finding");
        // A sound history is summed up with its settings, its count and the clock times of its
        // first and last events.
        QTest::newRow("sound") << QByteArray()
                               << QStringLiteral(
                                      "Histórico: guardar 400 dias, até 2048 MB; 3 evento(s), de "
                                      "09/12/2026 10:00:00 a 11/12/2026 10:00:00");
        QTest::newRow("not a database") << QByteArray("text:Painel R2T6")
                                        << QStringLiteral(
                                               "não é um arquivo de histórico do painel (não é um banco "
                                               "de dados)");
        QTest::newRow("another program's")
            << QByteArray("PRAGMA application_id=7;") << QStringLiteral("(é de outro programa)");
        QTest::newRow("newer") << QByteArray("PRAGMA user_version=9;")
                               << QStringLiteral("foi feito por uma versão mais nova do painel");
        QTest::newRow("damaged") << QByteArray("damage") << QString();
    }
    void checkHistory() {
        QFETCH(QByteArray, damage);
        QFETCH(QString, finding);
        test::DataFolder folder;
        const QString history = historyPath(folder.path());
        std::vector<EventRecord> events;
        // Three events at 10:00 on the clock on the 9th, 10th and 11th, which the sound row's
        // summary shows.
        for (int day = 9; day <= 11; ++day)
            events.push_back(
                historyEvent(QStringLiteral("e%1").arg(day), QDateTime(QDate(2026, 12, day), QTime(10, 0), Qt::UTC)));
        // Enough text that the events fill pages of their own.
        for (EventRecord& e : events) e.columns[7] = QString(3000, QLatin1Char('x'));
        appendToHistory(history, events);
        QTemporaryDir out;
        const QString copy = out.filePath(QStringLiteral("copia.db"));
        // The backup comes before the damage, so the history copy starts out whole and is then
        // damaged the same way as the live history.
        QCOMPARE(runTool({QStringLiteral("--dir"), folder.path(), QStringLiteral("--backup"), copy}).exitCode, 0);
        for (const QString& path : {history, historyCompanion(copy)}) {
            if (damage.startsWith("text:")) {
                QFile f(path);
                // Truncate empties the file first, so all that is left of it is the text after
                // "text:".
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(damage.mid(5));
            } else if (damage == "damage") {
                // The pages after the first two: the events' own.
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadWrite));
                // The check needs more than four pages of 4096 bytes; the filler then covers
                // everything from the third page to the end.
                QVERIFY(f.size() > 4 * 4096);
                f.seek(2 * 4096);
                f.write(QByteArray(int(f.size()) - 2 * 4096, '\x5a'));
            } else if (!damage.isEmpty()) {
                sql(path, damage.constData());
            }
        }
        // The first run checks the data folder (Bd and its history); the second, with --file,
        // checks the copy, whose history is its companion.
        for (const QStringList& args : {QStringList{QStringLiteral("--check")},
                                        QStringList{QStringLiteral("--check"), QStringLiteral("--file"), copy}}) {
            const QString checked = args.size() == 1 ? history : historyCompanion(copy);
            const Run run = runTool(QStringList{QStringLiteral("--dir"), folder.path()} + args);
            const QString said = QString::fromUtf8(run.out);
            QCOMPARE(run.exitCode, damage.isEmpty() ? 0 : 1);
            if (damage.isEmpty()) {
                QVERIFY2(said.contains(QStringLiteral("Nenhum problema encontrado em %1\n").arg(checked)),
                         qPrintable(said));
            } else {
                QVERIFY2(said.contains(QStringLiteral("Problemas encontrados em %1:\n- ").arg(checked)),
                         qPrintable(said));
                // Bd itself is sound and said so.
                QVERIFY2(said.startsWith(QStringLiteral("Nenhum problema encontrado em")), qPrintable(said));
            }
            QVERIFY2(said.contains(finding), qPrintable(said));
        }
        // A backup then copies the ring and says that the history was not copied.
        const QString second = out.filePath(QStringLiteral("segunda.db"));
        const Run run = runTool({QStringLiteral("--dir"), folder.path(), QStringLiteral("--backup"), second});
        QCOMPARE(run.exitCode, damage.isEmpty() ? 0 : 1);
        QVERIFY(databaseProblems(second).isEmpty());
        QCOMPARE(QFileInfo::exists(historyCompanion(second)), damage.isEmpty());
        if (!damage.isEmpty())
            QVERIFY2(run.err.startsWith(QStringLiteral("A cópia do banco de dados foi gravada, mas a do histórico de "
                                                       "eventos não: ")),
                     qPrintable(run.err));
    }

    // A history of some size is copied while the panel goes on recording
    // into it: every record goes in within the panel's own short wait for a
    // lock, as if no copy ran.
    void historyBackupNeverHoldsThePanelBack() {
        test::DataFolder folder;
        const QString history = historyPath(folder.path());
        const QDateTime start(QDate(2026, 12, 1), QTime(0, 0), Qt::UTC);
        {
            HistoryFile file(history, HistoryFile::Mode::Write);
            // 40 batches of 1000 events, each with 600 characters of Obs, so the history passes 20
            // MiB and the copy takes long enough to overlap the appends.
            for (int batch = 0; batch < 40; ++batch) {
                std::vector<EventRecord> events;
                for (int k = 0; k < 1000; ++k) {
                    events.push_back(
                        historyEvent(QStringLiteral("v%1").arg(batch * 1000 + k), start.addSecs(batch * 1000 + k)));
                    events.back().columns[7] = QString(600, QLatin1Char('o'));
                }
                appendEvents(file, events);
            }
        }
        QVERIFY(QFileInfo(history).size() > 20 * 1024 * 1024);
        QTemporaryDir out;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QTemporaryDir runtime;
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(initTool(), {QStringLiteral("--dir"), folder.path(), QStringLiteral("--backup"),
                                out.filePath(QStringLiteral("copia.db"))});
        QVERIFY(tool.waitForStarted());
        // A fresh write handle acts as the panel, appending one event at a time for as long as the
        // backup runs.
        HistoryFile panel(history, HistoryFile::Mode::Write);
        int written = 0;
        QElapsedTimer slowest;
        qint64 worstMs = 0;
        // Each pass times one append, keeps the slowest, then waits up to 20 ms for the tool
        // before the next.
        while (tool.state() != QProcess::NotRunning) {
            slowest.start();
            appendEvents(panel,
                         {historyEvent(QStringLiteral("novo%1").arg(written), start.addDays(20).addSecs(written))});
            worstMs = std::max(worstMs, slowest.elapsed());
            ++written;
            tool.waitForFinished(20);
        }
        QCOMPARE(tool.exitCode(), 0);
        // No single append may have taken a second or more while the copy ran.
        QVERIFY2(worstMs < 1000, qPrintable(QString::number(worstMs)));
        QVERIFY(written > 0);
        const int copied = historyEvents(historyCompanion(out.filePath(QStringLiteral("copia.db"))));
        // The copy holds the 40000 events that were there before it started, plus at most the
        // events appended while it ran.
        QVERIFY2(copied >= 40000 && copied <= 40000 + written, qPrintable(QString::number(copied)));
    }
};

// QTEST_MAIN supplies main; the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TstRecordCommands)
#include "tst_recordcommands.moc"
