#include "eventlog/eventlog.h"

#include "storage/modulerecords.h"
#include "storage/table.h"

#include "core/messages.h"

#include <QDateTime>
#include <QLocale>
#include <array>
#include <iterator>

namespace r2t6 {

namespace {
// Grid column order: N, Evento, Estado, Data, Hora, IP, ID, Obs.
const QString* const kGridColumns[] = {&col::Indice,      &col::Tipo_evento, &col::Descricao,   &col::Data_evento,
                                       &col::Hora_evento, &col::Ip_causador, &col::Ns_causador, &col::Acao};

const QString kSemSerie = QStringLiteral("- - - - -");

// Per-position registers may hold anything the caller left there; an index
// outside the arrays reads as empty rather than past their end.
bool inSlots(int p) { return p >= 1 && p <= kSlots; }
bool inItems(int n) { return n >= 1 && n <= kItems; }

// The places of the grid's columns in the ring's table, looked up once for
// a whole write or fill rather than for every value of every record.
struct GridColumns {
    explicit GridColumns(const Table& t) {
        for (int i = 0; i < int(at.size()); ++i) at[i] = t.columnIndex(*kGridColumns[i]);
    }
    std::array<int, std::size(kGridColumns)> at{};
    int indice() const { return at[0]; }
};

// Eight columns of the current record as the grid shows them.
QStringList rowTexts(const Table& t, const GridColumns& c) {
    QStringList cols;
    // Indice is shown as a decimal number; an empty Indice stays empty.
    const QString raw = t.asText(c.indice());
    cols << (raw.isEmpty() ? raw : QString::number(t.asInt(c.indice())));
    for (int i = 1; i < int(c.at.size()); ++i) cols << t.asText(c.at[i]);
    return cols;
}

// Posts the pending change; a failed post leaves no half-edited row behind.
void postOrCancel(Table& t, Table::RowAfterPost after = Table::RowAfterPost::Reread) {
    try {
        t.post(after);
    } catch (const StorageError&) {
        t.cancel();
        throw;
    }
}

// Whether a time format shows milliseconds: an unquoted 'z'.
bool showsMilliseconds(const QString& format) {
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u'z') return true;
    }
    return false;
}
}  // namespace

QString longTimeFormatWithoutZone(const QString& format) {
    // Drops every unquoted run of 't' (the zone) with the blanks before it.
    QString out;
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (!quoted && c == u't') {
            while (i + 1 < format.size() && format.at(i + 1) == u't') ++i;
            while (out.endsWith(u' ')) out.chop(1);
            continue;
        }
        out += c;
    }
    return out.trimmed();
}

void RegionalTexts::followFormats() {
    const auto now = std::chrono::steady_clock::now();
    if (known_ && now - asked_ < std::chrono::seconds(1)) return;
    asked_ = now;
    known_ = true;
    const QLocale loc = QLocale::system();
    if (QString f = loc.dateFormat(QLocale::ShortFormat); f != shortDate_) {
        shortDate_ = std::move(f);
        day_ = QDate();
    }
    if (QString f = longTimeFormatWithoutZone(loc.timeFormat(QLocale::LongFormat)); f != longTime_) {
        longTime_ = std::move(f);
        withMs_ = showsMilliseconds(longTime_);
        timeKey_ = -1;
    }
}

QString RegionalTexts::date(QDate day) {
    followFormats();
    if (!day.isValid() || day != day_) {
        dayText_ = QLocale::system().toString(day, QLocale::ShortFormat);
        day_ = day;
    }
    return dayText_;
}

QString RegionalTexts::time(QTime t) {
    followFormats();
    const int ms = t.msecsSinceStartOfDay();
    const int key = !t.isValid() ? -1 : withMs_ ? ms : ms / 1000;
    if (key < 0 || key != timeKey_) {
        timeText_ = QLocale::system().toString(t, longTime_);
        timeKey_ = key;
    }
    return timeText_;
}

int UtcOffsets::at(qint64 utcMs) {
    const qint64 minute = utcMs / 60000;
    if (minute != minute_) {
        minute_ = minute;
        offset_ = QDateTime::fromMSecsSinceEpoch(utcMs).offsetFromUtc();
    }
    return offset_;
}

EventLog::EventLog(Table& eventos, PainelState& state, EventView& view) : eventos_(eventos), st_(state), view_(view) {
    eventos_.database().setBusyTimeout(kBusyWaitMs);
    retry_.setInterval(kRetryAfter);
    retry_.setSingleShot(true);
    QObject::connect(&retry_, &QTimer::timeout, [this] { flushAndTell(); });
    stepEnd_.setInterval(0);
    stepEnd_.setSingleShot(true);
    QObject::connect(&stepEnd_, &QTimer::timeout, [this] { flushAndTell(); });
    dateText = [this] { return regional_.date(QDate::currentDate()); };
    timeText = [this] { return regional_.time(QTime::currentTime()); };
    utcNow = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

void EventLog::prepareTable() {
    eventos_.refresh();
    if (eventos_.recordCount() == 0) {
        st_.Num_evento = 0;
        eventos_.append();
        eventos_.setInt(col::Indice, 1);
        for (const QString* c : kGridColumns)
            if (c != &col::Indice) eventos_.setText(*c, QString());
        postOrCancel(eventos_);
    }
    if (eventos_.recordCount() > kGridRows) {
        // A ring grown past its size (by hand, or by another program) starts
        // over from its first record. One transaction: a commit per deleted
        // row would sync the disk tens of thousands of times before the window shows.
        try {
            Transaction tx(eventos_.database());
            eventos_.first();
            eventos_.deleteFollowing();
            eventos_.edit();
            eventos_.setInt(col::Indice, 1);
            postOrCancel(eventos_);
            tx.commit();
        } catch (const StorageError&) {
            eventos_.refresh();  // rolled back: the rows are all still there
            throw;
        }
    }
}

void EventLog::fillGrid() {
    eventos_.first();
    if (eventos_.eof()) return;
    const GridColumns c(eventos_);
    for (int row = 0; !eventos_.eof() && row < kGridRows; eventos_.next()) view_.setRow(row++, rowTexts(eventos_, c));
}

void EventLog::placeWritePosition() {
    // A settings row holding a number outside the ring would send the next
    // event to a grid row that does not exist; it starts over at 0 instead.
    if (st_.Num_evento < 0 || st_.Num_evento > kGridRows - 1) st_.Num_evento = 0;
    eventos_.moveTo(st_.Num_evento);
}

void EventLog::Registrar_log() {
    const int g = st_.Grupo;
    const int s = st_.Saida;
    QString estado;
    if (st_.Funcao == u"10")
        estado =
            (inSlots(g) && inItems(s) && st_.Rele[s][g]) ? QStringLiteral(" ligada") : QStringLiteral(" desligada");
    else if (st_.Funcao == u"11")
        estado = QStringLiteral(" pulsada");
    const QString ns = inSlots(g) ? st_.Num_serie_cad[g] : QString();
    store(QStringLiteral("Saída"), local(g) + QStringLiteral(": S") + QString::number(s) + estado, st_.Ip_log, ns, g);
}

void EventLog::Registrar_LogConexao() {
    store(QStringLiteral("Conexão"), QStringLiteral("Conectado a ") + local(st_.Qual_Local), st_.Qual_IP, kSemSerie,
          st_.Qual_Local);
}

void EventLog::Registrar_LogDesconexao() {
    store(QStringLiteral("Desconexão"), QStringLiteral("Desconectado de ") + local(st_.Qual_Local), st_.Qual_IP,
          kSemSerie, st_.Qual_Local);
}

void EventLog::Registrar_LogEntradas() {
    const int p = st_.Qual_Local;
    if (!inSlots(p)) return;  // no position, no memory to compare with
    bool changed = false;
    for (int j = 1; j <= kItems; ++j) {
        if (st_.Entrada[j] == st_.Entrada_anterior[j][p]) continue;
        st_.Descricao = st_.Entrada[j];
        // Remembered at once: a record the file refuses waits in order, so a
        // change that goes and comes back while it does leaves both records.
        st_.Entrada_anterior[j][p] = st_.Entrada[j];
        pending_.push_back(pending(st_.Evento, local(p) + QStringLiteral(": ") + st_.Entrada[j], st_.Qual_IP,
                                   st_.Num_serie_ret[p], p));
        changed = true;
    }
    // The changes of one reply go to the file together, with those of the
    // step's other ticks when the step gathers them.
    if (!changed) return;
    while (int(pending_.size()) > kGridRows) pending_.pop_front();
    if (gathering_) {
        if (!stepEnd_.isActive()) stepEnd_.start();
        return;
    }
    flushAndTell();
}

QString EventLog::local(int p) const { return inSlots(p) ? st_.Local_Selecionado[p] : QString(); }

EventLog::Pending EventLog::pending(const QString& tipo, const QString& descricao, const QString& ip, const QString& ns,
                                    int p) {
    // The date and time are the event's, whenever the file takes the record.
    Pending e{tipo, descricao, dateText(), timeText(), ip, ns, local(p), utcNow(), 0};
    e.offsetSeconds = offsets_.at(e.utcMs);
    return e;
}

void EventLog::store(const QString& tipo, const QString& descricao, const QString& ip, const QString& ns, int p) {
    pending_.push_back(pending(tipo, descricao, ip, ns, p));
    // A ring's worth at most: older ones would be overwritten by these anyway.
    while (int(pending_.size()) > kGridRows) pending_.pop_front();
    flushAndTell();
}

void EventLog::flushAndTell() {
    try {
        flush();
    } catch (const StorageError& e) {
        retry_.start();
        if (told_) return;
        told_ = true;
        // Shown once the running handler has returned: a box opened inside a
        // poll tick would hold that position's polling while it is open.
        PostMsg(MessageKind::Error, e.text());
        return;
    }
    told_ = false;
    retry_.stop();
}

void EventLog::stop() {
    retry_.stop();
    stepEnd_.stop();
}

bool EventLog::writeWaiting(int busyWaitMs) {
    if (pending_.empty()) return true;
    eventos_.database().setBusyTimeout(busyWaitMs);
    try {
        flush();
    } catch (const StorageError&) {
    }
    eventos_.database().setBusyTimeout(kBusyWaitMs);
    return pending_.empty();
}

void EventLog::saveNextNumber() {
    if (!settings_) {
        auto t = std::make_unique<Table>(eventos_.database(), kValoresTable);
        t->open();
        settings_ = std::move(t);
    }
    if (settings_->recordCount() == 0) return;  // no settings row: start-up has said so
    settings_->first();
    settings_->edit();
    settings_->setInt(col::Ultimo_indice_registrado, st_.Num_evento);
    postOrCancel(*settings_);
}

void EventLog::flush() {
    if (pending_.empty()) return;
    // What the ring looked like, to put back when the file refuses.
    const int numero = st_.Num_evento;
    const int place = eventos_.recNo();
    struct Shown {
        int row;
        QStringList columns;
    };
    std::vector<Shown> shown;
    view_.setCaption(QStringLiteral("Relatório de Eventos - Último n: ") + QString::number(numero));
    try {
        Transaction tx(eventos_.database());
        const GridColumns c(eventos_);
        for (const Pending& e : pending_) {
            if (eventos_.recordCount() < kGridRows)
                eventos_.append();
            else
                eventos_.edit();  // the record at the write position
            // In the grid's column order.
            eventos_.setInt(c.at[0], st_.Num_evento);
            eventos_.setText(c.at[1], e.tipo);
            eventos_.setText(c.at[2], e.descricao);
            eventos_.setText(c.at[3], e.data);
            eventos_.setText(c.at[4], e.hora);
            eventos_.setText(c.at[5], e.ip);
            eventos_.setText(c.at[6], e.ns);
            eventos_.setText(c.at[7], QString());
            // The grid shows the row as the file stored it: a column's type
            // or a trigger can make that differ from the values just bound.
            postOrCancel(eventos_, Table::RowAfterPost::KeepWhenStoredAsBound);
            shown.push_back({st_.Num_evento, rowTexts(eventos_, c)});

            // The write position never leaves the table: on the last record it stays.
            if (eventos_.recNo() + 1 < eventos_.recordCount()) eventos_.next();

            ++st_.Num_evento;
            if (st_.Num_evento > kGridRows - 1) {
                st_.Num_evento = 0;
                eventos_.first();
                eventos_.edit();
                eventos_.setInt(c.indice(), 0);
                postOrCancel(eventos_);
            }
        }
        saveNextNumber();
        tx.commit();
    } catch (const StorageError&) {
        // Rolled back: the rows, the number and the write position are as before.
        // The history has not seen them either: it follows the ring's commit.
        st_.Num_evento = numero;
        try {
            eventos_.refresh();
            eventos_.moveTo(place);
        } catch (const StorageError&) {
        }
        throw;
    }
    // The history takes what the ring now holds, as the grid shows it. The
    // ring's commit above is the durable point; a start after a loss here
    // copies from the ring what the history lacks.
    if (keeper_) {
        std::vector<EventRecord> kept;
        kept.reserve(shown.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const Pending& e = pending_[i];
            kept.push_back({shown[i].columns, e.local, e.utcMs, e.offsetSeconds});
        }
        keeper_->keep(kept);
    }
    pending_.clear();

    for (const Shown& s : shown) view_.setRow(s.row, s.columns);
    // Nothing is painted between the rows of one write: the caption and the
    // selection only need to follow the newest (a step brings up to fifteen).
    const int newest = shown.back().row;
    view_.setCaption(QStringLiteral("Relatório de Eventos - Último n: ") + QString::number(newest));
    const int next = newest + 1 > kGridRows - 1 ? 0 : newest + 1;
    if (view_.selectedRow() != next - 1) view_.selectRow(next - 1);
}

EventLog::~EventLog() = default;

void EventLog::deleteAll() {
    // The operator erases the records, the ones still waiting with them; those
    // go only once the deletion is in the file, so a refused one keeps them.
    const int numero = st_.Num_evento;
    try {
        Transaction tx(eventos_.database());
        eventos_.refresh();
        if (eventos_.recordCount() > 0) {
            eventos_.first();
            eventos_.next();
            while (!eventos_.eof()) eventos_.deleteCurrent();
        }
        st_.Num_evento = 0;
        saveNextNumber();
        tx.commit();
    } catch (const StorageError&) {
        st_.Num_evento = numero;
        try {
            eventos_.refresh();
        } catch (const StorageError&) {
        }
        throw;
    }
    pending_.clear();
    retry_.stop();
    told_ = false;
    eventos_.first();
    view_.clearAll();
}

}  // namespace r2t6
