/*
 * Works with a history file kept beside a copy of the database: it derives the copy's name, lists
 * what is wrong with a file, and summarizes one. historyProblems opens the file read-only and runs
 * the integrity check inside one read transaction. Every StorageError the opening throws becomes a
 * finding. historySummary reads the settings, the count and historySpan's two ends between one
 * BEGIN and COMMIT, so all of them come from one snapshot. wallClock turns stored UTC and offset
 * into the time the workstation showed.
 */
#include "history/historycopy.h"

#include "storage/reader.h"

#include <sqlite3.h>
#include <QDir>
#include <QFileInfo>

namespace r2t6 {

QString historyCompanion(const QString& databaseCopy) {
    const QString suffix = QStringLiteral("-historico");
    // The later of the last '/' and '\\' ends the folder part, or -1 when there is neither.
    const qsizetype slash =
        std::max(databaseCopy.lastIndexOf(QLatin1Char('/')), databaseCopy.lastIndexOf(QLatin1Char('\\')));
    // The dot can sit in a folder name: for "/a.b/c", dot 2 and slash 4 fail dot > 5, giving
    // "/a.b/c-historico".
    const qsizetype dot = databaseCopy.lastIndexOf(QLatin1Char('.'));
    // A name that starts with its dot (".copia") has no extension.
    if (dot > slash + 1) return databaseCopy.left(dot) + suffix + databaseCopy.mid(dot);
    return databaseCopy + suffix;
}

QStringList historyProblems(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    // A missing path or a folder gives this one finding, and no open is tried.
    if (!QFileInfo(path).isFile()) return {QStringLiteral("O arquivo %1 não existe.").arg(shown)};
    QStringList problems;
    try {
        HistoryFile file(path, HistoryFile::Mode::Read);
        file.exec("BEGIN", "leitura");
        for (const QString& d : integrityProblems(file.handle()))
            problems << QStringLiteral("Falha na verificação de integridade de %1: %2").arg(shown, d);
        // The result is ignored: this only ends the read transaction.
        sqlite3_exec(file.handle(), "COMMIT", nullptr, nullptr, nullptr);
    } catch (const StorageError& e) {
        // The constructor's refusals (not a database, another program's, not prepared yet) arrive
        // here as one finding each.
        problems << e.text();
    }
    return problems;
}

QDateTime wallClock(qint64 utcMs, int offsetSeconds) {
    // Marking the result UTC keeps Qt from applying the machine's zone. For example, utcMs 0 with
    // offset -10800 gives 1969-12-31 21:00.
    return QDateTime::fromMSecsSinceEpoch(utcMs + qint64(offsetSeconds) * 1000, Qt::UTC);
}

std::optional<std::pair<QDateTime, QDateTime>> historySpan(HistoryFile& file) {
    const auto end = [&file](const char* sql) -> std::optional<QDateTime> {
        Stmt st = file.prepare(sql);
        const int rc = sqlite3_step(st.get());
        file.check(rc, "leitura");
        // On an empty table the step gives SQLITE_DONE, which check lets through.
        if (rc != SQLITE_ROW) return std::nullopt;
        return wallClock(sqlite3_column_int64(st.get(), 0), sqlite3_column_int(st.get(), 1));
    };
    // The index's expression word for word: each end is one look-up.
    const std::optional<QDateTime> oldest =
        end("SELECT utc_ms, fuso_s FROM eventos ORDER BY utc_ms + fuso_s * 1000, seq LIMIT 1");
    const std::optional<QDateTime> newest =
        end("SELECT utc_ms, fuso_s FROM eventos ORDER BY utc_ms + fuso_s * 1000 DESC, seq DESC LIMIT 1");
    if (!oldest || !newest) return std::nullopt;
    return std::make_pair(*oldest, *newest);
}

HistorySummary historySummary(HistoryFile& file) {
    HistorySummary s;
    // One snapshot: a record the panel stores meanwhile is counted and dated or not at all.
    file.exec("BEGIN", "leitura");
    try {
        s.keepDays = file.keepDays();
        s.maxMb = file.maxMb();
        s.events = file.eventCount();
        if (const auto span = historySpan(file)) {
            s.oldest = span->first;
            s.newest = span->second;
        }
    } catch (...) {
        // Ends the read transaction before rethrowing, so the connection is not left inside one.
        sqlite3_exec(file.handle(), "COMMIT", nullptr, nullptr, nullptr);
        throw;
    }
    sqlite3_exec(file.handle(), "COMMIT", nullptr, nullptr, nullptr);
    return s;
}

QString historySettingsText(const HistoryFile& file) {
    return QStringLiteral("Histórico: guardar %1 dias, até %2 MB").arg(file.keepDays()).arg(file.maxMb());
}

}  // namespace r2t6
