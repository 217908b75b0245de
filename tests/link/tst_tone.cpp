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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>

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

// A device whose first poll blocks until the test lets it go; what reaches it
// is kept in a log that outlives it.
struct HeldDeviceLog {
    std::mutex m;
    std::condition_variable cv;
    bool holding = true;
    QStringList calls;
    void note(const char* call) {
        std::lock_guard lock(m);
        calls << QString::fromLatin1(call);
        cv.notify_all();
    }
    QStringList seen() {
        std::lock_guard lock(m);
        return calls;
    }
    void letGo() {
        std::lock_guard lock(m);
        holding = false;
        cv.notify_all();
    }
};
class HeldDevice : public ToneDevice {
public:
    explicit HeldDevice(std::shared_ptr<HeldDeviceLog> log) : log_(std::move(log)) {}
    ~HeldDevice() override { log_->note("destroyed"); }
    int sampleRate() const override { return 8000; }
    bool open() override {
        log_->note("open");
        return true;
    }
    bool start(const std::vector<std::int16_t>&) override {
        log_->note("start");
        return true;
    }
    Progress poll(std::chrono::milliseconds) override {
        log_->note("poll");
        std::unique_lock lock(log_->m);
        log_->cv.wait(lock, [this] { return !log_->holding; });
        return Progress::Playing;
    }
    void abandon() override { log_->note("abandon"); }

private:
    std::shared_ptr<HeldDeviceLog> log_;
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
    // a plugin (tests/link/stucksound_alsa.cpp). The caller waits no longer
    // than ToneThread::kWaitFor; the tone's thread gives the beep up
    // kGiveUpAfter after it began, and opens the card afresh a second later.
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
        const auto logHas = [&cardLog](int lines) {
            for (int i = 0; i < 100 && cardLog().size() < lines; ++i) QThread::msleep(10);
            return cardLog().size() == lines;
        };
        // Opened, given part of the beep, never finished, closed.
        const auto triedOnce = [](const QStringList& lines, int i) {
            bool number = false;
            const int took = lines.value(2 * i + 1).section(u' ', 1).toInt(&number);
            return lines.value(2 * i) == QStringLiteral("open") && lines.value(2 * i + 1).startsWith(u"took ") &&
                   number && took > 0 && took < int(toneSamples(48000, kToneHz, kToneMs).size());
        };
        const qint64 wait = ToneThread::kWaitFor.count();
        // The machine's scheduling on top: a loaded machine under the sanitizers
        // gives a thread its turn late. A beep waiting on the card would never return.
        const qint64 bound = wait + 1000;

        const std::unique_ptr<ToneOutput> tone = makeSystemTone();
        const qint64 first = beep(*tone);
        QVERIFY2(first >= wait - 5 && first < bound, qPrintable(QString::number(first)));
        QVERIFY2(logHas(2), qPrintable(cardLog().join(u'|')));
        QVERIFY2(triedOnce(cardLog(), 0), qPrintable(cardLog().join(u'|')));
        QThread::msleep(300);             // the thread has let go of the card
        const qint64 soon = beep(*tone);  // within the second: not tried
        QVERIFY2(soon >= kToneMs - 5 && soon < bound, qPrintable(QString::number(soon)));
        QCOMPARE(cardLog().size(), 2);

        QThread::msleep(1100);
        const qint64 again = beep(*tone);
        QVERIFY2(again >= wait - 5 && again < bound, qPrintable(QString::number(again)));
        QVERIFY2(logHas(4), qPrintable(cardLog().join(u'|')));
        QVERIFY2(triedOnce(cardLog(), 1), qPrintable(cardLog().join(u'|')));
    }

    // ALSA's file output into a pipe nobody reads: once the pipe is full its
    // writes block, and so do its drop and close, whatever mode the device
    // was opened in. Every beep still returns within ToneThread::kWaitFor,
    // the ones while the thread is held at once, and the tone goes without
    // waiting for the thread.
    void deviceThatNeverReturns() {
        // The writes left blocked fail once the reader goes, and must not end the test.
        ::signal(SIGPIPE, SIG_IGN);
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("som"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        // Open for reading, so the plugin's open goes through, and never read.
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        const auto closeReader = qScopeGuard([reader] { ::close(reader); });
        const AlsaConfig alsa(
            dir, QStringLiteral("pcm.!default { type file slave.pcm \"mudo\" file \"%1\" format \"raw\" }\n"
                                "pcm.mudo { type null }\n")
                     .arg(fifo));
        QVERIFY(alsa.ok());
        ::alarm(30);
        const auto disarm = qScopeGuard([] { ::alarm(0); });

        // As above: a beep held by the pipe would never return; the rest is scheduling.
        const qint64 bound = ToneThread::kWaitFor.count() + 1000;
        QElapsedTimer all;
        all.start();
        {
            const std::unique_ptr<ToneOutput> tone = makeSystemTone();
            // 20 beeps of 9600 bytes: three times what the pipe holds.
            for (int i = 0; i < 20; ++i) {
                const qint64 ms = beep(*tone);
                QVERIFY2(ms < bound, qPrintable(QStringLiteral("beep %1: %2 ms").arg(i).arg(ms)));
            }
        }
        QVERIFY2(all.elapsed() < 20 * bound + bound, qPrintable(QString::number(all.elapsed())));
    }

    // A tone whose thread is held by the device when the tone goes (the
    // program ending) leaves the thread behind; when the device lets go later,
    // while the program's libraries may be going away, nothing more reaches it:
    // no further call, no close.
    void threadLeftBehindTouchesTheDeviceNoMore() {
        auto log = std::make_shared<HeldDeviceLog>();
        QElapsedTimer t;
        {
            const std::unique_ptr<ToneOutput> tone = makeThreadedTone(std::make_unique<HeldDevice>(log));
            beep(*tone);
            QCOMPARE(log->seen(),
                     (QStringList{QStringLiteral("open"), QStringLiteral("start"), QStringLiteral("poll")}));
            t.start();
        }
        // The tone went without waiting for the device.
        QVERIFY2(t.elapsed() < ToneThread::kWaitFor.count() + 1000, qPrintable(QString::number(t.elapsed())));
        log->letGo();
        QThread::msleep(DeviceTone::kGiveUpAfter.count() + 300);
        QCOMPARE(log->seen(), (QStringList{QStringLiteral("open"), QStringLiteral("start"), QStringLiteral("poll")}));
    }
};

QTEST_APPLESS_MAIN(TstTone)
#include "tst_tone.moc"
