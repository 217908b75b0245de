#pragma once
// The shape of the database in one place: the tables' and columns' names, the
// module record as a value, the one writer of a new module record, and the walk
// over the module records. Readers and writers name columns only through here,
// so a misspelt column does not compile.

#include "core/state.h"

#include <QString>
#include <array>
#include <functional>

namespace r2t6 {

class Table;

inline const QString kValoresTable = QStringLiteral("Bd_Valores");  // settings row, then module records
inline const QString kEventosTable = QStringLiteral("BD_Eventos");  // event records

namespace col {
// A module record (a row of Bd_Valores after the first).
inline const QString Local = QStringLiteral("Local");
inline const QString Posicao_tela = QStringLiteral("Posicao_tela");
inline const QString Ip = QStringLiteral("Ip");
inline const QString Porta = QStringLiteral("Porta");
inline const QString Ns = QStringLiteral("Ns");
inline const QString Senha_conecta = QStringLiteral("Senha_conecta");
// Per input n (1..4): its name, normally-closed flag, and whether a change sounds.
QString inputName(int n);   // E<n>n
QString inputNaNf(int n);   // E<n>nf
QString inputSound(int n);  // E<n>som
// Per output n (1..4): its name, whether it pulses, and the pulse time in tenths of a second.
QString outputName(int n);       // BT<n>n
QString outputPulse(int n);      // BT<n>p
QString outputPulseTime(int n);  // BT<n>t

// The settings row (the first row of Bd_Valores); a module record carries the
// first two as well, as the location editor stores them.
inline const QString Qtde_modulos = QStringLiteral("Qtde_modulos");
inline const QString Senha_software = QStringLiteral("Senha_software");
inline const QString Ultimo_indice_registrado = QStringLiteral("Ultimo_indice_registrado");
inline const QString Form_width = QStringLiteral("Form_width");
inline const QString Form_heigth = QStringLiteral("Form_heigth");

// An event record (a row of BD_Eventos).
inline const QString Indice = QStringLiteral("Indice");
inline const QString Tipo_evento = QStringLiteral("Tipo_evento");
inline const QString Descricao = QStringLiteral("Descrição");
inline const QString Data_evento = QStringLiteral("Data_evento");
inline const QString Hora_evento = QStringLiteral("Hora_evento");
inline const QString Ip_causador = QStringLiteral("Ip_causador");
inline const QString Ns_causador = QStringLiteral("Ns_causador");
inline const QString Acao = QStringLiteral("Acao");
}  // namespace col

// A module record; inputs and outputs are indexed 1..4.
struct ModuleRecord {
    QString local;
    QString posicao;  // as stored: "07"
    QString ip;
    QString porta;
    QString ns;
    QString senhaConecta;  // connection password, empty for none
    std::array<QString, kItems + 1> inputName{};
    std::array<bool, kItems + 1> inputNaNf{};
    std::array<bool, kItems + 1> inputSound{};
    std::array<QString, kItems + 1> outputName{};
    std::array<bool, kItems + 1> outputPulse{};
    std::array<int, kItems + 1> outputPulseTime{0, 1, 1, 1, 1};
};

// Reads the record under the table's cursor.
ModuleRecord readModuleRecord(const Table& t);

// Writes every column of `m` on the row being appended or edited.
void writeModuleRecord(Table& t, const ModuleRecord& m);

// A new module record as the location editor stores one, on the row being
// appended or edited: the location's fields from `m` (the rest of `m` is not
// used), inputs and outputs unnamed, no pulses, pulse time 1, flags off;
// Senha_software = `accessPassword` and Qtde_modulos = `rows`, the rows the
// table held when the record was saved.
void writeNewModuleRecord(Table& t, const ModuleRecord& m, const QString& accessPassword, int rows);
// Appends and stores such a record, `rows` being the rows before it. The table
// must hold the settings row. Leaves the cursor on the new row.
void appendNewModuleRecord(Table& t, const ModuleRecord& m, const QString& accessPassword);

// Deletes every module record; the settings row stays.
void deleteModuleRecords(Table& t);

// The module records in table order, never the settings row; the cursor is on
// each record when `visit` runs, and a false answer stops the walk. Does not
// re-read the table.
void forEachModuleRecord(Table& t, const std::function<bool(Table&)>& visit);

}  // namespace r2t6
