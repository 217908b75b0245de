// The alarm tone: its samples, and that a beep takes its 100 ms and returns
// even where the machine has no sound card.

#include "link/tone.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>

#include <unistd.h>
#include <algorithm>
#include <cstdio>

using namespace r2t6;

namespace {

// ALSA's configuration for this process only, written into a folder, for the
// life of the object.
class AlsaConfig {
public:
    AlsaConfig(const QTemporaryDir& dir, const QString& text) : saved_(qgetenv("ALSA_CONFIG_PATH")) {
        QFile conf(dir.filePath(QStringLiteral("asound.conf")));
        const QByteArray bytes = text.toUtf8();
        ok_ = dir.isValid() && conf.open(QIODevice::WriteOnly) && conf.write(bytes) == bytes.size();
        conf.close();
        qputenv("ALSA_CONFIG_PATH", QFile::encodeName(conf.fileName()));
    }
    ~AlsaConfig() {
        if (saved_.isNull())
            qunsetenv("ALSA_CONFIG_PATH");
        else
            qputenv("ALSA_CONFIG_PATH", saved_);
    }
    bool ok() const { return ok_; }

private:
    QByteArray saved_;
    bool ok_ = false;
};

// One beep, in milliseconds.
qint64 beep(ToneOutput& tone) {
    QElapsedTimer t;
    t.start();
    tone.TocarSom();
    return t.elapsed();
}

}  // namespace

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

    // A sound device that fails and comes back (a headset plugged in again):
    // here ALSA's default device writes into a folder that is not there at
    // first. The alarm is heard again once the device works, and in between
    // the device is left alone for a second after the failure, every beep
    // keeping its 100 ms.
    void failedDeviceIsTriedAgain() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString sound = dir.filePath(QStringLiteral("som"));
        const QString played = sound + QStringLiteral("/alarme.raw");
        const AlsaConfig alsa(
            dir, QStringLiteral("pcm.!default { type file slave.pcm \"mudo\" file \"%1\" format \"raw\" }\n"
                                "pcm.mudo { type null }\n")
                     .arg(played));
        QVERIFY(alsa.ok());

        const std::unique_ptr<ToneOutput> tone = makeSystemTone();
        const qint64 failing = beep(*tone);  // the write fails: no folder
        QVERIFY(!QFileInfo::exists(played));
        QVERIFY(QDir().mkpath(sound));
        const qint64 soon = beep(*tone);  // within the second: not tried
        QVERIFY(!QFileInfo::exists(played));
        for (const qint64 ms : {failing, soon})
            QVERIFY2(ms >= kToneMs - 5 && ms < kToneMs + 400, qPrintable(QString::number(ms)));

        QThread::msleep(1100);
        const qint64 heard = beep(*tone);
        QVERIFY2(heard >= kToneMs - 5 && heard < kToneMs + 400, qPrintable(QString::number(heard)));
        const qint64 samples = qint64(toneSamples(48000, kToneHz, kToneMs).size());
        QCOMPARE(QFileInfo(played).size(), samples * qint64(sizeof(std::int16_t)));
        beep(*tone);  // and on every beep after it
        QCOMPARE(QFileInfo(played).size(), 2 * samples * qint64(sizeof(std::int16_t)));
    }

    // A sound card that takes the beep and never plays it, as one whose
    // interrupts stopped: ALSA's default device is such a card here, loaded as
    // a plugin (tests/link/stucksound_alsa.cpp). A beep that tries it gives up
    // kGiveUpAfter after it began, and the card is opened afresh a second later.
    void stuckDeviceIsGivenUp() {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("card.log"));
        const AlsaConfig alsa(dir, QStringLiteral("pcm_type.r2t6stuck { lib \"%1\" }\n"
                                                  "pcm.!default { type r2t6stuck log \"%2\" }\n")
                                       .arg(QStringLiteral(R2T6_STUCK_CARD), log));
        QVERIFY(alsa.ok());
        // A beep that waits for the card would never return: end the run instead.
        ::alarm(30);
        const auto disarm = qScopeGuard([] { ::alarm(0); });
        const auto cardLog = [&log] {
            QFile f(log);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                               : QStringList();
        };
        // Opened, given part of the beep, never finished, closed.
        const auto triedOnce = [](const QStringList& lines, int i) {
            bool number = false;
            const int took = lines.value(2 * i + 1).section(u' ', 1).toInt(&number);
            return lines.value(2 * i) == QStringLiteral("open") && lines.value(2 * i + 1).startsWith(u"took ") &&
                   number && took > 0 && took < int(toneSamples(48000, kToneHz, kToneMs).size());
        };
        const qint64 bound = DeviceTone::kGiveUpAfter.count() + 100;  // the machine's scheduling on top

        const std::unique_ptr<ToneOutput> tone = makeSystemTone();
        const qint64 first = beep(*tone);
        QVERIFY2(first >= DeviceTone::kGiveUpAfter.count() - 5 && first < bound, qPrintable(QString::number(first)));
        QCOMPARE(cardLog().size(), 2);
        QVERIFY2(triedOnce(cardLog(), 0), qPrintable(cardLog().join(u'|')));
        const qint64 soon = beep(*tone);  // within the second: not tried
        QVERIFY2(soon >= kToneMs - 5 && soon < kToneMs + 100, qPrintable(QString::number(soon)));
        QCOMPARE(cardLog().size(), 2);

        QThread::msleep(1100);
        const qint64 again = beep(*tone);
        QVERIFY2(again >= DeviceTone::kGiveUpAfter.count() - 5 && again < bound, qPrintable(QString::number(again)));
        QCOMPARE(cardLog().size(), 4);
        QVERIFY2(triedOnce(cardLog(), 1), qPrintable(cardLog().join(u'|')));
    }
};

QTEST_APPLESS_MAIN(TstTone)
#include "tst_tone.moc"
