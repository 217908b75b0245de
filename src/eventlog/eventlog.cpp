#include "eventlog/eventlog.h"

#include "storage/table.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace r2t6 {

namespace {
const QString kIndice = QStringLiteral("Indice");
const QString kTipo = QStringLiteral("Tipo_evento");
const QString kDescricao = QStringLiteral("Descrição");
const QString kData = QStringLiteral("Data_evento");
const QString kHora = QStringLiteral("Hora_evento");
const QString kIp = QStringLiteral("Ip_causador");
const QString kNs = QStringLiteral("Ns_causador");
const QString kAcao = QStringLiteral("Acao");

// Grid column order: N, Evento, Estado, Data, Hora, IP, ID, Obs.
const QString* const kGridColumns[] = {&kIndice, &kTipo, &kDescricao, &kData, &kHora, &kIp, &kNs, &kAcao};

const QString kSemSerie = QStringLiteral("- - - - -");

// Per-position registers may hold anything the caller left there; an index
// outside the arrays reads as empty rather than past their end.
bool inSlots(int p) { return p >= 1 && p <= kSlots; }
bool inItems(int n) { return n >= 1 && n <= kItems; }

// Eight columns of the current record as the grid shows them.
QStringList rowTexts(const Table& t) {
    QStringList cols;
    for (const QString* c : kGridColumns) {
        if (c == &kIndice) {
            // Shown as a decimal number; an empty Indice stays empty.
            const QString raw = t.asText(kIndice);
            cols << (raw.isEmpty() ? raw : QString::number(t.asInt(kIndice)));
        } else {
            cols << t.asText(*c);
        }
    }
    return cols;
}

// Posts the pending change; a failed post leaves no half-edited row behind.
void postOrCancel(Table& t) {
    try {
        t.post();
    } catch (const StorageError&) {
        t.cancel();
        throw;
    }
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

EventLog::EventLog(Table& eventos, PainelState& state, EventView& view) : eventos_(eventos), st_(state), view_(view) {
    dateText = [] { return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat); };
    timeText = [] {
        const QLocale loc = QLocale::system();
        return loc.toString(QTime::currentTime(), longTimeFormatWithoutZone(loc.timeFormat(QLocale::LongFormat)));
    };
}

void EventLog::prepareTable() {
    eventos_.refresh();
    if (eventos_.recordCount() == 0) {
        st_.Num_evento = 0;
        eventos_.append();
        eventos_.setInt(kIndice, 1);
        for (const QString* c : kGridColumns)
            if (c != &kIndice) eventos_.setText(*c, QString());
        postOrCancel(eventos_);
    }
    if (eventos_.recordCount() > kGridRows) {
        eventos_.first();
        eventos_.next();
        while (!eventos_.eof()) eventos_.deleteCurrent();
        eventos_.first();
        eventos_.edit();
        eventos_.setInt(kIndice, 1);
        postOrCancel(eventos_);
    }
}

void EventLog::fillGrid() {
    int row = 0;
    for (eventos_.first(); !eventos_.eof() && row < kGridRows; eventos_.next()) view_.setRow(row++, rowTexts(eventos_));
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
    store(QStringLiteral("Saída"), local(g) + QStringLiteral(": S") + QString::number(s) + estado, st_.Ip_log, ns);
}

void EventLog::Registrar_LogConexao() {
    store(QStringLiteral("Conexão"), QStringLiteral("Conectado a ") + local(st_.Qual_Local), st_.Qual_IP, kSemSerie);
}

void EventLog::Registrar_LogDesconexao() {
    store(QStringLiteral("Desconexão"), QStringLiteral("Desconectado de ") + local(st_.Qual_Local), st_.Qual_IP,
          kSemSerie);
}

void EventLog::Registrar_LogEntradas() {
    const int p = st_.Qual_Local;
    if (!inSlots(p)) return;  // no position, no memory to compare with
    for (int j = 1; j <= kItems; ++j) {
        if (st_.Entrada[j] == st_.Entrada_anterior[j][p]) continue;
        st_.Descricao = st_.Entrada[j];
        store(st_.Evento, local(p) + QStringLiteral(": ") + st_.Entrada[j], st_.Qual_IP, st_.Num_serie_ret[p]);
        // Remembered only once stored: a change whose record failed is recorded by the next reply.
        st_.Entrada_anterior[j][p] = st_.Entrada[j];
    }
}

QString EventLog::local(int p) const { return inSlots(p) ? st_.Local_Selecionado[p] : QString(); }

void EventLog::store(const QString& tipo, const QString& descricao, const QString& ip, const QString& ns) {
    view_.setCaption(QStringLiteral("Relatório de Eventos - Último n: ") + QString::number(st_.Num_evento));

    if (eventos_.recordCount() < kGridRows)
        eventos_.append();
    else
        eventos_.edit();  // the record at the write position
    eventos_.setInt(kIndice, st_.Num_evento);
    eventos_.setText(kTipo, tipo);
    eventos_.setText(kDescricao, descricao);
    eventos_.setText(kData, dateText());
    eventos_.setText(kHora, timeText());
    eventos_.setText(kIp, ip);
    eventos_.setText(kNs, ns);
    eventos_.setText(kAcao, QString());
    postOrCancel(eventos_);

    view_.setRow(st_.Num_evento, rowTexts(eventos_));

    // The write position never leaves the table: on the last record it stays.
    if (eventos_.recNo() + 1 < eventos_.recordCount()) eventos_.next();

    ++st_.Num_evento;
    if (st_.Num_evento > kGridRows - 1) {
        st_.Num_evento = 0;
        eventos_.first();
        eventos_.edit();
        eventos_.setInt(kIndice, 0);
        postOrCancel(eventos_);
    }

    if (view_.selectedRow() != st_.Num_evento - 1) view_.selectRow(st_.Num_evento - 1);
}

void EventLog::deleteAll() {
    eventos_.refresh();
    if (eventos_.recordCount() > 0) {
        eventos_.first();
        eventos_.next();
        while (!eventos_.eof()) eventos_.deleteCurrent();
    }
    st_.Num_evento = 0;
    eventos_.first();
    view_.clearAll();
}

}  // namespace r2t6
