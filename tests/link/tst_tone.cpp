// The alarm tone: its samples, and that a beep takes its 100 ms and returns
// even where the machine has no sound card.

#include "link/tone.h"

#include <QElapsedTimer>
#include <QTest>

#include <QTemporaryFile>

#include <unistd.h>
#include <algorithm>
#include <cstdio>

using namespace r2t6;

class TstTone : public QObject {
    Q_OBJECT
private slots:
    void samples_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("hz");
        QTest::addColumn<int>("ms");
        QTest::newRow("alarm at 48 kHz") << 48000 << kToneHz << kToneMs;
        QTest::newRow("alarm at 44.1 kHz") << 44100 << kToneHz << kToneMs;
        QTest::newRow("alarm at 8 kHz") << 8000 << kToneHz << kToneMs;
        QTest::newRow("other tone") << 48000 << 440 << 250;
    }
    void samples() {
        QFETCH(int, rate);
        QFETCH(int, hz);
        QFETCH(int, ms);
        const std::vector<std::int16_t> s = toneSamples(rate, hz, ms);
        QCOMPARE(int(s.size()), rate * ms / 1000);

        // Two sign changes per period.
        int crossings = 0;
        for (size_t i = 1; i < s.size(); ++i)
            if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
        const double measuredHz = crossings / 2.0 / (ms / 1000.0);
        QVERIFY2(std::abs(measuredHz - hz) <= hz * 0.02, qPrintable(QString::number(measuredHz)));

        // Loud enough to be heard, and never at the clipping edge.
        const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
        QVERIFY(*hi > 8000 && *hi < 32767);
        QVERIFY(*lo < -8000 && *lo > -32767);
        QCOMPARE(s.front(), std::int16_t(0));
    }

    // Beeps come several times a second while an alarm lasts: each must take
    // its 100 ms, and a missing sound device must not fill stderr.
    void beepTakesItsTimeAndReturnsQuietly() {
        QTemporaryFile errors;
        QVERIFY(errors.open());
        std::fflush(stderr);
        const int savedStderr = ::dup(STDERR_FILENO);
        ::dup2(errors.handle(), STDERR_FILENO);
        std::vector<qint64> took;
        {
            const std::unique_ptr<ToneOutput> tone = makeSystemTone();
            for (int i = 0; i < 3; ++i) {
                QElapsedTimer t;
                t.start();
                tone->TocarSom();
                took.push_back(t.elapsed());
            }
        }
        std::fflush(stderr);
        ::dup2(savedStderr, STDERR_FILENO);
        ::close(savedStderr);
        for (const qint64 ms : took) QVERIFY2(ms >= kToneMs - 5 && ms < kToneMs + 400, qPrintable(QString::number(ms)));
        QCOMPARE(QString::fromLocal8Bit(errors.readAll()), QString());
    }
};

QTEST_APPLESS_MAIN(TstTone)
#include "tst_tone.moc"
