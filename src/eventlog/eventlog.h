#pragma once
// The ring of 201 event records in BD_Eventos and the four recording routines.
// Reads its registers from the panel state, as the callers set them just before.
// User-interface thread only.

#include "core/eventrecord.h"
#include "core/state.h"

#include <QDate>
#include <QStringList>
#include <QTime>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

namespace r2t6 {

class Table;

constexpr int kGridRows = 201;  // report grid rows = ring capacity

// A long time format with its time-zone part (unquoted runs of 't') removed.
QString longTimeFormatWithoutZone(const QString& format);

// A record's date and time as texts in the computer's regional short date and
// long time formats. Formatting through the system's locale costs thousands
// of instructions, and a busy step makes dozens of records within one second
// of one day, so each text is kept for the day or the second it was made for.
// The formats are asked of the system again at most once a second: a change
// of the regional settings shows in the records from the next second on.
class RegionalTexts {
public:
    QString date(QDate day);
    QString time(QTime t);

private:
    void followFormats();

    std::chrono::steady_clock::time_point asked_{};
    bool known_ = false;   // the formats have been asked once
    QString shortDate_;    // as the system gives it, to see it change
    QString longTime_;     // without its zone
    bool withMs_ = false;  // longTime_ shows milliseconds
    QDate day_;
    QString dayText_;
    int timeKey_ = -1;  // the second (or millisecond) of the day timeText_ is for
    QString timeText_;
};

// The report grid and caption, as the recorder updates them.
class EventView {
public:
    virtual ~EventView() = default;
    virtual void setCaption(const QString& caption) = 0;
    virtual void setRow(int row, const QStringList& columns) = 0;  // 8 columns
    virtual int selectedRow() const = 0;                           // -1 when none
    virtual void selectRow(int row) = 0;                           // -1 clears; scrolls to it when 0..200
    virtual void clearAll() = 0;                                   // every cell of all 201 rows empty
};

// The workstation's offset from UTC, asked of the system once a minute: the
// offsets of the world change on whole minutes, and a busy step makes dozens
// of records within one.
class UtcOffsets {
public:
    int at(qint64 utcMs);

private:
    qint64 minute_ = -1;
    int offset_ = 0;
};

// Every record is kept in order until the file has taken it: a record the
// file refuses (another program holds it, a disk fault) waits, with the date
// and time of its event, and is written before any newer one as soon as the
// file takes writes again (at the next record, or a retry a second later).
// The next event number is written with each record, in the same transaction,
// so however the program ends the next start numbers after the newest record.
class EventLog {
public:
    // How long a record waits for a lock another program holds: short, since
    // the record is kept and the user-interface thread must not stall.
    static constexpr int kBusyWaitMs = 50;
    static constexpr std::chrono::milliseconds kRetryAfter{1000};

    EventLog(Table& eventos, PainelState& state, EventView& view);
    ~EventLog();

    // At start-up: an empty table gets one row with Indice 1 (and
    // Num_evento := 0); a table longer than the ring is cut to its first row
    // (Indice 1). Then the grid is filled from the table in table order.
    void prepareTable();
    void fillGrid();
    // Puts the write position on record Num_evento (the last one if fewer).
    void placeWritePosition();

    void Registrar_log();            // output event: Grupo, Saida, Funcao, Rele, Ip_log
    void Registrar_LogConexao();     // Qual_Local, Qual_IP
    void Registrar_LogDesconexao();  // Qual_Local, Qual_IP
    void Registrar_LogEntradas();    // Entrada[1..4], Evento, Qual_Local, Qual_IP

    // Set while a poll tick runs from its timer: the input records it makes
    // wait until the event loop next gets to its own work (by then every tick
    // of the same step has run) and go to the file together, in one
    // transaction, right after the last tick of the step. The records of a
    // step's ticks would otherwise take a transaction each, with its locks
    // and its sync of the disk. Any other record written before then takes
    // them along, in order. A step that records nothing arms nothing.
    void setGathering(bool on) { gathering_ = on; }

    // "Apagar" after the password matched: keep the first record, empty the grid,
    // restart at event 0 on the first record. Records still waiting go too.
    void deleteAll();

    // The history: takes every record the ring has committed, in the same step.
    void setKeeper(EventKeeper* keeper) { keeper_ = keeper; }

    // Records not yet taken by the file.
    int waiting() const { return int(pending_.size()); }
    // Tries to write the waiting records now, waiting up to `busyWaitMs` for a
    // lock held elsewhere; true when none is left waiting. Reports nothing.
    bool writeWaiting(int busyWaitMs);
    // The panel is closing: no more retries on their own; what still waits is
    // written by the next record or writeWaiting().
    void stop();

    // Date and time texts, each from its own reading of the clock;
    // replaceable so tests can pin the clock.
    std::function<QString()> dateText;
    std::function<QString()> timeText;
    // The event's moment for the history, UTC milliseconds; replaceable for tests.
    std::function<qint64()> utcNow;

private:
    struct Pending {
        QString tipo, descricao, data, hora, ip, ns;
        QString local;
        qint64 utcMs = 0;
        int offsetSeconds = 0;
    };
    QString local(int p) const;  // Local_Selecionado[p], empty outside the arrays
    void store(const QString& tipo, const QString& descricao, const QString& ip, const QString& ns, int p);
    Pending pending(const QString& tipo, const QString& descricao, const QString& ip, const QString& ns, int p);
    // Writes every waiting record in one transaction; throws StorageError and
    // leaves them waiting, with the ring as it was, when the file refuses.
    void flush();
    // flush(), with the operator told once per run of refusals.
    void flushAndTell();
    void saveNextNumber();

    Table& eventos_;
    PainelState& st_;
    EventView& view_;
    std::deque<Pending> pending_;
    bool told_ = false;  // the current run of refusals has had its box
    QTimer retry_;
    bool gathering_ = false;           // a poll tick runs from its timer
    QTimer stepEnd_;                   // zero-time: runs once the step's ticks have returned
    std::unique_ptr<Table> settings_;  // Bd_Valores on the events' connection, for the next number
    RegionalTexts regional_;
    UtcOffsets offsets_;
    EventKeeper* keeper_ = nullptr;
};

}  // namespace r2t6
