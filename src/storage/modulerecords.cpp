/*
 * Maps a module record between the table cursor and a ModuleRecord value, column by column, and
 * builds the per-item column names those mappings use. The new-record writers reuse
 * writeModuleRecord, then add the two settings columns. The delete and walk functions both start
 * at first() and step past that first row, the settings row, so they only ever touch module
 * records.
 */
#include "storage/modulerecords.h"

#include "storage/table.h"

namespace r2t6 {

namespace col {
// Per-item names are built from the item number, for example inputName(3) gives "E3n" and
// outputPulseTime(2) gives "BT2t".
QString inputName(int n) { return QStringLiteral("E%1n").arg(n); }
QString inputNaNf(int n) { return QStringLiteral("E%1nf").arg(n); }
QString inputSound(int n) { return QStringLiteral("E%1som").arg(n); }
QString outputName(int n) { return QStringLiteral("BT%1n").arg(n); }
QString outputPulse(int n) { return QStringLiteral("BT%1p").arg(n); }
QString outputPulseTime(int n) { return QStringLiteral("BT%1t").arg(n); }
}  // namespace col

ModuleRecord readModuleRecord(const Table& t) {
    ModuleRecord m;
    m.local = t.asText(col::Local);
    m.posicao = t.asText(col::Posicao_tela);
    m.ip = t.asText(col::Ip);
    m.porta = t.asText(col::Porta);
    m.ns = t.asText(col::Ns);
    m.senhaConecta = t.asText(col::Senha_conecta);
    // Items run 1..kItems, so slot 0 of each array is never read here.
    for (int n = 1; n <= kItems; ++n) {
        m.inputName[n] = t.asText(col::inputName(n));
        m.inputNaNf[n] = t.asBool(col::inputNaNf(n));
        m.inputSound[n] = t.asBool(col::inputSound(n));
        m.outputName[n] = t.asText(col::outputName(n));
        m.outputPulse[n] = t.asBool(col::outputPulse(n));
        m.outputPulseTime[n] = t.asInt(col::outputPulseTime(n));
    }
    return m;
}

void writeModuleRecord(Table& t, const ModuleRecord& m) {
    t.setText(col::Local, m.local);
    t.setText(col::Posicao_tela, m.posicao);
    t.setText(col::Ip, m.ip);
    t.setText(col::Porta, m.porta);
    t.setText(col::Ns, m.ns);
    t.setText(col::Senha_conecta, m.senhaConecta);
    for (int n = 1; n <= kItems; ++n) {
        t.setText(col::inputName(n), m.inputName[n]);
        t.setBool(col::inputNaNf(n), m.inputNaNf[n]);
        t.setBool(col::inputSound(n), m.inputSound[n]);
        t.setText(col::outputName(n), m.outputName[n]);
        t.setBool(col::outputPulse(n), m.outputPulse[n]);
        t.setInt(col::outputPulseTime(n), m.outputPulseTime[n]);
    }
}

void writeNewModuleRecord(Table& t, const ModuleRecord& m, const QString& accessPassword, int rows) {
    // Default-constructed, so names stay empty, flags false and pulse times 1 from the array
    // initializer; only the six location fields are copied from `m`.
    ModuleRecord fresh;
    fresh.local = m.local;
    fresh.posicao = m.posicao;
    fresh.ip = m.ip;
    fresh.porta = m.porta;
    fresh.ns = m.ns;
    fresh.senhaConecta = m.senhaConecta;
    writeModuleRecord(t, fresh);
    t.setText(col::Senha_software, accessPassword);
    t.setInt(col::Qtde_modulos, rows);
}

void appendNewModuleRecord(Table& t, const ModuleRecord& m, const QString& accessPassword) {
    // Counted before append(), so the stored Qtde_modulos leaves out the new row itself.
    const int rows = t.recordCount();
    t.append();
    writeNewModuleRecord(t, m, accessPassword, rows);
    t.post();
}

void deleteModuleRecords(Table& t) {
    t.first();
    // On an empty table nothing is deleted; otherwise next() skips the settings row before
    // deleting.
    if (t.eof()) return;
    t.next();
    while (!t.eof()) t.deleteCurrent();  // the cursor moves on to the row that followed
}

void forEachModuleRecord(Table& t, const std::function<bool(Table&)>& visit) {
    t.first();
    if (t.eof()) return;
    for (t.next(); !t.eof(); t.next())
        if (!visit(t)) return;
}

}  // namespace r2t6
