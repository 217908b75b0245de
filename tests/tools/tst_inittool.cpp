// The provisioning tool run as its own process on a data folder in a temp dir:
// what it reports and what the database file holds afterwards.

#include "core/instancelock.h"
#include "history/historywriter.h"
#include "storage/modulerecords.h"
#include "storage/table.h"
#include "support/testsupport.h"

#include <sqlite3.h>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace r2t6;

namespace {

// Another program in the middle of reading Bd: its snapshot keeps the log from
// being folded back into the file.
const char* const kReader = "BEGIN; SELECT count(*) FROM Bd_Valores;";

// The provisioning tool, built beside the simulator.
QString initTool() {
    // The tool is looked for in the directory of the simulator named by R2T6_SIM. initTestCase
    // checks that this path is executable before any test runs.
    return QFileInfo(qEnvironmentVariable("R2T6_SIM")).absolutePath() + QStringLiteral("/painel-r2t6-init");
}

// Holds the result of one tool run. exitCode stays -1 and every output field stays empty when the
// tool did not finish in time or did not exit normally.
struct Run {
    int exitCode = -1;
    QStringList err;  // lines written to stderr
    QStringList out;  // lines written to stdout
    // rawErr keeps stderr byte for byte, for checks on carriage returns and the exact trailing
    // newline that the split lists cannot show.
    QByteArray rawErr;
};

// An argument written "bytes:..." reaches the tool as the bytes its escapes
// name (printf's %b: "bytes:12\\377"), which a QString argument cannot carry.
const QString kBytes = QStringLiteral("bytes:");

// Runs the tool with exactly `args` (add --dir yourself), in a session with
// a runtime folder unless `session` is false (a timer, a terminal over ssh).
Run runToolWith(const QStringList& args, bool session = true) {
    // Static, so one runtime folder is shared by every run in this test process; it is created on
    // first use and removed at exit.
    static QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // XDG_RUNTIME_DIR is always either set to the shared folder or removed, so what the tool sees
    // does not depend on the environment the tests were started from.
    if (session)
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    else
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    QProcess tool;
    tool.setProcessEnvironment(env);
    // The tool is started by a shell script that execs "$0", the tool's path, with each argument
    // as a quoted positional parameter, so plain arguments reach it unchanged.
    QString script = QStringLiteral("exec \"$0\"");
    QStringList plain;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const bool bytes = args[i].startsWith(kBytes);
        // For a "bytes:" argument the prefix is stripped, and the rest becomes the positional
        // value that printf %b expands in the script.
        plain << (bytes ? args[i].mid(kBytes.size()) : args[i]);
        // Example: for args {"--set-password", "bytes:12\377"} the script reads exec "$0" "${1}"
        // "$(printf %b "${2}")". Here plain is {"--set-password", "12\377"}, so $1 and $2 line up
        // with i+1.
        script +=
            bytes ? QStringLiteral(" \"$(printf %b \"${%1}\")\"").arg(i + 1) : QStringLiteral(" \"${%1}\"").arg(i + 1);
    }
    tool.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), script, initTool()} + plain);
    Run run;
    // A run longer than 30 s, or one that crashes, returns the default Run, whose exitCode of -1
    // fails every exit-code comparison in the tests.
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit) return run;
    run.exitCode = tool.exitCode();
    run.rawErr = tool.readAllStandardError();
    // SkipEmptyParts drops the empty piece after the final newline, so a single message yields a
    // one-element list.
    run.err = QString::fromUtf8(run.rawErr).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.out = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

Run runTool(const QString& folder, const QStringList& args) {
    // --dir always comes first, followed by the caller's options.
    return runToolWith(QStringList{QStringLiteral("--dir"), folder} + args);
}

// Every file of a folder with its bytes, to see that nothing was changed; the
// empty lock file that taking the folder leaves is not counted.
QMap<QString, QByteArray> contents(const QString& folder) {
    QMap<QString, QByteArray> out;
    // Subfolders are not read. A file that cannot be opened is recorded as "?", so it still shows
    // up as present in the comparison.
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (f.fileName() == QLatin1String("painel.lock")) continue;
        QFile file(f.filePath());
        out[f.fileName()] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
    }
    return out;
}

// This is the single stderr line expected when a change stays in the -wal file. The path uses
// native separators, matching how the tool prints it.
QString foldBackWarning(const test::DataFolder& folder) {
    return QStringLiteral(
               "Aviso: a alteração foi gravada, mas os dados mais recentes ficam em %1-wal até que o painel ou esta "
               "ferramenta fechem o banco de dados normalmente; não separe os dois arquivos.")
        .arg(QDir::toNativeSeparators(folder.db()));
}

// The module records of the file, in table order, as "Local@Posicao_tela Ip:Porta Ns".
QStringList modules(const test::DataFolder& folder) {
    QStringList out;
    const QList<QVariantMap> rows = folder.rows(kValoresTable);
    // Starts at 1 because row 0 of the values table is the settings row; every later row is a
    // module record.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QVariantMap& r = rows[i];
        out << QStringLiteral("%1@%2 %3:%4 %5")
                   .arg(r.value(col::Local).toString(), r.value(col::Posicao_tela).toString(),
                        r.value(col::Ip).toString(), r.value(col::Porta).toString(), r.value(col::Ns).toString());
    }
    return out;
}

// Builds the two arguments of one --add-module option. Several are joined with + for a run that
// adds more than one module.
QStringList add(const QString& module) { return {QStringLiteral("--add-module"), module}; }

}  // namespace

// Each test builds its own temporary folders and runs the tool as a child process, so cases share
// no database. Only runToolWith's runtime folder is shared.
class TstInitTool : public QObject {
    Q_OBJECT

private slots:
    // Stops the whole suite early, naming the path, when the tool is not where initTool looks.
    void initTestCase() { QVERIFY2(QFileInfo(initTool()).isExecutable(), qPrintable(initTool())); }

    // A change is stored once it is committed: another program reading Bd only
    // keeps it in the log for a while, which the tool says in one line.
    void changeWhileAnotherProgramReads_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("records");
        const QString casa = QStringLiteral("Casa@01 127.0.0.1:5000 12345");
        // Each row starts from a folder holding the settings row and one default ModuleRecord,
        // listed as casa. records is what modules() must return both during and after the reader.
        QTest::newRow("module added") << add(QStringLiteral("Doca:3:10.0.0.2:5001:54321")) << QStringLiteral("1234")
                                      << QStringList{casa, QStringLiteral("Doca@03 10.0.0.2:5001 54321")};
        // The default record sits at position "01", so --replace at 1 swaps it out and only Doca
        // remains.
        QTest::newRow("module replaced") << QStringList{QStringLiteral("--replace")} +
                                                add(QStringLiteral("Doca:1:10.0.0.2:5001:54321"))
                                         << QStringLiteral("1234")
                                         << QStringList{QStringLiteral("Doca@01 10.0.0.2:5001 54321")};
        // password is the Senha_software value expected afterwards: the fixture's 1234 for the
        // module rows, and nova for this one.
        QTest::newRow("password changed") << QStringList{QStringLiteral("--set-password"), QStringLiteral("nova")}
                                          << QStringLiteral("nova") << QStringList{casa};
    }
    void changeWhileAnotherProgramReads() {
        QFETCH(QStringList, args);
        QFETCH(QString, password);
        QFETCH(QStringList, records);
        test::DataFolder folder;
        folder.addModule(test::ModuleRecord{});
        {
            // The reader's open snapshot keeps the tool from folding the log back, so the
            // committed change stays in the -wal file and the tool prints foldBackWarning.
            test::OtherConnection reader(folder.db(), kReader);
            QVERIFY(reader.ok());
            const Run run = runTool(folder.path(), args);
            QCOMPARE(run.err, QStringList{foldBackWarning(folder)});
            QCOMPARE(run.exitCode, 0);
            QVERIFY(QFileInfo(folder.db() + QStringLiteral("-wal")).size() > 0);  // where the warning says
            // Read through a new connection while the snapshot is still open, which shows the
            // committed change is already visible to others.
            QCOMPARE(modules(folder), records);
        }
        // By here the reader has rolled back and closed, and the same data must still be read.
        QCOMPARE(folder.setting(col::Senha_software).toString(), password);
        QCOMPARE(modules(folder), records);
        // The next change by the tool, with nobody reading, folds the log back without a word.
        const Run next = runTool(folder.path(), {QStringLiteral("--set-password"), password});
        QCOMPARE(next.exitCode, 0);
        QCOMPARE(next.err, QStringList{});
        // QFileInfo reports 0 both for an emptied log and for a removed one; either passes.
        QCOMPARE(QFileInfo(folder.db() + QStringLiteral("-wal")).size(), 0);
    }

    // One module record per screen position: a taken position is refused with
    // nothing changed, unless --replace is given; all modules of a run or none.
    void onePositionOneRecord_data() {
        QTest::addColumn<QStringList>("existing");  // records already in the file, "Local@Posicao_tela"
        QTest::addColumn<QList<QStringList>>("runs");
        QTest::addColumn<int>("exitCode");   // of the last run
        QTest::addColumn<QString>("error");  // its stderr, one line; empty when none
        QTest::addColumn<QStringList>("records");
        const QString casa = QStringLiteral("Casa@03 127.0.0.1:5000 12345");
        const QString doca = QStringLiteral("Doca@03 10.0.0.2:5001 54321");
        // The refusal names the position as two digits, along with the local already stored there.
        const QString taken = QStringLiteral(
            "A posição 03 já tem o módulo \"Casa\"; nada foi alterado. Use --replace para substituí-lo.");
        const QStringList replace{QStringLiteral("--replace")};
        QTest::newRow("second module at a position")
            << QStringList{}
            << QList<QStringList>{add(QStringLiteral("Casa:3:127.0.0.1:5000:12345")),
                                  add(QStringLiteral("Doca:3:10.0.0.2:5001:54321"))}
            << 1 << taken << QStringList{casa};
        // 7 is stored as 07, and 07 then collides with it, so the expected message is the shared
        // one with 03 swapped for 07.
        QTest::newRow("7 and 07 are one position")
            << QStringList{}
            << QList<QStringList>{add(QStringLiteral("Casa:7:127.0.0.1:5000:12345")),
                                  add(QStringLiteral("Doca:07:10.0.0.2:5001:54321"))}
            << 1 << QString(taken).replace(QStringLiteral("03"), QStringLiteral("07"))
            << QStringList{QStringLiteral("Casa@07 127.0.0.1:5000 12345")};
        // The last run adds Sala at 4 and Doca at 3. The clash at 3 keeps Sala out as well, so
        // only casa is listed.
        QTest::newRow("all or nothing") << QStringList{}
                                        << QList<QStringList>{add(QStringLiteral("Casa:3:127.0.0.1:5000:12345")),
                                                              add(QStringLiteral("Sala:4:10.0.0.3:5002:11111")) +
                                                                  add(QStringLiteral("Doca:3:10.0.0.2:5001:54321"))}
                                        << 1 << taken << QStringList{casa};
        // Even with --replace, a position named twice in one run is refused. With no earlier runs
        // the file then holds no module at all.
        QTest::newRow("one position twice in a run")
            << QStringList{}
            << QList<QStringList>{replace + add(QStringLiteral("Sala:5:10.0.0.3:5002:11111")) +
                                  add(QStringLiteral("Doca:05:10.0.0.2:5001:54321"))}
            << 1 << QStringLiteral("A posição 05 aparece em mais de um --add-module; nada foi alterado.")
            << QStringList{};
        // 16 and 0 lie outside 1..15, "tres" is not digits, "+3" carries a sign, and "" is empty.
        // Each is expected to get the same message quoting the whole module.
        for (const char* position : {"16", "0", "tres", "+3", ""}) {
            const QString module = QStringLiteral("Doca:%1:10.0.0.2:5001:54321").arg(QLatin1String(position));
            QTest::addRow("position \"%s\"", position)
                << QStringList{} << QList<QStringList>{add(module)} << 1
                << QStringLiteral(
                       "Módulo inválido: \"%1\": A posição deve ser um número de 1 a 15. Nada foi "
                       "alterado.")
                       .arg(module)
                << QStringList{};
        }
        // "03" and "3" are one position, so --replace swaps Casa for Doca.
        QTest::newRow("replaced") << QStringList{}
                                  << QList<QStringList>{add(QStringLiteral("Casa:3:127.0.0.1:5000:12345")),
                                                        replace + add(QStringLiteral("Doca:03:10.0.0.2:5001:54321"))}
                                  << 0 << QString() << QStringList{doca};
        QTest::newRow("replace at a free position adds")
            << QStringList{}
            << QList<QStringList>{add(QStringLiteral("Casa:3:127.0.0.1:5000:12345")),
                                  replace + add(QStringLiteral("Doca:4:10.0.0.2:5001:54321"))}
            << 0 << QString() << QStringList{casa, QStringLiteral("Doca@04 10.0.0.2:5001 54321")};
        // Casa@03 and Sala@3 are two records at one position, written directly by addModule. A
        // single --replace leaves one Doca record, listed before Outro.
        QTest::newRow("replace leaves one record where there were two")
            << QStringList{QStringLiteral("Casa@03"), QStringLiteral("Sala@3"), QStringLiteral("Outro@05")}
            << QList<QStringList>{replace + add(QStringLiteral("Doca:3:10.0.0.2:5001:54321"))} << 0 << QString()
            << QStringList{doca, QStringLiteral("Outro@05 127.0.0.1:5000 12345")};
    }
    void onePositionOneRecord() {
        QFETCH(QStringList, existing);
        QFETCH(QList<QStringList>, runs);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        QFETCH(QStringList, records);
        test::DataFolder folder;
        for (const QString& record : existing) {
            test::ModuleRecord m;
            m.local = record.section(QLatin1Char('@'), 0, 0);
            m.posicao = record.section(QLatin1Char('@'), 1);
            folder.addModule(m);
        }
        // Every run except the last is setup and must exit 0; only the last run is checked for its
        // message and exit code.
        for (qsizetype i = 0; i + 1 < runs.size(); ++i) QCOMPARE(runTool(folder.path(), runs[i]).exitCode, 0);
        // before is read after the setup runs, so a refused last run must leave the values table
        // identical in every row and column.
        const QList<QVariantMap> before = folder.rows(kValoresTable);

        const Run last = runTool(folder.path(), runs.last());
        QCOMPARE(last.err, error.isEmpty() ? QStringList{} : QStringList{error});
        QCOMPARE(last.exitCode, exitCode);
        if (exitCode != 0) QCOMPARE(folder.rows(kValoresTable), before);
        QCOMPARE(modules(folder), records);
    }

    // Whatever the location editor would refuse, and whatever the command line
    // gets wrong, is refused with one message, the exit status 1 and nothing
    // written: a new folder is not made, an existing one keeps every byte.
    void badArguments_data() {
        // false means the run targets nova/ under a fresh empty base directory, which must still
        // be empty afterwards.
        QTest::addColumn<bool>("existing");  // run on a prepared folder (else on one not made yet)
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");  // the whole of stderr
        // Every refused value ends with this sentence. The usage errors and option conflicts
        // further down do not carry it.
        const QString kept = QStringLiteral(" Nada foi alterado.");
        // module(name, m, wrong) adds a new-folder row whose only option is --add-module m,
        // expecting the invalid-module message built from m and wrong.
        const auto module = [&](const char* name, const QString& m, const QString& wrong) {
            QTest::newRow(name) << false << add(m)
                                << QStringLiteral("Módulo inválido: \"%1\": %2").arg(m, wrong) + kept;
        };
        const QString port = QStringLiteral("A porta deve ser um número de 1 a 65535.");
        const QString serial = QStringLiteral("O número de série (ID) deve conter 5 dígitos");
        module("port 0", QStringLiteral("Sala:1:10.0.0.2:0:12345"), port);
        module("port -1", QStringLiteral("Sala:1:10.0.0.2:-1:12345"), port);
        module("port 70000", QStringLiteral("Sala:1:10.0.0.2:70000:12345"), port);
        module("port abc", QStringLiteral("Sala:1:10.0.0.2:abc:12345"), port);
        // The serial rows append the final period themselves.
        module("serial ab;cd", QStringLiteral("Sala:1:10.0.0.2:5000:ab;cd"), serial + QLatin1Char('.'));
        module("serial not ASCII", QStringLiteral("Sala:1:10.0.0.2:5000:ééééé"), serial + QLatin1Char('.'));
        module("empty location", QStringLiteral(":1:10.0.0.2:5000:12345"), QStringLiteral("Preencha o local."));
        module("empty host", QStringLiteral("Sala:1::5000:12345"),
               QStringLiteral("Preencha o endereço (IP ou domínio)."));
        module("the command word", QStringLiteral("zerar:1:10.0.0.2:5000:12345"),
               QStringLiteral("O nome \"zerar\" é reservado. Escolha outro nome para o local."));
        // A host of 33 characters is one over the 32 the message allows.
        module("host of 33", QStringLiteral("Sala:1:%1:5000:12345").arg(QString(33, QLatin1Char('h'))),
               QStringLiteral("O endereço (IP ou domínio) deve ter no máximo 32 caracteres."));
        const QString longName = QString(100 * 1024, QLatin1Char('x'));
        QTest::newRow("a 100 KB name")
            << false << add(longName + QStringLiteral(":1:10.0.0.2:5000:12345"))
            << QStringLiteral("Módulo inválido: \"%1… (102422 caracteres)\": O local deve ter no máximo 17 caracteres.")
                       .arg(QString(60, QLatin1Char('x'))) +
                   kept;
        // Four fields instead of five get the format hint instead of a field error.
        QTest::newRow("four fields") << false << add(QStringLiteral("Sala:1:10.0.0.2:5000"))
                                     << QStringLiteral(
                                            "Módulo inválido: \"Sala:1:10.0.0.2:5000\" (use "
                                            "LOCAL:POSIÇÃO:ENDEREÇO:PORTA:SÉRIE). Nada foi alterado.");
        // The one bad module of several keeps the good ones out too.
        QTest::newRow("one bad of two") << true
                                        << add(QStringLiteral("Sala:2:10.0.0.2:5000:12345")) +
                                               add(QStringLiteral("Doca:3:10.0.0.2:65536:12345"))
                                        << QStringLiteral("Módulo inválido: \"Doca:3:10.0.0.2:65536:12345\": ") + port +
                                               kept;

        // The limit in the message is 12, so a 13-digit value is the shortest one that is too
        // long.
        const QString tooLong = QStringLiteral("A senha de acesso deve ter no máximo 12 caracteres.");
        const QString badChars = QStringLiteral(
            "A senha de acesso contém caracteres inválidos (quebra de linha, controle ou texto que não é UTF-8).");
        // password rows put the tool name and the option before the problem. existing picks a
        // prepared folder for --set-password and a new one for --password.
        const auto password = [&](const char* name, bool existing, const QString& option, const QString& value,
                                  const QString& wrong) {
            QTest::newRow(name) << existing << QStringList{option, value}
                                << QStringLiteral("painel-r2t6-init: %1: %2").arg(option, wrong) + kept;
        };
        const QString set = QStringLiteral("--set-password");
        password("new password of 13", true, set, QStringLiteral("1234567890123"), tooLong);
        password("new password with a line end", true, set, QStringLiteral("12\n34"), badChars);
        password("new password empty", true, set, QString(), QStringLiteral("Preencha a senha de acesso."));
        password("first password of 13", false, QStringLiteral("--password"), QStringLiteral("1234567890123"), tooLong);

        // usage rows expect the tool name and the problem, then a pointer to --help on a second
        // line, without the sentence about nothing being changed.
        const auto usage = [](const char* name, const QStringList& args, const QString& wrong) {
            QTest::newRow(name) << false << args
                                << QStringLiteral("painel-r2t6-init: %1\nUse --help para ver as opções.").arg(wrong);
        };
        usage("unknown option", {QStringLiteral("--bogus")}, QStringLiteral("opção desconhecida: --bogus"));
        usage("unknown short option", {QStringLiteral("-f")}, QStringLiteral("opção desconhecida: -f"));
        usage("value missing", {QStringLiteral("--password")}, QStringLiteral("falta o valor de --password (senha)"));
        usage("value to a switch", {QStringLiteral("--force=sim")}, QStringLiteral("a opção --force não leva valor"));
        usage("stray argument", {QStringLiteral("Bd")},
              QStringLiteral("argumento inesperado: \"Bd\" (só há opções; veja --help)"));
        // Bytes that are not UTF-8 reach the program as U+FFFD: what was meant is lost.
        usage("new password not UTF-8", {QStringLiteral("--set-password"), kBytes + QStringLiteral("12\\377")},
              QStringLiteral("argumento que não é texto UTF-8 válido: \"12\uFFFD\""));
        usage("first password not UTF-8", {QStringLiteral("--password"), kBytes + QStringLiteral("\\303\\050")},
              QStringLiteral("argumento que não é texto UTF-8 válido: \"\uFFFD(\""));
        usage("module not UTF-8", {QStringLiteral("--add-module"), kBytes + QStringLiteral("Sala\\377:1:h:5000:12345")},
              QStringLiteral("argumento que não é texto UTF-8 válido: \"Sala\uFFFD:1:h:5000:12345\""));
        // Given once as two words and once with "=", --password still counts as twice.
        usage("option twice", {QStringLiteral("--password"), QStringLiteral("a"), QStringLiteral("--password=b")},
              QStringLiteral("a opção --password foi dada mais de uma vez"));

        // An option the command does not use is refused rather than ignored.
        QTest::newRow("--replace alone") << false << QStringList{QStringLiteral("--replace")}
                                         << QStringLiteral("painel-r2t6-init: --replace só vale com --add-module.");
        // Run on the prepared folder, where --add-module alone would succeed, so the refusal comes
        // from the pairing with --force.
        QTest::newRow("--force with --add-module")
            << true << QStringList{QStringLiteral("--force")} + add(QStringLiteral("Sala:2:10.0.0.2:5000:12345"))
            << QStringLiteral("painel-r2t6-init: --force não vale com --add-module.");
        QTest::newRow("two commands") << true
                                      << QStringList{QStringLiteral("--set-password"), QStringLiteral("nova")} +
                                             add(QStringLiteral("Sala:2:10.0.0.2:5000:12345"))
                                      << QStringLiteral(
                                             "painel-r2t6-init: --add-module e --set-password não podem ser usadas "
                                             "juntas.");
        // badArguments fills %1 with the folder path, which ends in "/", so the message names
        // <folder>Bd.
        QTest::newRow("--password for a folder that exists")
            << true
            << QStringList{QStringLiteral("--password"), QStringLiteral("nova")} +
                   add(QStringLiteral("Sala:2:10.0.0.2:5000:12345"))
            << QStringLiteral(
                   "--password vale só para uma pasta de dados nova; o banco de dados %1Bd já existe e "
                   "nada foi alterado. Para trocar a senha use --set-password.");
        // Run where no folder exists: --set-password needs an existing database and must not
        // create the folder.
        QTest::newRow("new password without a database")
            << false << QStringList{QStringLiteral("--set-password"), QStringLiteral("nova")}
            << QStringLiteral(
                   "O banco de dados %1Bd não existe; nada foi alterado. Crie-o com painel-r2t6-init "
                   "--password SENHA.");
    }
    void badArguments() {
        QFETCH(bool, existing);
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        // A prepared folder with one module is built for every row, but it is used only when
        // existing is true.
        test::DataFolder prepared;
        prepared.addModule(test::ModuleRecord{});
        QTemporaryDir base;
        // nova/ is not created here. For new-folder rows, base must still be empty after the run.
        const QString folder = existing ? prepared.path() : base.filePath(QStringLiteral("nova/"));
        const QMap<QString, QByteArray> before = contents(folder);

        const Run run = runTool(folder, args);
        // The whole of stderr is compared, with exactly one trailing newline. For messages without
        // %1, arg returns the text unchanged.
        QCOMPARE(QString::fromUtf8(run.rawErr), error.arg(folder) + QLatin1Char('\n'));
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QStringList{});
        if (existing)
            QVERIFY(contents(folder) == before);
        else
            QCOMPARE(QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    }

    // An empty --dir names no folder: refused before anything is looked at
    // (it once meant the root of the drive).
    void emptyFolderIsRefused() {
        // An empty string and a single space both count as naming no folder.
        for (const QString& dir : {QString(), QStringLiteral(" ")}) {
            const Run run = runToolWith({QStringLiteral("--dir"), dir});
            QCOMPARE(run.err, QStringList{QStringLiteral("painel-r2t6-init: --dir precisa de uma pasta; nada foi "
                                                         "alterado.")});
            QCOMPARE(run.exitCode, 1);
        }
        // Checks that no Bd appeared at the root of the filesystem.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/Bd")));
    }

    // The help is Portuguese from its first word, and lists every option.
    void helpIsPortuguese() {
        // Runs with no --dir, and still expects exit 0 and the help on stdout.
        const Run run = runToolWith({QStringLiteral("--help")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.value(0), QStringLiteral("Uso: painel-r2t6-init [opções]"));
        QVERIFY(run.out.contains(QStringLiteral("Opções:")));
        const QString all = run.out.join(QLatin1Char('\n'));
        // Words from an English default help text must not appear anywhere in the output.
        for (const char* english : {"Usage", "Options:", "Displays", "help on", "Unknown", "version"})
            QVERIFY2(!all.contains(QLatin1String(english)), english);
        // Options that take values are listed with their placeholder. fromUtf8 is needed because
        // "<módulo>" is not ASCII.
        for (const char* option : {"--help", "--dir <pasta>", "--password <senha>", "--force", "--if-missing",
                                   "--set-password <senha>", "--add-module <módulo>", "--replace"})
            QVERIFY2(all.contains(QString::fromUtf8(option)), option);
    }

    // Without a session's runtime folder the tool says only what it has to say.
    void quietWithoutARuntimeFolder() {
        test::DataFolder folder;
        for (const QStringList& args :
             {QStringList{QStringLiteral("--help")},
              QStringList{QStringLiteral("--dir"), folder.path(), QStringLiteral("--check")}}) {
            // With the runtime folder removed, both the help and a --check on a provisioned folder
            // must exit 0 with nothing on stderr.
            const Run run = runToolWith(args, false);
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.err, QStringList());
        }
    }

    // A storage message keeps its hint on a line of its own: a bare carriage
    // return would send a terminal back over the start of the line.
    void storageTextsUseLineEnds() {
        test::DataFolder folder;
        // BEGIN IMMEDIATE holds the write lock for the test's duration, so --set-password fails
        // with a storage error.
        test::OtherConnection writer(folder.db(), test::kWriteLock);
        QVERIFY(writer.ok());
        const Run run = runTool(folder.path(), {QStringLiteral("--set-password"), QStringLiteral("nova")});
        QCOMPARE(run.exitCode, 1);
        // rawErr is checked because a carriage return inside a line would not show in the split
        // lists.
        QVERIFY2(!run.rawErr.contains('\r'), run.rawErr.constData());
        // The hint is expected as the second stderr line; the first line is not compared.
        QCOMPARE(run.err.value(1), QStringLiteral("O banco de dados está em uso por outro programa. Tente novamente."));
    }

    // While a panel runs on the folder (it holds the folder's lock) or another
    // launcher or tool prepares it, or where the folder's lock cannot be taken
    // (a panel there would go unseen), every command that writes is refused
    // and every file keeps its bytes; --force never deletes Bd under a panel.
    void busyFolderIsLeftAlone_data() {
        QTest::addColumn<QString>("holder");  // "panel", "preparer", or "none": painel.lock cannot be opened
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        // Every command is tried under each of the three holders, and each row expects exit 1. An
        // empty argument list stands for creating a new folder.
        const QList<std::pair<const char*, QStringList>> commands{
            {"--force", {QStringLiteral("--force")}},
            {"--set-password", {QStringLiteral("--set-password"), QStringLiteral("nova")}},
            {"--add-module", add(QStringLiteral("Sala:2:10.0.0.2:5000:12345"))},
            {"--replace", QStringList{QStringLiteral("--replace")} + add(QStringLiteral("Sala:1:10.0.0.2:5000:1"
                                                                                        "2345"))},
            {"new folder", {}},
        };
        for (const auto& [name, args] : commands) {
            QTest::addRow("panel open, %s", name) << QStringLiteral("panel") << args << 1;
            QTest::addRow("being prepared, %s", name) << QStringLiteral("preparer") << args << 1;
            QTest::addRow("no lock, %s", name) << QStringLiteral("none") << args << 1;
        }
        // Nothing to write: not refused.
        QTest::newRow("panel open, --if-missing")
            << QStringLiteral("panel") << QStringList{QStringLiteral("--if-missing")} << 0;
    }
    void busyFolderIsLeftAlone() {
        QFETCH(QString, holder);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        test::DataFolder folder;
        folder.addModule(test::ModuleRecord{});
        // An empty args list selects the new-folder case, run on nova/, which is made empty first
        // so a lock can be taken in it.
        const bool newFolder = args.isEmpty();
        QTemporaryDir base;
        const QString path = newFolder ? base.filePath(QStringLiteral("nova/")) : folder.path();
        if (newFolder) QVERIFY(QDir().mkpath(path));
        // The locks take a std::filesystem path. cleanPath drops the trailing slash, and the
        // UTF-16 conversion keeps non-ASCII folder names intact.
        const std::filesystem::path fs(QDir::cleanPath(path).toStdU16String());
        PreparationLock preparer;
        InstanceLock panel;
        const QString lockFile = QDir(path).filePath(QStringLiteral("painel.lock"));
        // For "none", a directory takes painel.lock's name so the tool cannot open it as a file.
        // Any lock file already there is removed first.
        if (holder == u"none") {
            QFile::remove(lockFile);
            QVERIFY(QDir().mkdir(lockFile));
        } else {
            // The preparation lock is tried with a zero wait, so the row fails at once if
            // something else already holds it.
            QVERIFY(holder == u"preparer" ? preparer.acquire(fs, std::chrono::milliseconds(0)) && preparer.held()
                                          : panel.acquire(fs) && panel.held());
        }
        // The snapshot is taken with the lock already held. contents skips painel.lock, so only
        // the other files are compared.
        const QMap<QString, QByteArray> before = contents(path);

        const Run run = runTool(path, args);
        QCOMPARE(run.exitCode, exitCode);
        if (exitCode != 0) {
            const QString said =
                holder == u"preparer"
                    ? QStringLiteral(
                          "Outro programa (o painel sendo aberto pela primeira vez, ou esta ferramenta) está "
                          "preparando a pasta de dados %1; nada foi alterado. Tente de novo quando ele terminar.")
                : holder == u"panel"
                    ? QStringLiteral(
                          "O Painel R2T6 está aberto com a pasta de dados %1; nada foi alterado. Feche o painel e "
                          "tente de novo.")
                    : QStringLiteral(
                          "Não foi possível travar a pasta de dados %1 (painel.lock não pôde ser aberto, ou a pasta "
                          "não aceita a trava): um painel aberto nela não seria percebido. Nada foi alterado.");
            // %1 is the folder path as passed to --dir, trailing slash included.
            QCOMPARE(run.err, QStringList{said.arg(path)});
        } else {
            QCOMPARE(run.err, QStringList{});
        }
        // Even the accepted --if-missing run must leave every file as it was.
        QVERIFY(contents(path) == before);

        // Once the panel has closed, the same command goes through.
        preparer.release();
        panel.release();
        if (holder == u"none") QVERIFY(QDir().rmdir(lockFile));
        QCOMPARE(runTool(path, args).exitCode, 0);
    }

    // Folders side by side share the preparation lock: a tool working on the
    // one next door for a moment is waited for, not taken for a panel.
    void neighbourIsWaitedFor() {
        QTemporaryDir base;
        // nova and vizinha sit side by side under base; the tool is pointed at nova while
        // vizinha's preparation lock is held.
        const QString next = base.filePath(QStringLiteral("vizinha"));
        PreparationLock neighbour;
        QVERIFY(neighbour.acquire(std::filesystem::path(next.toStdU16String()), std::chrono::milliseconds(0)));
        QProcess tool;
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(initTool(), {QStringLiteral("--dir"), base.filePath(QStringLiteral("nova"))});
        QVERIFY(tool.waitForStarted());
        QVERIFY(!tool.waitForFinished(300));  // waiting for the neighbour
        neighbour.release();
        // Once the neighbour is released, the tool must finish within 10 s and create nova/Bd,
        // which shows it waited instead of giving up.
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY(QFileInfo::exists(base.filePath(QStringLiteral("nova/Bd"))));
    }

    // --password sets the access password of the folder that --add-module makes.
    void passwordOfANewFolderWithModules() {
        QTemporaryDir base;
        const QString path = base.filePath(QStringLiteral("nova/"));
        // nova/ does not exist yet. One run creates it with the given password and adds Sala at
        // position 2, which the output prints as 02.
        const Run run = runTool(path, QStringList{QStringLiteral("--password"), QStringLiteral("segredo")} +
                                          add(QStringLiteral("Sala:2:10.0.0.2:5000:12345")));
        QCOMPARE(run.err, QStringList{});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains(QStringLiteral("Módulo Sala cadastrado na posição 02")));
        // The file is read back through the program's own table layer, not through raw SQLite.
        Database conn(databasePath(path));
        Table t(conn, kValoresTable);
        t.open();
        // Two rows: the settings row, then the one module record.
        QCOMPARE(t.recordCount(), 2);
        t.first();
        QCOMPARE(t.asText(col::Senha_software), QStringLiteral("segredo"));
    }

    // --replace rewrites one record and names every record it takes the place of.
    void replaceNamesEveryRecordItRemoves() {
        test::DataFolder folder;
        // "03" and "3" are one position, so two records share it before the tool runs.
        for (const auto& [local, posicao] : {std::pair{"Casa", "03"}, {"Sala", "3"}, {"Outro", "05"}}) {
            test::ModuleRecord m;
            m.local = QString::fromLatin1(local);
            m.posicao = QString::fromLatin1(posicao);
            folder.addModule(m);
        }
        const Run run = runTool(folder.path(), QStringList{QStringLiteral("--replace")} +
                                                   add(QStringLiteral("Doca:3:10.0.0.2:5001:54321")) +
                                                   add(QStringLiteral("Novo:4:10.0.0.2:5001:54321")));
        QCOMPARE(run.exitCode, 0);
        // stdout has one line per added module; only the replacing one names the records it
        // removed.
        QCOMPARE(run.out, (QStringList{QStringLiteral("Módulo Doca cadastrado na posição 03 (substituiu \"Casa\" e "
                                                      "\"Sala\")"),
                                       QStringLiteral("Módulo Novo cadastrado na posição 04")}));
        // Doca is listed first in table order, and Novo, a new record, comes after Outro.
        QCOMPARE(modules(folder), (QStringList{QStringLiteral("Doca@03 10.0.0.2:5001 54321"),
                                               QStringLiteral("Outro@05 127.0.0.1:5000 12345"),
                                               QStringLiteral("Novo@04 10.0.0.2:5001 54321")}));
    }

    // The history is the record of what happened: --force replaces Bd and
    // keeps it. One that is not the panel's stops a new folder before
    // anything is made, naming it.
    void historyOfAPreparedFolder() {
        test::DataFolder folder;
        EventRecord event;
        // One event goes into the history file before --force. eventCount must still be 1 after
        // the run.
        event.columns = QStringList{QStringLiteral("0"), QStringLiteral("Conexão"), QStringLiteral("Conectado a Sala")};
        event.local = QStringLiteral("Sala");
        event.utcMs = 1797148800000;
        {
            // The scope closes the HistoryFile before the tool runs, so the event is on disk when
            // --force starts.
            HistoryFile history(historyPath(folder.path()), HistoryFile::Mode::Write);
            appendEvents(history, {event});
        }
        Run run = runTool(folder.path(), {QStringLiteral("--force")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(HistoryFile(historyPath(folder.path()), HistoryFile::Mode::Read).eventCount(), qint64(1));

        QTemporaryDir base;
        const QString fresh = base.filePath(QStringLiteral("nova/"));
        QVERIFY(QDir().mkpath(fresh));
        // The history path in an empty new folder gets a SQLite database holding an unrelated
        // table, with no Bd beside it.
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(historyPath(fresh).toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "CREATE TABLE notas(texto)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        // Creating the folder there must stop with exit 1, and the message must call the file
        // foreign.
        run = runTool(fresh, {});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.join(u'\n').contains(QStringLiteral("(é de outro programa)")),
                 qPrintable(run.err.join(u'\n')));
        // Only Historico may remain, so neither Bd nor any other file was made.
        QCOMPARE(contents(fresh).keys(), QStringList{QStringLiteral("Historico")});
    }
};

// QTEST_MAIN provides main and the application object, so the QProcess runs and event waits in the
// slots work.
QTEST_MAIN(TstInitTool)
#include "tst_inittool.moc"
