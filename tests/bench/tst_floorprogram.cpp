// The bare poller as a program of its own (r2t6-floor), run as a process
// against the module simulator: what the modules receive from it, and how it
// refuses what it cannot poll.

#include "link/frames.h"
#include "storage/modulerecords.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

using namespace r2t6;

namespace {

QString serialOf(int index) { return QString::number(20001 + index); }

// The program until the test ends; killed then, as a script ends it.
class FloorProcess {
public:
    explicit FloorProcess(const QStringList& args) {
        proc_.start(QStringLiteral(R2T6_FLOOR_PATH), args);
        proc_.waitForStarted(5000);
    }
    ~FloorProcess() {
        proc_.kill();
        proc_.waitForFinished(3000);
    }
    QString waitLine(int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (!proc_.canReadLine() && proc_.state() == QProcess::Running && t.elapsed() < timeoutMs)
            proc_.waitForReadyRead(50);
        return QString::fromUtf8(proc_.readLine()).trimmed();
    }

private:
    QProcess proc_;
};

}  // namespace

class TestFloorProgram : public QObject {
    Q_OBJECT
private slots:
    void pollsEveryModuleWithItsSerial_data();
    void pollsEveryModuleWithItsSerial();
    void refusesWhatItCannotPoll_data();
    void refusesWhatItCannotPoll();
    void durableFloorRecordsEveryChange();
    void durableFloorRefusesAMissingFile();
};

void TestFloorProgram::pollsEveryModuleWithItsSerial_data() {
    QTest::addColumn<int>("modules");
    QTest::newRow("one") << 1;
    QTest::newRow("fifteen, as the bench runs it") << 15;
}

// Each module gets the status request of its own serial, one a step: a serial
// handed to the wrong port, a module left out or a poll faster or slower than
// the panel's 300 ms shows here.
void TestFloorProgram::pollsEveryModuleWithItsSerial() {
    QFETCH(int, modules);
    QStringList specs;
    for (int i = 0; i < modules; ++i) specs << QStringLiteral("0:%1").arg(serialOf(i));
    test::Simulator sim(specs);
    QStringList args{QStringLiteral("127.0.0.1")};
    for (int i = 0; i < modules; ++i) args << QStringLiteral("%1:%2").arg(sim.port(i)).arg(serialOf(i));
    FloorProcess floor(args);
    QCOMPARE(floor.waitLine(10000), QStringLiteral("polling %1").arg(modules));

    QList<int> before;
    for (int i = 0; i < modules; ++i) before << int(sim.received(i).size());
    QTest::qWait(3000);
    for (int i = 0; i < modules; ++i) {
        const QList<QByteArray> rx = sim.received(i);
        QVERIFY2(!rx.isEmpty(), qPrintable(QStringLiteral("module %1 got nothing").arg(i)));
        for (const QByteArray& frame : rx) QCOMPARE(frame, statusRequest(serialOf(i)));
        // Ten steps in the three seconds; a loaded machine may lose a few.
        const int steps = int(rx.size()) - before[i];
        QVERIFY2(steps >= 6 && steps <= 11, qPrintable(QStringLiteral("module %1: %2 requests").arg(i).arg(steps)));
    }
}

void TestFloorProgram::refusesWhatItCannotPoll_data() {
    QTest::addColumn<QStringList>("modules");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::newRow("no module") << QStringList{} << 2 << QStringLiteral("usage:");
    QTest::newRow("no serial") << QStringList{QStringLiteral("5000")} << 2 << QStringLiteral("usage:");
    QTest::newRow("port not a number") << QStringList{QStringLiteral("x:20001")} << 2 << QStringLiteral("usage:");
    QTest::newRow("port out of range") << QStringList{QStringLiteral("70000:20001")} << 2 << QStringLiteral("usage:");
    QTest::newRow("nobody listening") << QStringList{QStringLiteral("CLOSED:20001")} << 1
                                      << QStringLiteral("cannot connect:");
}

void TestFloorProgram::refusesWhatItCannotPoll() {
    QFETCH(QStringList, modules);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    quint16 closed = 0;
    {
        QTcpServer server;  // a port that was free a moment ago, with nobody on it now
        QVERIFY(server.listen(QHostAddress::LocalHost));
        closed = server.serverPort();
    }
    modules.replaceInStrings(QStringLiteral("CLOSED"), QString::number(closed));
    QProcess floor;
    floor.start(QStringLiteral(R2T6_FLOOR_PATH), QStringList{QStringLiteral("127.0.0.1")} + modules);
    QVERIFY(floor.waitForFinished(10000));
    QCOMPARE(floor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(floor.exitCode(), exitCode);
    QVERIFY(QString::fromUtf8(floor.readAllStandardError()).startsWith(said));
    QVERIFY(floor.readAllStandardOutput().isEmpty());
}

// The durable floor keeps what the panel must keep: the first reply's four
// inputs, then one record per change, numbered on from the settings row and
// the number after them stored there, in the file by the time the next step
// comes (the program is killed, as a power cut would end it, right after).
void TestFloorProgram::durableFloorRecordsEveryChange() {
    test::Simulator sim({QStringLiteral("0:%1").arg(serialOf(0)), QStringLiteral("0:%1").arg(serialOf(1))});
    test::DataFolder folder;
    folder.addEvents(3);
    folder.setSetting(col::Ultimo_indice_registrado, 3);
    {
        FloorProcess floor({QStringLiteral("--records"), folder.db(), QStringLiteral("127.0.0.1"),
                            QStringLiteral("%1:%2").arg(sim.port(0)).arg(serialOf(0)),
                            QStringLiteral("%1:%2").arg(sim.port(1)).arg(serialOf(1))});
        QCOMPARE(floor.waitLine(10000), QStringLiteral("polling 2"));
        QTRY_COMPARE_WITH_TIMEOUT(folder.rowCount(kEventosTable), 3 + 8, 3000);
        QVERIFY(sim.command(QStringLiteral("inputs 1 1001")));  // two changes in one reply
        QTRY_COMPARE_WITH_TIMEOUT(folder.rowCount(kEventosTable), 3 + 10, 3000);
        QVERIFY(sim.command(QStringLiteral("inputs 1 0001")));
        QTRY_COMPARE_WITH_TIMEOUT(folder.rowCount(kEventosTable), 3 + 11, 3000);
    }
    const QList<QVariantMap> rows = folder.rows(kEventosTable);
    for (int i = 0; i < rows.size(); ++i) QCOMPARE(rows[i].value(col::Indice).toInt(), i);
    QCOMPARE(rows[11].value(col::Descricao).toString(), QStringLiteral("Local 2: E1-ON"));
    QCOMPARE(rows[12].value(col::Descricao).toString(), QStringLiteral("Local 2: E4-ON"));
    QCOMPARE(rows[13].value(col::Descricao).toString(), QStringLiteral("Local 2: E1-OFF"));
    QCOMPARE(rows[13].value(col::Ns_causador).toString(), serialOf(1));
    QCOMPARE(folder.setting(col::Ultimo_indice_registrado).toInt(), 14);
    QCOMPARE(folder.integrityCheck(), QStringLiteral("ok"));
}

void TestFloorProgram::durableFloorRefusesAMissingFile() {
    QTemporaryDir dir;
    QProcess floor;
    floor.start(QStringLiteral(R2T6_FLOOR_PATH), {QStringLiteral("--records"), dir.filePath(QStringLiteral("Bd")),
                                                  QStringLiteral("127.0.0.1"), QStringLiteral("5000:20001")});
    QVERIFY(floor.waitForFinished(10000));
    QCOMPARE(floor.exitCode(), 1);
    QVERIFY(QString::fromUtf8(floor.readAllStandardError()).startsWith(QStringLiteral("cannot open")));
}

QTEST_GUILESS_MAIN(TestFloorProgram)
#include "tst_floorprogram.moc"
