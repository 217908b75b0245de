/*
 * Builds the fixtures the tests share: a data folder provisioned in a temporary directory, and a
 * simulator child process driven through its standard input and output. DataFolder writes through
 * the program's own Database and Table layer, opening a fresh connection for each call. Its
 * readers open their own raw SQLite connection on db() and close it again, so they see the file
 * itself rather than the writer's connection. Simulator reads the child's stdout only when pump
 * runs. pump splits that output into lines, which waitLine consumes in order, and it collects each
 * "rx" line as a frame for its module index.
 */
#include "support/testsupport.h"

#include "provisioning/provisioning.h"
#include "storage/modulerecords.h"
#include "storage/table.h"

#include <sqlite3.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

namespace r2t6::test {

DataFolder::DataFolder(const QString& accessPassword) {
    // Aborts the whole test run rather than provisioning into a directory that was never created.
    if (!dir_.isValid()) qFatal("no temporary directory");
    provisionDataFolder(path(), accessPassword, false);
}

// The trailing slash lets callers append file names directly, as databasePath(path()) does and as
// the tests' "%1Bd" messages expect.
QString DataFolder::path() const { return dir_.path() + QLatin1Char('/'); }

void DataFolder::addModule(const ModuleRecord& m) {
    Database conn(db());
    Table t(conn, kValoresTable);
    t.open();
    QString accessPassword;
    // With no rows, accessPassword stays empty. Otherwise the first row, the settings row,
    // supplies the password that appendNewModuleRecord receives.
    if (t.recordCount() > 0) {
        t.first();
        accessPassword = t.asText(col::Senha_software);
    }
    r2t6::ModuleRecord r;
    r.local = m.local;
    r.posicao = m.posicao;
    r.ip = m.ip;
    r.porta = m.porta;
    r.ns = m.ns;
    r.senhaConecta = m.senha;
    // The record's arrays are indexed from 1 while the fixture's are 0-based, so item n takes
    // element n-1, e.g. inputName[1] is en[0].
    for (int n = 1; n <= kItems; ++n) {
        r.inputName[n] = m.en[n - 1];
        r.inputNaNf[n] = m.enf[n - 1];
        r.inputSound[n] = m.esom[n - 1];
        r.outputName[n] = m.btn[n - 1];
        r.outputPulse[n] = m.btp[n - 1];
        r.outputPulseTime[n] = m.btt[n - 1];
    }
    // Stored new as the location editor stores a record, then given the
    // fixture's names, flags and pulses as the parameter editor would.
    Transaction tx(conn);
    appendNewModuleRecord(t, r, accessPassword);
    t.edit();
    // The rewrite is posted before tx.commit, so the committed record already carries the
    // fixture's names, flags and pulses.
    writeModuleRecord(t, r);
    t.post();
    tx.commit();
}

void DataFolder::setSetting(const QString& column, const QVariant& value) {
    Database conn(db());
    Table t(conn, kValoresTable);
    t.open();
    t.first();
    t.edit();
    // Only Int and LongLong values go through setInt. Bool, double and every other type are stored
    // as their toString text, so setSetting(c, true) writes "true".
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
        t.setInt(column, value.toLongLong());
    else
        t.setText(column, value.toString());
    t.post();
}

// Reads through rows and takes row 0. On an empty table, value(0) gives an empty map, so the
// result is a null QVariant.
QVariant DataFolder::setting(const QString& column) const { return rows(kValoresTable).value(0).value(column); }

QList<QVariantMap> DataFolder::rows(const QString& table) const {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(db().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    QList<QVariantMap> out;
    sqlite3_stmt* s = nullptr;
    // The table name is quoted as an identifier. Rows come in rowid order, which modules() in the
    // tests relies on to treat row 0 as the settings row.
    const QByteArray sql = QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table).toUtf8();
    if (sqlite3_prepare_v2(raw, sql.constData(), -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            QVariantMap row;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const QString name = QString::fromUtf8(sqlite3_column_name(s, c));
                // Each column keeps its stored type: integers become qint64, text becomes QString,
                // floats become double. BLOB and NULL both become an invalid QVariant.
                switch (sqlite3_column_type(s, c)) {
                    case SQLITE_INTEGER:
                        row[name] = qint64(sqlite3_column_int64(s, c));
                        break;
                    case SQLITE_TEXT:
                        row[name] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
                        break;
                    case SQLITE_FLOAT:
                        row[name] = sqlite3_column_double(s, c);
                        break;
                    default:
                        row[name] = QVariant();
                }
            }
            out << row;
        }
    }
    // If prepare failed, s is still null and sqlite3_finalize on null does nothing, so a missing
    // table simply yields an empty list.
    sqlite3_finalize(s);
    sqlite3_close(raw);
    return out;
}

QString DataFolder::integrityCheck() const {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(db().toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    QStringList out;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK)
        while (sqlite3_step(s) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    else
        out << QString::fromUtf8(sqlite3_errmsg(raw));
    sqlite3_finalize(s);
    sqlite3_close(raw);
    return out.join(u'\n');
}

// Counts by reading every row through rows, so a table that does not exist counts as 0.
int DataFolder::rowCount(const QString& table) const { return int(rows(table).size()); }

void DataFolder::addEvents(int n) {
    Database conn(db());
    Table t(conn, kEventosTable);
    t.open();
    Transaction tx(conn);  // one commit: rings of thousands of rows are made too
    for (int i = 0; i < n; ++i) {
        t.append();
        t.setInt(col::Indice, i);
        t.setText(col::Tipo_evento, QStringLiteral("T%1").arg(i));
        t.post();
    }
    tx.commit();
}

void DataFolder::exec(const QString& sql, const QVariantList& values) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(db().toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* s = nullptr;
    // Both a failed prepare and a step that does not end in SQLITE_DONE abort the run. A statement
    // that returns rows therefore cannot be used here.
    if (sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
        qFatal("fixture statement failed: %s", sqlite3_errmsg(raw));
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        if (v.isNull())
            sqlite3_bind_null(s, i + 1);
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Bool)
            sqlite3_bind_int64(s, i + 1, v.toLongLong());
        else
            sqlite3_bind_text(s, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
    }
    if (sqlite3_step(s) != SQLITE_DONE) qFatal("fixture statement failed: %s", sqlite3_errmsg(raw));
    sqlite3_finalize(s);
    sqlite3_close(raw);
}

Simulator::Simulator(const QStringList& moduleSpecs, const QStringList& extraArgs) {
    QStringList args;
    // Each spec becomes its own "--module <spec>" argument pair, in list order, followed by
    // extraArgs.
    for (const QString& module : moduleSpecs) args << QStringLiteral("--module") << module;
    args << extraArgs;
    const QString exe = qEnvironmentVariable("R2T6_SIM");
    if (exe.isEmpty()) qFatal("R2T6_SIM is not set");
    proc_.setProgram(exe);
    proc_.setArguments(args);
    // Only stdout is read and parsed; stderr goes straight to the test's own stderr.
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc_.start();
    if (!proc_.waitForStarted(5000)) qFatal("simulator did not start");
    // waitLine moves lineCursor_ past "ready", but lines_ still holds every line, so the loop
    // below also sees the lines that came before it.
    if (!waitLine(QStringLiteral("ready"), 5000)) qFatal("simulator not ready");
    // The "listening" lines came before "ready".
    for (const QString& l : std::as_const(lines_))
        if (l.startsWith(QLatin1String("listening "))) {
            const QStringList parts = l.split(u' ');
            // A line "listening <i> <port>" is split on spaces. QList::insert puts the port at
            // list position i, where port(i) reads it back; a missing field reads as 0.
            ports_.insert(parts.value(1).toInt(), quint16(parts.value(2).toUInt()));
        }
}

Simulator::~Simulator() {
    // Asks the simulator to quit and gives it 2 s. After that it is killed and waited for again,
    // so the process is gone before proc_ is destroyed.
    if (proc_.state() != QProcess::NotRunning) {
        proc_.write("quit\n");
        if (!proc_.waitForFinished(2000)) proc_.kill();
        proc_.waitForFinished(2000);
    }
}

bool Simulator::command(const QString& line) {
    proc_.write(line.toUtf8() + '\n');
    proc_.waitForBytesWritten(1000);
    // Only lines after lineCursor_ are searched, so an "ok" already used by an earlier command or
    // wait cannot answer this one.
    return waitLine(QStringLiteral("ok"), 5000);
}

void Simulator::pump(int waitMs) {
    // waitMs bounds the wait for new output, and pump(0) only collects what has already arrived. A
    // line without its newline stays in partial_ until a later call completes it.
    proc_.waitForReadyRead(waitMs);
    partial_ += proc_.readAllStandardOutput();
    int nl;
    while ((nl = partial_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(partial_.left(nl)).trimmed();
        partial_.remove(0, nl + 1);
        lines_ << line;
        if (line.startsWith(QLatin1String("rx "))) {
            const QStringList parts = line.split(u' ');
            // An "rx <i> <hex>" line adds one decoded frame to module i's list, e.g. "rx 0 0a0b"
            // adds the two bytes 0x0a and 0x0b to rx_[0].
            rx_[parts.value(1).toInt()] << QByteArray::fromHex(parts.value(2).toLatin1());
        }
    }
}

QList<QByteArray> Simulator::received(int index) {
    pump(0);
    return rx_.value(index);
}

bool Simulator::waitReceived(int index, int n, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    do {
        // Polls in 20 ms slices, so a wait can run about one slice past timeoutMs. The check runs
        // at least once even when timeoutMs is 0.
        pump(20);
        if (rx_.value(index).size() >= n) return true;
    } while (t.elapsed() < timeoutMs);
    return false;
}

bool Simulator::waitLine(const QString& prefix, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    do {
        pump(20);
        // Each line answers one wait: a later wait looks only at newer lines.
        while (lineCursor_ < lines_.size())
            if (lines_[lineCursor_++].startsWith(prefix)) return true;
    } while (t.elapsed() < timeoutMs);
    return false;
}

bool waitForReply(ModuleClient& c, int bytes, int ms) {
    // qWaitFor keeps processing events while it polls, so the client's socket can take in the
    // reply during the wait.
    return QTest::qWaitFor([&] { return c.waiting() >= bytes; }, ms);
}

void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        // Events are processed for the whole period; qWait(1) also yields for a millisecond, so
        // the loop does not spin flat out.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(1);
    }
}

OtherConnection::OtherConnection(const QString& path, const char* sql) {
    sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    // The statement leaves a transaction open for this object's whole lifetime. sqlite3_exec runs
    // every statement of a multi-statement string, as the tests' BEGIN plus SELECT reader needs.
    ok_ = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

OtherConnection::~OtherConnection() {
    // Rolls back whatever the constructor's statement began, releasing its lock or snapshot before
    // the connection closes.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
}

}  // namespace r2t6::test
