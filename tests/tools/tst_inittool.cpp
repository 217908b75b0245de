// The provisioning tool run as its own process on a data folder in a temp dir:
// what it reports and what the database file holds afterwards.

#include "storage/modulerecords.h"
#include "support/testsupport.h"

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
    return QFileInfo(qEnvironmentVariable("R2T6_SIM")).absolutePath() + QStringLiteral("/painel-r2t6-init");
}

struct Run {
    int exitCode = -1;
    QStringList err;  // lines written to stderr
};

Run runTool(const QString& folder, const QStringList& args) {
    // Qt's own notice about a missing runtime folder would mix with what the tool says.
    static QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(initTool(), QStringList{QStringLiteral("--dir"), folder} + args);
    Run run;
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit) return run;
    run.exitCode = tool.exitCode();
    run.err = QString::fromUtf8(tool.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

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
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QVariantMap& r = rows[i];
        out << QStringLiteral("%1@%2 %3:%4 %5")
                   .arg(r.value(col::Local).toString(), r.value(col::Posicao_tela).toString(),
                        r.value(col::Ip).toString(), r.value(col::Porta).toString(), r.value(col::Ns).toString());
    }
    return out;
}

QStringList add(const QString& module) { return {QStringLiteral("--add-module"), module}; }

}  // namespace

class TstInitTool : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(QFileInfo(initTool()).isExecutable(), qPrintable(initTool())); }

    // A change is stored once it is committed: another program reading Bd only
    // keeps it in the log for a while, which the tool says in one line.
    void changeWhileAnotherProgramReads_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("records");
        const QString casa = QStringLiteral("Casa@01 127.0.0.1:5000 12345");
        QTest::newRow("module added") << add(QStringLiteral("Doca:3:10.0.0.2:5001:54321")) << QStringLiteral("1234")
                                      << QStringList{casa, QStringLiteral("Doca@03 10.0.0.2:5001 54321")};
        QTest::newRow("module replaced") << QStringList{QStringLiteral("--replace")} +
                                                add(QStringLiteral("Doca:1:10.0.0.2:5001:54321"))
                                         << QStringLiteral("1234")
                                         << QStringList{QStringLiteral("Doca@01 10.0.0.2:5001 54321")};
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
            test::OtherConnection reader(folder.db(), kReader);
            QVERIFY(reader.ok());
            const Run run = runTool(folder.path(), args);
            QCOMPARE(run.err, QStringList{foldBackWarning(folder)});
            QCOMPARE(run.exitCode, 0);
            QVERIFY(QFileInfo(folder.db() + QStringLiteral("-wal")).size() > 0);  // where the warning says
            QCOMPARE(modules(folder), records);
        }
        QCOMPARE(folder.setting(col::Senha_software).toString(), password);
        QCOMPARE(modules(folder), records);
        // The next change by the tool, with nobody reading, folds the log back without a word.
        const Run next = runTool(folder.path(), {QStringLiteral("--set-password"), password});
        QCOMPARE(next.exitCode, 0);
        QCOMPARE(next.err, QStringList{});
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
        const QString taken = QStringLiteral(
            "A posição 03 já tem o módulo \"Casa\"; nada foi alterado. Use --replace para substituí-lo.");
        const QStringList replace{QStringLiteral("--replace")};
        QTest::newRow("second module at a position")
            << QStringList{}
            << QList<QStringList>{add(QStringLiteral("Casa:3:127.0.0.1:5000:12345")),
                                  add(QStringLiteral("Doca:3:10.0.0.2:5001:54321"))}
            << 1 << taken << QStringList{casa};
        QTest::newRow("7 and 07 are one position")
            << QStringList{}
            << QList<QStringList>{add(QStringLiteral("Casa:7:127.0.0.1:5000:12345")),
                                  add(QStringLiteral("Doca:07:10.0.0.2:5001:54321"))}
            << 1 << QString(taken).replace(QStringLiteral("03"), QStringLiteral("07"))
            << QStringList{QStringLiteral("Casa@07 127.0.0.1:5000 12345")};
        QTest::newRow("all or nothing") << QStringList{}
                                        << QList<QStringList>{add(QStringLiteral("Casa:3:127.0.0.1:5000:12345")),
                                                              add(QStringLiteral("Sala:4:10.0.0.3:5002:11111")) +
                                                                  add(QStringLiteral("Doca:3:10.0.0.2:5001:54321"))}
                                        << 1 << taken << QStringList{casa};
        QTest::newRow("one position twice in a run")
            << QStringList{}
            << QList<QStringList>{replace + add(QStringLiteral("Sala:5:10.0.0.3:5002:11111")) +
                                  add(QStringLiteral("Doca:05:10.0.0.2:5001:54321"))}
            << 1 << QStringLiteral("A posição 05 aparece em mais de um --add-module; nada foi alterado.")
            << QStringList{};
        for (const char* position : {"16", "0", "tres"}) {
            const QString module = QStringLiteral("Doca:%1:10.0.0.2:5001:54321").arg(QLatin1String(position));
            QTest::addRow("position %s", position)
                << QStringList{} << QList<QStringList>{add(module)} << 1
                << QStringLiteral(
                       "Módulo inválido: %1 (use LOCAL:POSIÇÃO:ENDEREÇO:PORTA:SÉRIE, posição de 1 a 15, "
                       "série com 5 caracteres)")
                       .arg(module)
                << QStringList{};
        }
        QTest::newRow("replaced") << QStringList{}
                                  << QList<QStringList>{add(QStringLiteral("Casa:3:127.0.0.1:5000:12345")),
                                                        replace + add(QStringLiteral("Doca:03:10.0.0.2:5001:54321"))}
                                  << 0 << QString() << QStringList{doca};
        QTest::newRow("replace at a free position adds")
            << QStringList{}
            << QList<QStringList>{add(QStringLiteral("Casa:3:127.0.0.1:5000:12345")),
                                  replace + add(QStringLiteral("Doca:4:10.0.0.2:5001:54321"))}
            << 0 << QString() << QStringList{casa, QStringLiteral("Doca@04 10.0.0.2:5001 54321")};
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
        for (qsizetype i = 0; i + 1 < runs.size(); ++i) QCOMPARE(runTool(folder.path(), runs[i]).exitCode, 0);
        const QList<QVariantMap> before = folder.rows(kValoresTable);

        const Run last = runTool(folder.path(), runs.last());
        QCOMPARE(last.err, error.isEmpty() ? QStringList{} : QStringList{error});
        QCOMPARE(last.exitCode, exitCode);
        if (exitCode != 0) QCOMPARE(folder.rows(kValoresTable), before);
        QCOMPARE(modules(folder), records);
    }
};

QTEST_MAIN(TstInitTool)
#include "tst_inittool.moc"
