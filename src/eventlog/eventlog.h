#pragma once
// The ring of 201 event records in BD_Eventos and the four recording routines.
// Reads its registers from the panel state, as the callers set them just before.
// User-interface thread only.

#include "core/state.h"

#include <QStringList>
#include <functional>

namespace r2t6 {

class Table;

constexpr int kGridRows = 201;  // report grid rows = ring capacity

// A long time format with its time-zone part (unquoted runs of 't') removed.
QString longTimeFormatWithoutZone(const QString& format);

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

class EventLog {
public:
    EventLog(Table& eventos, PainelState& state, EventView& view);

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

    // "Apagar" after the password matched: keep the first record, empty the grid,
    // restart at event 0 on the first record.
    void deleteAll();

    // Date and time texts; replaceable so tests can pin the clock.
    std::function<QString()> dateText;
    std::function<QString()> timeText;

private:
    QString local(int p) const;  // Local_Selecionado[p], empty outside the arrays
    void store(const QString& tipo, const QString& descricao, const QString& ip, const QString& ns);

    Table& eventos_;
    PainelState& st_;
    EventView& view_;
};

}  // namespace r2t6
