#include "recordcommands.h"

#include "console.h"
#include "core/datafolder.h"
#include "core/instancelock.h"
#include "opendocument.h"
#include "provisioning/restore.h"
#include "storage/backup.h"
#include "storage/eventexport.h"
#include "storage/soundness.h"
#include "storage/table.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <filesystem>

namespace r2t6 {

namespace {
// Texts from storage break lines with a lone carriage return, as the boxes do.
void say(std::FILE* f, QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    writeText(f, (text + QLatin1Char('\n')).toStdString());
}

const QString kFrom = QStringLiteral("from");
const QString kTo = QStringLiteral("to");
const QString kOverwrite = QStringLiteral("overwrite");
const QString kKeepDays = QStringLiteral("keep-days");
const QString kFile = QStringLiteral("file");

QString native(const QString& p) { return QDir::toNativeSeparators(p); }

// A date option as typed; false (after saying why) when it is not a date.
bool dateOption(const CommandLine& options, const QString& opt, std::optional<QDate>& out) {
    if (!options.isSet(opt)) return true;
    out = parseWorkstationDate(options.value(opt));
    if (out) return true;
    say(stderr, QStringLiteral("Data inválida em --%1: %2 (use o formato de data da estação, como em %3).")
                    .arg(opt, shownArgument(options.value(opt)),
                         QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat)));
    return false;
}

int exportEvents(const CommandLine& options, const QString& db) {
    std::optional<QDate> from, to;
    if (!dateOption(options, kFrom, from) || !dateOption(options, kTo, to)) return 1;
    const QString target = options.value(QStringLiteral("export-events"));
    const bool toStdout = target == u"-";
    if (!toStdout && QFileInfo::exists(target) && !options.isSet(kOverwrite)) {
        say(stderr, QStringLiteral("O arquivo %1 já existe; nada foi gravado. Use --overwrite para substituí-lo.")
                        .arg(native(target)));
        return 1;
    }
    int undated = 0;
    const std::vector<QStringList> rows = eventsBetween(readEvents(db), from, to, &undated);
    const QByteArray csv = eventsCsv(rows);
    if (toStdout) {
        writeBytes(stdout, std::string_view(csv.constData(), std::size_t(csv.size())));
    } else {
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
            say(stderr, QStringLiteral("Não foi possível gravar %1: %2").arg(native(target), file.errorString()));
            return 1;
        }
        say(stdout, QStringLiteral("%1 evento(s) exportado(s) para %2").arg(rows.size()).arg(native(target)));
    }
    if (undated > 0)
        say(stderr,
            QStringLiteral("Aviso: %1 evento(s) com data ilegível ficaram de fora do período pedido.").arg(undated));
    return 0;
}

// The operator's report: every event, into the documents folder under a name
// of its own, opened with the desktop's program for CSV.
int exportReport(const QString& db) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        say(stderr, QStringLiteral("Não foi possível achar a pasta de documentos do usuário."));
        return 1;
    }
    const QString stem = QStringLiteral("Relatorio R2T6 %1")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HHmm")));
    QString target = QDir(folder).filePath(stem + QStringLiteral(".csv"));
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = QDir(folder).filePath(QStringLiteral("%1 (%2).csv").arg(stem).arg(n));
    const QByteArray csv = eventsCsv(readEvents(db));
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        say(stderr, QStringLiteral("Não foi possível gravar %1: %2").arg(native(target), file.errorString()));
        return 1;
    }
    say(stdout, QStringLiteral("Relatório de eventos gravado em %1").arg(native(target)));
    if (!openWithDesktop(target)) {
        say(stderr,
            QStringLiteral("O relatório foi gravado, mas não há programa para abri-lo: %1").arg(native(target)));
        return 1;
    }
    return 0;
}

int backup(const CommandLine& options, const QString& db) {
    const QString target = options.value(QStringLiteral("backup"));
    if (QFileInfo::exists(target) && !options.isSet(kOverwrite)) {
        say(stderr, QStringLiteral("O arquivo %1 já existe; nada foi gravado. Use --overwrite para substituí-lo.")
                        .arg(native(target)));
        return 1;
    }
    const CopyReport r = backupDatabase(db, target, options.isSet(kOverwrite));
    say(stdout,
        QStringLiteral("Cópia de segurança gravada e conferida em %1 (%2 ms)").arg(native(target)).arg(r.elapsedMs));
    return 0;
}

// One copy a day in a folder, Bd-AAAA-MM-DD.db (today's made again when it
// exists), and only the last `keep` days of them: older copies of that name
// are removed, nothing else in the folder is touched.
int dailyBackup(const CommandLine& options, const QString& db) {
    bool ok = true;
    const int keep = options.isSet(kKeepDays) ? options.value(kKeepDays).toInt(&ok) : 7;
    if (!ok || keep < 1 || keep > 3650) {
        say(stderr, QStringLiteral("--keep-days: use um número de dias de 1 a 3650."));
        return 1;
    }
    const QDir folder(options.value(QStringLiteral("daily-backup")));
    if (!QDir().mkpath(folder.path())) {
        say(stderr, QStringLiteral("Não foi possível criar a pasta %1").arg(native(folder.path())));
        return 1;
    }
    const QDate today = QDate::currentDate();
    const QString target = folder.filePath(QStringLiteral("Bd-%1.db").arg(today.toString(Qt::ISODate)));
    const CopyReport r = backupDatabase(db, target, true);
    say(stdout,
        QStringLiteral("Cópia de segurança gravada e conferida em %1 (%2 ms)").arg(native(target)).arg(r.elapsedMs));
    static const QRegularExpression daily(QStringLiteral("^Bd-(\\d{4}-\\d{2}-\\d{2})\\.db$"));
    for (const QString& name : folder.entryList({QStringLiteral("Bd-*.db")}, QDir::Files)) {
        const QRegularExpressionMatch m = daily.match(name);
        const QDate day = m.hasMatch() ? QDate::fromString(m.captured(1), Qt::ISODate) : QDate();
        if (day.isValid() && day.daysTo(today) >= keep && QFile::remove(folder.filePath(name)))
            say(stdout, QStringLiteral("Cópia antiga apagada: %1").arg(native(folder.filePath(name))));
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
    return 0;
}

int check(const CommandLine& options, const QString& db) {
    const QString file = options.isSet(kFile) ? options.value(kFile) : db;
    const QStringList problems = databaseProblems(file);
    if (problems.isEmpty()) {
        say(stdout, QStringLiteral("Nenhum problema encontrado em %1").arg(native(file)));
        return 0;
    }
    say(stdout, QStringLiteral("Problemas encontrados em %1:").arg(native(file)));
    for (const QString& p : problems) say(stdout, QStringLiteral("- ") + p);
    return 1;
}
}  // namespace

QList<OptionEntry> recordOptionEntries() {
    return {
        {QStringLiteral("export-events"), QStringLiteral("arquivo"),
         QStringLiteral("Exporta os eventos, do mais antigo ao mais recente, como CSV (\";\", UTF-8 com BOM) para o "
                        "arquivo (\"-\": saída padrão); funciona com o painel aberto.")},
        {kFrom, QStringLiteral("data"),
         QStringLiteral("Com --export-events: só os eventos desta data em diante (formato de data da estação).")},
        {kTo, QStringLiteral("data"),
         QStringLiteral("Com --export-events: só os eventos até esta data (formato de data da estação).")},
        {QStringLiteral("export-report"),
         {},
         QStringLiteral("Grava os eventos na pasta de documentos como \"Relatorio R2T6 AAAA-MM-DD HHMM.csv\" e abre o "
                        "arquivo no programa de planilhas.")},
        {QStringLiteral("backup"), QStringLiteral("arquivo"),
         QStringLiteral("Grava uma cópia conferida do banco de dados no arquivo, mesmo com o painel aberto.")},
        {QStringLiteral("daily-backup"), QStringLiteral("pasta"),
         QStringLiteral("Grava a cópia conferida de hoje na pasta como Bd-AAAA-MM-DD.db e apaga as de mais de "
                        "--keep-days dias (para uma tarefa agendada diária).")},
        {kKeepDays, QStringLiteral("dias"),
         QStringLiteral("Com --daily-backup: quantos dias de cópias manter (padrão: 7).")},
        {kOverwrite, {}, QStringLiteral("Com --backup ou --export-events: substitui um arquivo existente.")},
        {QStringLiteral("restore"), QStringLiteral("arquivo"),
         QStringLiteral("Põe a cópia no lugar do banco de dados (só com o painel fechado; o anterior fica como "
                        "Bd.anterior-AAAA-MM-DD).")},
        {QStringLiteral("check"),
         {},
         QStringLiteral("Verifica o banco de dados e lista o que estiver errado; funciona com o painel aberto.")},
        {kFile, QStringLiteral("arquivo"),
         QStringLiteral("Com --check: verifica este arquivo em vez do Bd da pasta de dados.")},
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
    };
    return table;
}

int runRecordCommand(const CommandLine& options, const QString& option, const QString& folder) {
    const QString db = databasePath(folder);
    try {
        if (option == u"export-events") return exportEvents(options, db);
        if (option == u"export-report") return exportReport(db);
        if (option == u"backup") return backup(options, db);
        if (option == u"daily-backup") return dailyBackup(options, db);
        if (option == u"restore") return restore(options, folder);
        return check(options, db);
    } catch (const StorageError& e) {
        say(stderr, e.text());
        return 1;
    }
}

}  // namespace r2t6
