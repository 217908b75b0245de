#include "barepoller.h"

#include "link/frames.h"
#include "link/linkcontroller.h"
#include "link/replyreader.h"
#include "storage/modulerecords.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <QDeadlineTimer>

namespace r2t6::bench {

namespace {

// Milliseconds (1..300) to the next whole multiple of the poll interval on the
// monotonic clock: the steps the panel's ticks keep to (LinkController).
int untilNextStep() {
    const qint64 now = QDeadlineTimer::current(Qt::PreciseTimer).deadline();
    return kPollIntervalMs - int(now % kPollIntervalMs);
}

constexpr int kRingRows = 201;  // the panel's ring of event records

}  // namespace

RecordKeeper::RecordKeeper(const QString& databasePath)
    : db_(databasePath), eventos_(db_, kEventosTable), settings_(db_, kValoresTable) {
    eventos_.open();
    settings_.open();
    if (settings_.recordCount() > 0) {
        settings_.first();
        next_ = settings_.asInt(col::Ultimo_indice_registrado);
    }
    if (next_ < 0 || next_ >= kRingRows) next_ = 0;
}

void RecordKeeper::add(const QString& description, const QString& ip, const QString& serial) {
    // The event's own date and time, as the panel writes them.
    const QLocale loc = QLocale::system();
    pending_.push_back({description, loc.toString(QDate::currentDate(), QLocale::ShortFormat),
                        QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), ip, serial});
}

void RecordKeeper::commit() {
    if (pending_.empty()) return;
    try {
        write();
    } catch (const StorageError&) {
        // Rolled back: the cursors read the file again, the records wait.
        if (eventos_.editing()) eventos_.cancel();
        if (settings_.editing()) settings_.cancel();
        eventos_.refresh();
        settings_.refresh();
        throw;
    }
}

void RecordKeeper::write() {
    int next = next_;
    Transaction tx(db_);
    for (const Pending& e : pending_) {
        if (eventos_.recordCount() <= next) {
            eventos_.append();
        } else {
            eventos_.moveTo(next);
            eventos_.edit();
        }
        eventos_.setInt(col::Indice, next);
        eventos_.setText(col::Tipo_evento, QStringLiteral("Entrada"));
        eventos_.setText(col::Descricao, e.descricao);
        eventos_.setText(col::Data_evento, e.data);
        eventos_.setText(col::Hora_evento, e.hora);
        eventos_.setText(col::Ip_causador, e.ip);
        eventos_.setText(col::Ns_causador, e.ns);
        eventos_.setText(col::Acao, QString());
        eventos_.post();
        next = (next + 1) % kRingRows;
    }
    if (settings_.recordCount() > 0) {
        settings_.first();
        settings_.edit();
        settings_.setInt(col::Ultimo_indice_registrado, next);
        settings_.post();
    }
    tx.commit();
    next_ = next;
    stored_ += int(pending_.size());
    pending_.clear();
}

// The ticks keep to the panel's common steps (the first at the next step, then
// a coarse timer that Qt holds to the same clock), so the floor does only what
// no poller of many modules can avoid: one wake-up a step, a send and a read
// per module. Timers left at their own phases would make its cost depend on
// how far they drift apart on the machine at hand.
BarePoller::BarePoller(const QString& host, const std::vector<PolledModule>& modules) : host_(host) {
    stepEnd_.setSingleShot(true);
    stepEnd_.setInterval(0);
    QObject::connect(&stepEnd_, &QTimer::timeout, [this] {
        try {
            keeper_->commit();
        } catch (const StorageError&) {
            ++writeFailures_;  // kept for the next step, as the panel keeps them
        }
    });
    for (const PolledModule& m : modules) {
        pos_.push_back(std::make_unique<Position>());
        Position& x = *pos_.back();
        const int p = positions();
        x.serial = m.serial;
        x.client.setHost(host);
        x.client.setPort(m.port);
        QObject::connect(&x.timer, &QTimer::timeout, [this, p] { tick(p); });
        x.client.onConnected = [&x] {
            x.timer.setTimerType(Qt::PreciseTimer);
            x.timer.start(untilNextStep());
        };
    }
}

BarePoller::~BarePoller() = default;

void BarePoller::keepRecords(const QString& databasePath) { keeper_ = std::make_unique<RecordKeeper>(databasePath); }

void BarePoller::start() {
    for (auto& x : pos_) x->client.connectToModule();
}

void BarePoller::stop() {
    for (auto& x : pos_) x->timer.stop();
}

void BarePoller::tick(int p) {
    Position& x = *pos_[size_t(p - 1)];
    if (x.timer.timerType() != Qt::CoarseTimer) {  // the first tick: every interval from this step on
        x.timer.setTimerType(Qt::CoarseTimer);
        x.timer.setInterval(kPollIntervalMs);
    }
    if (++x.loss == kLossLimitTicks) {
        x.loss = 0;
        fail(p, QStringLiteral("no reply in %1 ticks").arg(kLossLimitTicks));
        return;
    }
    const ReplyAttempt a = readStatusReply(x.client, x.loss);
    if (a.outcome == ReplyAttempt::NoReply) return;
    if (a.outcome == ReplyAttempt::ReadFailure) {
        fail(p, a.error);
        return;
    }
    if (keeper_) record(p, a.reply);
    x.client.write(statusRequest(x.serial));
    if (!x.answered) {
        x.answered = true;
        if (++answered_ == positions() && onAllAnswered) onAllAnswered();
    }
}

void BarePoller::record(int p, const StatusReply& reply) {
    Position& x = *pos_[size_t(p - 1)];
    bool changed = false;
    for (int n = 1; n <= 4; ++n) {
        const bool on = reply.input[n - 1];
        if (x.inputsKnown && on == x.inputs[n - 1]) continue;
        x.inputs[n - 1] = on;
        keeper_->add(
            QStringLiteral("Local %1: E%2-%3").arg(p).arg(n).arg(on ? QStringLiteral("ON") : QStringLiteral("OFF")),
            host_, reply.serial);
        changed = true;
    }
    x.inputsKnown = true;
    if (changed && !stepEnd_.isActive()) stepEnd_.start();
}

void BarePoller::fail(int p, const QString& why) {
    pos_[size_t(p - 1)]->timer.stop();
    ++failures_;
    if (onFailure) onFailure(p, why);
}

}  // namespace r2t6::bench
