// The panel killed (SIGKILL) at random moments in the middle of an input
// storm, again and again on the same file. After every kill the file passes
// integrity_check, the settings row and the module records are as they were,
// the event ring holds at most 201 rows, and every event whose post had
// returned is there, or a later event of the same run in its place (the ring
// overwrites, and an unclean stop leaves the stored event number behind).
// R2T6_CRASH_KILLS sets the number of kills (30 by default).

#include "support/testsupport.h"

#include <sqlite3.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <csignal>

using namespace r2t6;
using namespace r2t6::test;

namespace {

// Hora_evento as the stormer writes it: "hh:mm:ss TAG-SEQ".
QString tagOf(const QString& hora) { return hora.section(u' ', 1).section(u'-', 0, 0); }
int seqOf(const QString& hora) { return hora.section(u'-', -1).toInt(); }

int killCount() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("R2T6_CRASH_KILLS", &ok);
    return ok && n > 0 ? n : 30;
}

}  // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT
private slots:
    void killedInTheMiddleOfAStorm();
};

void TestCrashSafety::killedInTheMiddleOfAStorm() {
    const QString stormer = QCoreApplication::applicationDirPath() + QStringLiteral("/r2t6-stormer");
    QVERIFY2(QFile::exists(stormer), qPrintable(stormer));
    Simulator sim({QStringLiteral("0:11111:storm"), QStringLiteral("0:22222:storm"), QStringLiteral("0:33333:storm")});
    DataFolder folder;
    for (int i = 0; i < 3; ++i) {
        ModuleRecord m;
        m.local = QStringLiteral("Storm%1").arg(i + 1);
        m.posicao = QStringLiteral("0%1").arg(i + 1);
        m.porta = QString::number(sim.port(i));
        m.ns = QString::number(11111 * (i + 1));
        folder.addModule(m);
    }
    const QList<QVariantMap> valores = folder.rows(QStringLiteral("Bd_Valores"));

    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("kill moments from seed %u", seed);
    QRandomGenerator random(seed);
    const int kills = killCount();
    int verified = 0;
    for (int k = 0; k < kills; ++k) {
        QProcess panel;
        panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        panel.start(stormer, {folder.path(), QStringLiteral("r%1").arg(k)});
        QVERIFY(panel.waitForStarted(5000));

        // Killed once polling, after a random number of posts, a random moment after the last one.
        const int postsBeforeKill = int(random.bounded(1, 120));
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        auto storming = [&] {
            const int ready = out.indexOf("ready 3\n");
            return ready >= 0 && out.mid(ready).count("posted ") >= postsBeforeKill;
        };
        while (!storming() && clock.elapsed() < 20000) {
            panel.waitForReadyRead(20);
            out += panel.readAllStandardOutput();
            sim.received(0);  // keeps reading the simulator's log, which would block it when full
        }
        QVERIFY2(storming(), out.left(300).constData());
        QTest::qSleep(int(random.bounded(0, 15)));
        ::kill(pid_t(panel.processId()), SIGKILL);
        QVERIFY(panel.waitForFinished(5000));
        out += panel.readAllStandardOutput();

        // The last event each place received in this run, counted only once its line was whole.
        QMap<int, QString> last;
        for (const QByteArray& line : out.split('\n')) {
            if (!line.startsWith("posted ") || !out.contains(line + '\n')) continue;
            const int space = line.indexOf(' ', 7);
            last[line.mid(7, space - 7).toInt()] = QString::fromUtf8(line.mid(space + 1));
        }
        QVERIFY(!last.isEmpty());

        QCOMPARE(folder.integrityCheck(), QStringLiteral("ok"));
        QCOMPARE(folder.rows(QStringLiteral("Bd_Valores")), valores);
        const QList<QVariantMap> eventos = folder.rows(QStringLiteral("BD_Eventos"));
        QVERIFY2(eventos.size() <= 201, qPrintable(QString::number(eventos.size())));
        for (auto it = last.cbegin(); it != last.cend(); ++it) {
            QVERIFY2(it.key() < eventos.size(), qPrintable(QStringLiteral("place %1 missing").arg(it.key())));
            // The printed event, or one of this run posted after it whose line the kill cut off.
            const QString stored = eventos[it.key()].value(QStringLiteral("Hora_evento")).toString();
            QVERIFY2(
                stored == it.value() || (tagOf(stored) == tagOf(it.value()) && seqOf(stored) > seqOf(it.value())),
                qPrintable(QStringLiteral("place %1 holds '%2', posted '%3'").arg(it.key()).arg(stored, it.value())));
            ++verified;
        }
    }
    qInfo("kills survived: %d; events checked after a kill: %d", kills, verified);
}

QTEST_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
