#include "recordcommands.h"

#include "console.h"
#include "core/datafolder.h"
#include "core/instancelock.h"
#include "history/historycopy.h"
#include "history/historyquery.h"
#include "opendocument.h"
#include "provisioning/restore.h"
#include "storage/backup.h"
#include "storage/eventexport.h"
#include "storage/soundness.h"
#include "storage/table.h"

#include <sqlite3.h>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <filesystem>

namespace r2t6 {

namespace {
bool outputLost = false;
}  // namespace

// Texts from storage break lines with a lone carriage return, as the boxes do;
// a terminal would go back to the start of the line instead.
void say(std::FILE* f, QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!writeText(f, (text + QLatin1Char('\n')).toStdString()) && f == stdout) outputLost = true;
}

bool standardOutputLost() { return outputLost; }

namespace {

const QString kFrom = QStringLiteral("from");
const QString kTo = QStringLiteral("to");
const QString kOverwrite = QStringLiteral("overwrite");
const QString kKeepDays = QStringLiteral("keep-days");
const QString kFile = QStringLiteral("file");
const QString kHistoryKeepDays = QStringLiteral("history-keep-days");
const QString kHistoryMaxMb = QStringLiteral("history-max-mb");

QString native(const QString& p) { return QDir::toNativeSeparators(p); }

// The data folder's file that `target` would write over, or an empty text.
// Those files are the panel's: a running panel would lose its later records
// into a file that is no longer there, and a log or index left under a log's
// name would be read into the database as its own. The lock file replaced
// would let a second panel start. Compared by where the names lead (links,
// "." and ".." followed), the names as Windows compares them.
QString liveFileAt(const QString& folder, const QString& target) {
    const QString data = QFileInfo(folder).canonicalFilePath();
    if (data.isEmpty()) return {};
    const QFileInfo t(target);
    const bool inData = QFileInfo(t.absolutePath()).canonicalFilePath() == data;
    const QString real = t.canonicalFilePath();
    QStringList live{QDir(folder).filePath(QStringLiteral("painel.lock"))};
    for (const QString& base : {databasePath(folder), historyPath(folder)})
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) live << base + QLatin1String(suffix);
    for (const QString& file : live) {
        const QFileInfo f(file);
        if ((inData && t.fileName().compare(f.fileName(), Qt::CaseInsensitive) == 0) ||
            (!real.isEmpty() && real == f.canonicalFilePath()))
            return file;
    }
    return {};
}

// Says so when `target` is one of the data folder's own files; true then.
bool refuseLiveFile(const QString& folder, const QString& target) {
    const QString live = liveFileAt(folder, target);
    if (live.isEmpty()) return false;
    say(stderr, QStringLiteral("%1 é o arquivo %2 da pasta de dados, que o painel usa; nada foi gravado. Escolha "
                               "outro arquivo.")
                    .arg(native(target), native(live)));
    return true;
}

// A date option as typed; false (after saying why) when it is not a date.
bool dateOption(const CommandLine& options, const QString& opt, std::optional<QDate>& out) {
    if (!options.isSet(opt)) return true;
    out = parseWorkstationDate(options.value(opt));
    if (out) return true;
    say(stderr, QStringLiteral("Data inválida em --%1: %2 (use AAAA-MM-DD, como em 2026-12-13, ou DD/MM/AAAA).")
                    .arg(opt, shownArgument(options.value(opt))));
    return false;
}

// Where an export goes: standard output, or a file given its name only once
// every part is written.
class CsvTarget {
public:
    explicit CsvTarget(const QString& target) : toStdout_(target == u"-"), file_(target) {}
    bool open() { return toStdout_ || file_.open(QIODevice::WriteOnly); }
    bool write(const QByteArray& bytes) {
        if (toStdout_) return writeBytes(stdout, std::string_view(bytes.constData(), std::size_t(bytes.size())));
        return file_.write(bytes) == bytes.size();
    }
    bool commit() { return toStdout_ || file_.commit(); }
    QString errorString() const {
        return toStdout_ ? QStringLiteral("a saída padrão não aceitou tudo (disco cheio ou saída fechada)")
                         : file_.errorString();
    }

private:
    bool toStdout_;
    QSaveFile file_;
};

// The period's events from the history in wall-clock order, written a day at
// a time so that a long period never sits whole in memory; one read snapshot,
// which never holds the panel's writes back. Returns how many were written.
qint64 writeHistoryPeriod(const QString& history, std::optional<QDate> from, std::optional<QDate> to, CsvTarget& out) {
    HistoryFile file(history, HistoryFile::Mode::Read);
    file.exec("BEGIN", "leitura");
    const auto span = historySpan(file);
    if (!span) return 0;
    const QDate first = std::max(from.value_or(span->first.date()), span->first.date());
    const QDate last = std::min(to.value_or(span->second.date()), span->second.date());
    qint64 written = 0;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        // Wall-clock times: the filter reads only their date and time, and a
        // time zone here could move midnight out of a clock change's gap.
        HistoryFilter filter;
        filter.from = QDateTime(day, QTime(0, 0), Qt::UTC);
        filter.to = QDateTime(day, QTime(23, 59, 59, 999), Qt::UTC);
        std::vector<QStringList> rows;
        for (HistoryRow& r : historyRows(file, filter)) rows.push_back(std::move(r.columns));
        if (!out.write(eventsCsvLines(rows)))
            throw StorageError(QStringLiteral("Não foi possível gravar o arquivo: %1").arg(out.errorString()));
        written += qint64(rows.size());
    }
    return written;
}

int exportEvents(const CommandLine& options, const QString& folder) {
    std::optional<QDate> from, to;
    if (!dateOption(options, kFrom, from) || !dateOption(options, kTo, to)) return 1;
    if (from && to && *from > *to) {
        say(stderr, QStringLiteral("--from (%1) é depois de --to (%2); nada foi gravado.")
                        .arg(from->toString(QStringLiteral("dd/MM/yyyy")), to->toString(QStringLiteral("dd/MM/yyyy"))));
        return 1;
    }
    const QString target = options.value(QStringLiteral("export-events"));
    const bool toStdout = target == u"-";
    if (!toStdout && refuseLiveFile(folder, target)) return 1;
    if (!toStdout && QFileInfo::exists(target) && !options.isSet(kOverwrite)) {
        say(stderr, QStringLiteral("O arquivo %1 já existe; nada foi gravado. Use --overwrite para substituí-lo.")
                        .arg(native(target)));
        return 1;
    }
    // A period comes from the history, which keeps it whole; the ring holds
    // only the last 201 events.
    const QString history = historyPath(folder);
    const bool fromHistory = (from || to) && QFileInfo::exists(history);
    int undated = 0;
    std::vector<QStringList> rows;
    if (!fromHistory) rows = eventsBetween(readEvents(databasePath(folder)), from, to, &undated);
    CsvTarget out(target);
    const auto cannotWrite = [&] {
        say(stderr, QStringLiteral("Não foi possível gravar %1: %2")
                        .arg(toStdout ? QStringLiteral("os eventos") : native(target), out.errorString()));
        return 1;
    };
    if (!out.open() || !out.write(eventsCsv(rows))) return cannotWrite();
    // A failure half-way throws: the file is then never given its name.
    const qint64 written = fromHistory ? writeHistoryPeriod(history, from, to, out) : qint64(rows.size());
    if (!out.commit()) return cannotWrite();
    if (!toStdout) say(stdout, QStringLiteral("%1 evento(s) exportado(s) para %2").arg(written).arg(native(target)));
    if (undated > 0)
        say(stderr,
            QStringLiteral("Aviso: %1 evento(s) com data ilegível ficaram de fora do período pedido.").arg(undated));
    return 0;
}

// The operator's report: every event, into the documents folder under a name
// of its own, opened with the desktop's program for CSV. Run from the menu,
// so a failure is also shown in a box where there is a display.
int exportReport(const QString& db) {
    const auto fail = [](const QString& text) {
        say(stderr, text);
        const QString platform = QGuiApplication::platformName();
        if (platform != u"offscreen" && platform != u"minimal") {
            QString lines = text;
            lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
            QMessageBox::warning(nullptr, QStringLiteral("Exportar relatório de eventos"), lines);
        }
        return 1;
    };
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return fail(
            QStringLiteral("Não foi possível achar a pasta de documentos do usuário; o relatório não foi "
                           "gravado."));
    const QString stem = QStringLiteral("Relatorio R2T6 %1")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HHmm")));
    QString target = QDir(folder).filePath(stem + QStringLiteral(".csv"));
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = QDir(folder).filePath(QStringLiteral("%1 (%2).csv").arg(stem).arg(n));
    QByteArray csv;
    try {
        csv = eventsCsv(readEvents(db));
    } catch (const StorageError& e) {
        return fail(QStringLiteral("Não foi possível ler os eventos; o relatório não foi gravado.\r\r") + e.text());
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
        return fail(QStringLiteral("Não foi possível gravar %1: %2").arg(native(target), file.errorString()));
    say(stdout, QStringLiteral("Relatório de eventos gravado em %1").arg(native(target)));
    if (!openWithDesktop(target))
        return fail(
            QStringLiteral("O relatório foi gravado, mas não há programa para abri-lo: %1").arg(native(target)));
    return 0;
}

QString existsText(const QString& file) {
    return QStringLiteral("O arquivo %1 já existe; nada foi gravado. Use --overwrite para substituí-lo.")
        .arg(native(file));
}

// The copy of Bd into `target`, then of Historico, when the folder has one,
// into its companion (historyCompanion()): the ring first, so that the history
// copy holds everything the ring copy holds. A companion left from an older
// copy goes with the file it belonged to. Returns the exit status.
int copyBoth(const QString& folder, const QString& target, bool overwrite) {
    const QString history = historyPath(folder);
    const QString companion = historyCompanion(target);
    if (refuseLiveFile(folder, target) || refuseLiveFile(folder, companion)) return 1;
    const CopyReport r = backupDatabase(databasePath(folder), target, overwrite);
    say(stdout,
        QStringLiteral("Cópia de segurança gravada e conferida em %1 (%2 ms)").arg(native(target)).arg(r.elapsedMs));
    // A history copy left from an older copy would pass for this one's.
    const auto dropOldCompanion = [&] {
        if (!QFileInfo::exists(companion) || QFile::remove(companion)) return true;
        say(stderr, QStringLiteral("Não foi possível apagar a cópia antiga do histórico %1; ela não corresponde à "
                                   "cópia do banco de dados e não deve ser restaurada com ela.")
                        .arg(native(companion)));
        return false;
    };
    if (!QFileInfo::exists(history)) {
        const bool old = QFileInfo::exists(companion);
        if (!dropOldCompanion()) return 1;
        if (old) say(stdout, QStringLiteral("Cópia antiga do histórico apagada: %1").arg(native(companion)));
        return 0;
    }
    try {
        // A history this program cannot read would make a copy no restore takes back.
        { HistoryFile ours(history, HistoryFile::Mode::Read); }
        // An older one is replaced in one step, as the database's copy is.
        const CopyReport h = backupDatabase(history, companion, true);
        say(stdout, QStringLiteral("Cópia do histórico de eventos gravada e conferida em %1 (%2 ms)")
                        .arg(native(companion))
                        .arg(h.elapsedMs));
    } catch (const StorageError& e) {
        dropOldCompanion();
        say(stderr, QStringLiteral("A cópia do banco de dados foi gravada, mas a do histórico de eventos não: %1")
                        .arg(e.text()));
        return 1;
    }
    return 0;
}

int backup(const CommandLine& options, const QString& folder) {
    const QString target = options.value(QStringLiteral("backup"));
    for (const QString& file : {target, historyCompanion(target)})
        if (refuseLiveFile(folder, file)) return 1;
    for (const QString& file : {target, historyCompanion(target)})
        if (QFileInfo::exists(file) && !options.isSet(kOverwrite)) {
            say(stderr, existsText(file));
            return 1;
        }
    return copyBoth(folder, target, options.isSet(kOverwrite));
}

// One copy a day in a folder, Bd-AAAA-MM-DD.db and its history
// Bd-AAAA-MM-DD-historico.db (today's made again when they exist), and only
// the last `keep` days of them: older copies of those names are removed,
// nothing else in the folder is touched.
int dailyBackup(const CommandLine& options, const QString& folder) {
    bool ok = true;
    const int keep = options.isSet(kKeepDays) ? options.value(kKeepDays).toInt(&ok) : 7;
    if (!ok || keep < 1 || keep > 3650) {
        say(stderr, QStringLiteral("--keep-days: use um número de dias de 1 a 3650."));
        return 1;
    }
    const QDir copies(options.value(QStringLiteral("daily-backup")));
    if (!QDir().mkpath(copies.path())) {
        say(stderr, QStringLiteral("Não foi possível criar a pasta %1").arg(native(copies.path())));
        return 1;
    }
    const QDate today = QDate::currentDate();
    const QString target = copies.filePath(QStringLiteral("Bd-%1.db").arg(today.toString(Qt::ISODate)));
    // The older copies stay until today's are whole.
    if (const int status = copyBoth(folder, target, true); status != 0) return status;
    static const QRegularExpression daily(QStringLiteral("^Bd-(\\d{4}-\\d{2}-\\d{2})(-historico)?\\.db$"));
    for (const QString& name : copies.entryList({QStringLiteral("Bd-*.db")}, QDir::Files)) {
        const QRegularExpressionMatch m = daily.match(name);
        const QDate day = m.hasMatch() ? QDate::fromString(m.captured(1), Qt::ISODate) : QDate();
        if (day.isValid() && day.daysTo(today) >= keep && QFile::remove(copies.filePath(name)))
            say(stdout, QStringLiteral("Cópia antiga apagada: %1").arg(native(copies.filePath(name))));
    }
    return 0;
}

int restore(const CommandLine& options, const QString& folder) {
    const QString copy = options.value(QStringLiteral("restore"));
    // Nor while a first start or this tool prepares the folder.
    PreparationLock preparing;
    // Another tool's run takes milliseconds: worth a short wait, as the other writing commands give.
    if (!preparing.acquire(std::filesystem::path(QDir::cleanPath(folder).toStdU16String()),
                           std::chrono::milliseconds{2000})) {
        say(stderr, QStringLiteral("Outro programa está preparando a pasta de dados %1; nada foi alterado. Tente de "
                                   "novo quando ele terminar.")
                        .arg(native(folder)));
        return 1;
    }
    const RestoreResult r = restoreDatabase(folder, copy);
    switch (r.outcome) {
        case RestoreResult::Outcome::PanelRunning:
            say(stderr, QStringLiteral("O Painel R2T6 está aberto com a pasta de dados %1; nada foi alterado. Feche o "
                                       "painel e tente de novo.")
                            .arg(native(folder)));
            return 1;
        case RestoreResult::Outcome::Unlockable:
            say(stderr, QStringLiteral("Não foi possível travar a pasta de dados %1 (painel.lock não pôde ser aberto, "
                                       "ou a pasta não aceita a trava): um painel aberto nela não seria percebido. "
                                       "Nada foi alterado.")
                            .arg(native(folder)));
            return 1;
        case RestoreResult::Outcome::CopyUnsound:
            say(stderr, QStringLiteral("A cópia %1 não foi restaurada; nada foi alterado. Problemas encontrados:")
                            .arg(native(copy)));
            for (const QString& p : r.problems) say(stderr, QStringLiteral("- ") + p);
            return 1;
        case RestoreResult::Outcome::Restored:
            break;
    }
    QString line = QStringLiteral("Banco de dados restaurado a partir de %1").arg(native(copy));
    if (!r.keptAs.isEmpty()) line += QStringLiteral("; o anterior ficou em %1").arg(native(r.keptAs));
    say(stdout, line);
    if (!r.recordFaults.isEmpty()) {
        say(stderr, QStringLiteral("Aviso: a cópia tem registros com problemas; o painel os aponta ao abrir:"));
        for (const QString& p : r.recordFaults) say(stderr, QStringLiteral("- ") + p);
    }
    if (r.history.isEmpty()) {
        say(stdout, QStringLiteral("O histórico de eventos ficou como estava: não há cópia do histórico ao lado da "
                                   "cópia (%1).")
                        .arg(native(historyCompanion(copy))));
        return 0;
    }
    line = QStringLiteral("Histórico de eventos restaurado a partir de %1").arg(native(r.history));
    if (!r.historyKeptAs.isEmpty()) line += QStringLiteral("; o anterior ficou em %1").arg(native(r.historyKeptAs));
    say(stdout, line);
    return 0;
}

QString shownTime(const QDateTime& wall) { return wall.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

// The check of one file and what it finds; false when it finds anything.
bool reportFindings(const QString& file, const QStringList& problems) {
    if (problems.isEmpty()) {
        say(stdout, QStringLiteral("Nenhum problema encontrado em %1").arg(native(file)));
        return true;
    }
    say(stdout, QStringLiteral("Problemas encontrados em %1:").arg(native(file)));
    for (const QString& p : problems) say(stdout, QStringLiteral("- ") + p);
    return false;
}

// Bd (or the file of --file) and, when there is one, the history beside it.
int check(const CommandLine& options, const QString& folder) {
    const bool ofCopy = options.isSet(kFile);
    const QString file = ofCopy ? options.value(kFile) : databasePath(folder);
    bool sound = reportFindings(file, databaseProblems(file));
    const QString history = ofCopy ? historyCompanion(file) : historyPath(folder);
    if (!QFileInfo::exists(history)) {
        say(stdout, ofCopy ? QStringLiteral("Não há cópia do histórico de eventos ao lado (%1).").arg(native(history))
                           : QStringLiteral("O histórico de eventos %1 ainda não existe; o painel o cria ao abrir.")
                                 .arg(native(history)));
        return sound ? 0 : 1;
    }
    const QStringList problems = historyProblems(history);
    if (!reportFindings(history, problems)) return 1;
    HistoryFile h(history, HistoryFile::Mode::Read);
    const HistorySummary s = historySummary(h);
    QString line = historySettingsText(h) + QStringLiteral("; %1 evento(s)").arg(s.events);
    if (s.oldest && s.newest) line += QStringLiteral(", de %1 a %2").arg(shownTime(*s.oldest), shownTime(*s.newest));
    say(stdout, line);
    return sound ? 0 : 1;
}

// A whole number from 1 to `max`, or nullopt.
std::optional<int> countOption(const QString& text, int max) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch()) return std::nullopt;
    const int n = t.toInt();
    if (n < 1 || n > max) return std::nullopt;
    return n;
}

// The history's retention, stored in the file; the panel reads it again at
// each retention step, so this runs beside it. Both settings in one change.
int historySettings(const CommandLine& options, const QString& folder) {
    std::optional<int> days, mb;
    if (options.isSet(kHistoryKeepDays) && !(days = countOption(options.value(kHistoryKeepDays), kMaxKeepDays))) {
        say(stderr, QStringLiteral("--%1: use um número de dias de 1 a %2; nada foi alterado.")
                        .arg(kHistoryKeepDays)
                        .arg(kMaxKeepDays));
        return 1;
    }
    if (options.isSet(kHistoryMaxMb) && !(mb = countOption(options.value(kHistoryMaxMb), kMaxMaxMb))) {
        say(stderr, QStringLiteral("--%1: use um tamanho em MB de 1 a %2; nada foi alterado.")
                        .arg(kHistoryMaxMb)
                        .arg(kMaxMaxMb));
        return 1;
    }
    if (!QFileInfo(folder).isDir()) {
        say(stderr, QStringLiteral("A pasta de dados %1 não existe; nada foi alterado.").arg(native(folder)));
        return 1;
    }
    HistoryFile file(historyPath(folder), HistoryFile::Mode::Write);
    // The panel's own writes are short; the change waits for them.
    file.setBusyTimeout(5000);
    file.exec("BEGIN IMMEDIATE", "início da gravação");
    try {
        if (days) file.setKeepDays(*days);
        if (mb) file.setMaxMb(*mb);
        file.exec("COMMIT", "fim da gravação");
    } catch (...) {
        sqlite3_exec(file.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    say(stdout, historySettingsText(file));
    return 0;
}
}  // namespace

QList<OptionEntry> recordOptionEntries() {
    return {
        {QStringLiteral("export-events"), QStringLiteral("arquivo"),
         QStringLiteral("Exporta os eventos, do mais antigo ao mais recente, como CSV (\";\", UTF-8 com BOM) para o "
                        "arquivo (\"-\": saída padrão): sem --from/--to, os do relatório (os últimos 201); com um "
                        "período, todos os do histórico nesse período. Funciona com o painel aberto.")},
        {kFrom, QStringLiteral("data"),
         QStringLiteral("Com --export-events: só os eventos desta data em diante (AAAA-MM-DD, como em 2026-12-13, "
                        "ou DD/MM/AAAA).")},
        {kTo, QStringLiteral("data"),
         QStringLiteral("Com --export-events: só os eventos até esta data, inclusive (AAAA-MM-DD ou DD/MM/AAAA).")},
        {QStringLiteral("export-report"),
         {},
         QStringLiteral("Grava os eventos na pasta de documentos como \"Relatorio R2T6 AAAA-MM-DD HHMM.csv\" e abre o "
                        "arquivo no programa de planilhas.")},
        {QStringLiteral("backup"), QStringLiteral("arquivo"),
         QStringLiteral("Grava uma cópia conferida do banco de dados no arquivo e, ao lado, a do histórico (o nome "
                        "com \"-historico\" antes da extensão), mesmo com o painel aberto.")},
        {QStringLiteral("daily-backup"), QStringLiteral("pasta"),
         QStringLiteral("Grava as cópias conferidas de hoje na pasta como Bd-AAAA-MM-DD.db e "
                        "Bd-AAAA-MM-DD-historico.db e apaga as de mais de --keep-days dias (para uma tarefa agendada "
                        "diária).")},
        {kKeepDays, QStringLiteral("dias"),
         QStringLiteral("Com --daily-backup: quantos dias de cópias manter (padrão: 7).")},
        {kOverwrite, {}, QStringLiteral("Com --backup ou --export-events: substitui um arquivo existente.")},
        {QStringLiteral("restore"), QStringLiteral("arquivo"),
         QStringLiteral("Põe a cópia no lugar do banco de dados e, quando há a cópia do histórico ao lado, esta no "
                        "lugar do histórico (só com o painel fechado; os anteriores ficam como Bd.anterior-AAAA-MM-DD "
                        "e Historico.anterior-AAAA-MM-DD).")},
        {QStringLiteral("check"),
         {},
         QStringLiteral("Verifica o banco de dados e o histórico e lista o que estiver errado; funciona com o painel "
                        "aberto.")},
        {kFile, QStringLiteral("arquivo"),
         QStringLiteral("Com --check: verifica este arquivo (e a cópia do histórico ao lado, se houver) em vez dos "
                        "da pasta de dados.")},
        {kHistoryKeepDays, QStringLiteral("dias"),
         QStringLiteral(
             "Quantos dias de eventos o histórico guarda (1 a %1; padrão: %2); funciona com o painel aberto.")
             .arg(kMaxKeepDays)
             .arg(kDefaultKeepDays)},
        {kHistoryMaxMb, QStringLiteral("MB"),
         QStringLiteral("Até que tamanho o histórico cresce, em MB (1 a %1; padrão: %2); os eventos mais antigos "
                        "saem antes disso. Pode ir junto com --history-keep-days.")
             .arg(kMaxMaxMb)
             .arg(kDefaultMaxMb)},
    };
}

const QList<RecordCommand>& recordCommands() {
    static const QList<RecordCommand> table{
        {QStringLiteral("export-events"), {kFrom, kTo, kOverwrite}},
        {QStringLiteral("export-report"), {}},
        {QStringLiteral("backup"), {kOverwrite}},
        {QStringLiteral("daily-backup"), {kKeepDays}},
        {QStringLiteral("restore"), {}},
        {QStringLiteral("check"), {kFile}},
        {kHistoryKeepDays, {kHistoryMaxMb}},
        {kHistoryMaxMb, {kHistoryKeepDays}},
    };
    return table;
}

int runRecordCommand(const CommandLine& options, const QString& option, const QString& folder) {
    try {
        if (option == u"export-events") return exportEvents(options, folder);
        if (option == u"export-report") return exportReport(databasePath(folder));
        if (option == u"backup") return backup(options, folder);
        if (option == u"daily-backup") return dailyBackup(options, folder);
        if (option == u"restore") return restore(options, folder);
        if (option == kHistoryKeepDays || option == kHistoryMaxMb) return historySettings(options, folder);
        return check(options, folder);
    } catch (const StorageError& e) {
        say(stderr, e.text());
        return 1;
    }
}

}  // namespace r2t6
