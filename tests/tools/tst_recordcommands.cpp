// The record commands of the provisioning tool, run as the operator runs them:
// what they write, what they say and their exit status.

#include "storage/soundness.h"
#include "support/testsupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace r2t6;

namespace {

QString initTool() {
    return QFileInfo(qEnvironmentVariable("R2T6_SIM")).absolutePath() + QStringLiteral("/painel-r2t6-init");
}

struct Run {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

Run runTool(const QStringList& args, QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) {
    static QTemporaryDir runtime;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(initTool(), args);
    Run run;
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit) return run;
    run.exitCode = tool.exitCode();
    run.out = tool.readAllStandardOutput();
    run.err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}
}  // namespace

class TstRecordCommands : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(QFileInfo(initTool()).isExecutable(), qPrintable(initTool())); }

    // Each command on a folder with two events, a file "existente" already in
    // the output folder and a damaged copy "ruim": (arguments, status, text
    // expected in the output).
    void commands_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("export to stdout") << QStringList{"--export-events", "-"} << 0
                                          << QStringLiteral(
                                                 "\uFEFFN;Evento;Estado;Data;Hora;IP;ID;Obs\r\n"
                                                 "0;Conexão;Conectado a Recepção;");
        QTest::newRow("export to file") << QStringList{"--export-events", "@/eventos.csv"} << 0
                                        << QStringLiteral("2 evento(s) exportado(s) para");
        QTest::newRow("export over a file") << QStringList{"--export-events", "@/existente"} << 1
                                            << QStringLiteral("já existe; nada foi gravado. Use --overwrite");
        QTest::newRow("export, bad date") << QStringList{"--export-events", "-", "--from", "31/02/2026"} << 1
                                          << QStringLiteral("Data inválida em --from: 31/02/2026");
        QTest::newRow("export, range before") << QStringList{"--export-events", "-", "--to", "01/01/2020"} << 0
                                              << QStringLiteral("\uFEFFN;Evento;Estado;Data;Hora;IP;ID;Obs\r\n");
        QTest::newRow("backup") << QStringList{"--backup", "@/copia.db"} << 0
                                << QStringLiteral("Cópia de segurança gravada e conferida em");
        QTest::newRow("backup over a file")
            << QStringList{"--backup", "@/existente"} << 1 << QStringLiteral("já existe; nada foi gravado");
        QTest::newRow("backup, overwrite")
            << QStringList{"--backup", "@/existente", "--overwrite"} << 0 << QStringLiteral("gravada e conferida");
        QTest::newRow("check") << QStringList{"--check"} << 0 << QStringLiteral("Nenhum problema encontrado em");
        QTest::newRow("check a damaged copy")
            << QStringList{"--check", "--file", "@/ruim"} << 1 << QStringLiteral("Problemas encontrados em");
        QTest::newRow("restore a damaged copy")
            << QStringList{"--restore", "@/ruim"} << 1 << QStringLiteral("não foi restaurada; nada foi alterado");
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
        folder.exec(
            QStringLiteral("INSERT INTO BD_Eventos (Indice, Tipo_evento, \"Descrição\", Data_evento) "
                           "VALUES (0, 'Conexão', 'Conectado a Recepção', '13/12/2026'), "
                           "(1, 'Saída', 'Recepção: S1 ligada', '13/12/2026')"));
        folder.setSetting(QStringLiteral("Ultimo_indice_registrado"), 2);
        QTemporaryDir out;
        QFile existing(out.filePath(QStringLiteral("existente")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("antigo");
        existing.close();
        QFile bad(out.filePath(QStringLiteral("ruim")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("SQLite format 3");
        bad.close();
        for (QString& a : args) a.replace(QStringLiteral("@"), out.path());

        const Run run = runTool(QStringList{QStringLiteral("--dir"), folder.path()} + args);
        QCOMPARE(run.exitCode, status);
        // As bytes: decoding would drop the byte-order mark.
        const QByteArray all = run.out + run.err.toUtf8();
        QVERIFY2(all.contains(said.toUtf8()), all.constData());
        if (args.contains(QStringLiteral("--backup")) && status == 0)
            QVERIFY(databaseProblems(args.value(args.indexOf(QStringLiteral("--backup")) + 1)).isEmpty());
        if (!args.contains(QStringLiteral("--overwrite"))) {
            QFile kept(existing.fileName());
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("antigo"));
        }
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
        opener.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(opened).toUtf8());
        opener.close();
        opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.insert(QStringLiteral("PATH"),
                   home.filePath(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        for (int run = 0; run < 2; ++run) {
            const Run r = runTool({QStringLiteral("--dir"), folder.path(), QStringLiteral("--export-report")}, env);
            QCOMPARE(r.exitCode, 0);
        }
        const QStringList made = QDir(home.filePath(QStringLiteral("Documents"))).entryList(QDir::Files);
        QCOMPARE(made.size(), 2);  // the second of the same minute under a name of its own
        QVERIFY2(QRegularExpression(QStringLiteral("^Relatorio R2T6 \\d{4}-\\d{2}-\\d{2} \\d{4}( \\(2\\))?\\.csv$"))
                     .match(made.value(1))
                     .hasMatch(),
                 qPrintable(made.join(u',')));
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(opened).size() > 0; }, 5000));
        QFile said(opened);
        QVERIFY(said.open(QIODevice::ReadOnly));
        QVERIFY(
            QString::fromUtf8(said.readAll()).startsWith(home.filePath(QStringLiteral("Documents/Relatorio R2T6 "))));
    }

    // A day's copy each run; copies of that name older than the days kept go,
    // nothing else in the folder does.
    void dailyBackupKeepsTheLastDays() {
        test::DataFolder folder;
        QTemporaryDir out;
        const QDate today = QDate::currentDate();
        auto daily = [&](int daysAgo) {
            return out.filePath(QStringLiteral("Bd-%1.db").arg(today.addDays(-daysAgo).toString(Qt::ISODate)));
        };
        for (int d = 0; d <= 9; ++d) {
            QFile f(daily(d));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QFile other(out.filePath(QStringLiteral("Bd-notas.db")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        const Run r = runTool({QStringLiteral("--dir"), folder.path(), QStringLiteral("--daily-backup"), out.path(),
                               QStringLiteral("--keep-days"), QStringLiteral("3")});
        QCOMPARE(r.exitCode, 0);
        for (int d = 0; d <= 9; ++d) QCOMPARE(QFileInfo::exists(daily(d)), d < 3);
        QVERIFY(other.exists());
        QVERIFY(databaseProblems(daily(0)).isEmpty());  // today's, made again
    }
};

QTEST_MAIN(TstRecordCommands)
#include "tst_recordcommands.moc"
