// painel-r2t6-init: brings a data folder into being (database file Bd with its
// two tables and settings row, the history file and the four lamp pictures),
// changes the access password of an existing database, or registers module
// records.
// Nothing is written while a panel runs on the folder, nor while another
// program prepares it.

#include "console.h"
#include "core/datafolder.h"
#include "core/instancelock.h"
#include "core/state.h"
#include "headless.h"
#include "options.h"
#include "provisioning/provisioning.h"
#include "recordcommands.h"
#include "storage/recordrules.h"
#include "storage/schema.h"
#include "storage/table.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace r2t6;

namespace {

const QString kProgram = QStringLiteral("painel-r2t6-init");

// The options, in the order the help lists them. A command is an option that
// names what the run does; the table of commands below says which other
// options go with it.
QList<OptionEntry> optionTable() {
    return QList<OptionEntry>{
               {QStringLiteral("dir"), QStringLiteral("pasta"),
                QStringLiteral("Pasta de dados (padrão: %1).").arg(QDir::toNativeSeparators(defaultDataFolder()))},
               {QStringLiteral("password"), QStringLiteral("senha"),
                QStringLiteral("Senha de acesso de uma pasta nova (padrão: %1; até %2 caracteres).")
                    .arg(kDefaultAccessPassword)
                    .arg(kAccessPasswordMaxLength)},
               {QStringLiteral("force"),
                {},
                QStringLiteral("Substitui um banco de dados existente (apaga módulos e eventos do relatório; o "
                               "histórico de eventos fica, pois é o registro do que aconteceu).")},
               {QStringLiteral("if-missing"), {}, QStringLiteral("Não faz nada quando o banco de dados já existe.")},
               {QStringLiteral("set-password"), QStringLiteral("senha"),
                QStringLiteral("Só troca a senha de acesso de um banco de dados existente (até %1 caracteres).")
                    .arg(kAccessPasswordMaxLength)},
               {QStringLiteral("add-module"), QStringLiteral("módulo"),
                QStringLiteral("Cadastra um módulo: LOCAL:POSIÇÃO:ENDEREÇO:PORTA:SÉRIE (pode repetir; cria a pasta "
                               "quando não existe)."),
                true},
               {QStringLiteral("replace"),
                {},
                QStringLiteral(
                    "Com --add-module: substitui o módulo já cadastrado na mesma posição em vez de recusar.")},
           } +
           recordOptionEntries();
}

// What a run does, by the command option given (none: prepare a new folder),
// and the options that may go with it besides --dir.
struct Command {
    QString option;
    QStringList with;
};
const QList<Command>& commands() {
    static const QList<Command> table = [] {
        QList<Command> t{
            {QStringLiteral("add-module"), {QStringLiteral("replace"), QStringLiteral("password")}},
            {QStringLiteral("set-password"), {}},
        };
        for (const RecordCommand& r : recordCommands()) t.push_back({r.option, r.with});
        t.push_back({QString(), {QStringLiteral("password"), QStringLiteral("force"), QStringLiteral("if-missing")}});
        return t;
    }();
    return table;
}

void print(FILE* f, const QString& text) { say(f, text); }

// A refusal that ends the run: what is wrong, as a sentence, then that nothing was written.
QString nothingChanged(QString wrong) {
    if (!wrong.endsWith(QLatin1Char('.'))) wrong += QLatin1Char('.');
    return wrong + QStringLiteral(" Nada foi alterado.");
}

int refuse(const QString& text) {
    print(stderr, text);
    return 1;
}

QString twoDigits(int position) { return QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0')); }

// LOCAL:POSIÇÃO:ENDEREÇO:PORTA:SÉRIE, every field checked as the location
// editor checks it. Returns what is wrong, or an empty text.
QString parseModule(const QString& text, ModuleEntry& m) {
    const QStringList f = text.split(QLatin1Char(':'));
    if (f.size() != 5)
        return QStringLiteral("Módulo inválido: \"%1\" (use LOCAL:POSIÇÃO:ENDEREÇO:PORTA:SÉRIE)")
            .arg(shownArgument(text));
    const bool digits = !f[1].isEmpty() && f[1].size() <= 2 &&
                        std::all_of(f[1].begin(), f[1].end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    m = {f[0], digits ? f[1].toInt() : 0, f[2], f[3], f[4]};
    for (const QString& wrong :
         {checkLocal(m.local), checkPosition(m.position), checkHost(m.host), checkPort(m.port), checkSerial(m.serial)})
        if (!wrong.isEmpty()) return QStringLiteral("Módulo inválido: \"%1\": %2").arg(shownArgument(text), wrong);
    return {};
}

// "A", "A" e "B", "A", "B" e "C"
QString namesList(const QStringList& names) {
    QStringList quoted;
    for (const QString& n : names) quoted << QLatin1Char('"') + n + QLatin1Char('"');
    if (quoted.size() < 2) return quoted.join(QString());
    return quoted.mid(0, quoted.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" e ") + quoted.last();
}

// Another tool's run takes milliseconds; a launcher showing its first box to
// the operator may take any time.
constexpr std::chrono::milliseconds kPreparerWait{2000};

// The folder for a command that writes: no panel may run on it and no other
// launcher or tool may be preparing it. Both are held until the run ends.
// Returns what keeps the folder, or an empty text.
QString takeFolder(const QString& folder, PreparationLock& preparing, InstanceLock& panel) {
    const std::filesystem::path path(QDir::cleanPath(folder).toStdU16String());
    const QString shown = QDir::toNativeSeparators(folder);
    if (!preparing.acquire(path, kPreparerWait))
        return QStringLiteral(
                   "Outro programa (o painel sendo aberto pela primeira vez, ou esta ferramenta) está "
                   "preparando a pasta de dados %1; nada foi alterado. Tente de novo quando ele terminar.")
            .arg(shown);
    if (!panel.acquire(path))
        return QStringLiteral(
                   "O Painel R2T6 está aberto com a pasta de dados %1; nada foi alterado. Feche o painel "
                   "e tente de novo.")
            .arg(shown);
    // A folder that is there but cannot be locked (painel.lock unopenable, a
    // network folder without locks): a running panel would go unseen. A folder
    // still to be made has no panel.
    if (!panel.held() && QFileInfo(folder).isDir())
        return QStringLiteral(
                   "Não foi possível travar a pasta de dados %1 (painel.lock não pôde ser aberto, ou a pasta não "
                   "aceita a trava): um painel aberto nela não seria percebido. Nada foi alterado.")
            .arg(shown);
    return {};
}

int run() {
    CommandLine options(optionTable());
    if (const QString wrong = options.parse(QCoreApplication::arguments().mid(1)); !wrong.isEmpty())
        return refuse(QStringLiteral("%1: %2\nUse --help para ver as opções.").arg(kProgram, wrong));
    if (options.helpAsked()) {
        // say() ends the text's last line itself.
        say(stdout, options
                        .helpText(kProgram, QStringLiteral("Cria a pasta de dados do Painel R2T6 (banco de dados Bd, "
                                                           "histórico de eventos Historico e imagens das lâmpadas)."))
                        .chopped(1));
        return 0;
    }

    // One command a run, with only the options it uses: an option left unread would be a silent surprise.
    const QStringList given = options.given();
    const Command* command = &commands().last();
    for (const Command& c : commands())
        if (!c.option.isEmpty() && given.contains(c.option)) {
            // A command that takes another as its companion (the two history settings) is one run.
            if (command->with.contains(c.option)) continue;
            if (!command->option.isEmpty())
                return refuse(QStringLiteral("%1: --%2 e --%3 não podem ser usadas juntas.")
                                  .arg(kProgram, command->option, c.option));
            command = &c;
        }
    for (const QString& o : given) {
        if (o == command->option || o == QLatin1String("dir") || command->with.contains(o)) continue;
        if (command->option.isEmpty()) {
            for (const Command& c : commands())
                if (c.with.contains(o))
                    return refuse(QStringLiteral("%1: --%2 só vale com --%3.").arg(kProgram, o, c.option));
        }
        return refuse(QStringLiteral("%1: --%2 não vale com --%3.").arg(kProgram, o, command->option));
    }

    if (options.isSet(QStringLiteral("dir")) && options.value(QStringLiteral("dir")).trimmed().isEmpty())
        return refuse(QStringLiteral("%1: --dir precisa de uma pasta; nada foi alterado.").arg(kProgram));
    for (const QString& o : {QStringLiteral("password"), QStringLiteral("set-password")}) {
        if (!options.isSet(o)) continue;
        if (const QString wrong = checkAccessPassword(options.value(o)); !wrong.isEmpty())
            return refuse(nothingChanged(QStringLiteral("%1: --%2: %3").arg(kProgram, o, wrong)));
    }
    // Every module is checked before anything is written: all are stored or none.
    QList<ModuleEntry> modules;
    for (const QString& module : options.values(QStringLiteral("add-module"))) {
        ModuleEntry m;
        if (const QString wrong = parseModule(module, m); !wrong.isEmpty()) return refuse(nothingChanged(wrong));
        modules << m;
    }
    if (const int p = repeatedPosition(modules))
        return refuse(
            QStringLiteral("A posição %1 aparece em mais de um --add-module; nada foi alterado.").arg(twoDigits(p)));

    QString folder = options.isSet(QStringLiteral("dir")) ? options.value(QStringLiteral("dir")) : defaultDataFolder();
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('/');
    const QString db = databasePath(folder);
    const QString password =
        options.isSet(QStringLiteral("password")) ? options.value(QStringLiteral("password")) : kDefaultAccessPassword;

    // Reading the records goes on beside a running panel; a restore takes its locks itself.
    for (const RecordCommand& r : recordCommands())
        if (command->option == r.option) return runRecordCommand(options, r.option, folder);

    // Nothing to write: no need to wait for a panel.
    if (options.isSet(QStringLiteral("if-missing")) && QFileInfo::exists(db)) return 0;

    PreparationLock preparing;
    InstanceLock panel;
    if (const QString busy = takeFolder(folder, preparing, panel); !busy.isEmpty()) {
        // Made meanwhile by whoever holds the folder: what --if-missing asks for.
        if (options.isSet(QStringLiteral("if-missing")) && QFileInfo::exists(db)) return 0;
        return refuse(busy);
    }

    // The change is stored once it is committed; only the copy into Bd itself may wait.
    const auto warnIfNotFoldedBack = [&db](bool foldedBack) {
        if (!foldedBack)
            print(stderr, QStringLiteral("Aviso: a alteração foi gravada, mas os dados mais recentes ficam em %1-wal "
                                         "até que o painel ou esta ferramenta fechem o banco de dados normalmente; "
                                         "não separe os dois arquivos.")
                              .arg(QDir::toNativeSeparators(db)));
    };
    const auto provisioned = [&](bool foldedBack) {
        print(stdout, QStringLiteral("Pasta de dados preparada: %1").arg(QDir::toNativeSeparators(folder)));
        if (!options.isSet(QStringLiteral("password")))
            print(
                stdout,
                QStringLiteral("Senha de acesso padrão: %1 (troque-a com --set-password)").arg(kDefaultAccessPassword));
        return foldedBack;
    };
    try {
        if (command->option == QLatin1String("add-module")) {
            bool foldedBack = true;
            if (!QFileInfo::exists(db))
                foldedBack = provisioned(provisionDataFolder(folder, password, false));
            else if (options.isSet(QStringLiteral("password")))
                return refuse(QStringLiteral("--password vale só para uma pasta de dados nova; o banco de dados %1 "
                                             "já existe e nada foi alterado. Para trocar a senha use "
                                             "--set-password.")
                                  .arg(QDir::toNativeSeparators(db)));
            const ModulesStored stored = registerModules(db, modules, options.isSet(QStringLiteral("replace")));
            if (stored.takenPosition)
                return refuse(
                    QStringLiteral("A posição %1 já tem o módulo \"%2\"; nada foi alterado. Use --replace para "
                                   "substituí-lo.")
                        .arg(twoDigits(stored.takenPosition), stored.takenBy));
            for (qsizetype i = 0; i < modules.size(); ++i) {
                QString line = QStringLiteral("Módulo %1 cadastrado na posição %2")
                                   .arg(modules[i].local, twoDigits(modules[i].position));
                const QStringList replaced = stored.replaced.value(i);
                if (!replaced.isEmpty()) line += QStringLiteral(" (substituiu %1)").arg(namesList(replaced));
                print(stdout, line);
            }
            warnIfNotFoldedBack(foldedBack && stored.foldedBack);
            return 0;
        }
        if (command->option == QLatin1String("set-password")) {
            if (!QFileInfo::exists(db))
                return refuse(QStringLiteral("O banco de dados %1 não existe; nada foi alterado. Crie-o com %2 "
                                             "--password SENHA.")
                                  .arg(QDir::toNativeSeparators(db), kProgram));
            const bool foldedBack = setAccessPassword(db, options.value(QStringLiteral("set-password")));
            print(stdout, QStringLiteral("Senha de acesso alterada em %1").arg(QDir::toNativeSeparators(db)));
            warnIfNotFoldedBack(foldedBack);
            return 0;
        }
        if (QFileInfo::exists(db) && !options.isSet(QStringLiteral("force"))) {
            if (options.isSet(QStringLiteral("if-missing"))) return 0;
            return refuse(
                QStringLiteral("O banco de dados %1 já existe; nada foi alterado. Use --force para "
                               "substituí-lo (apaga todos os módulos e os eventos do relatório; o histórico de "
                               "eventos fica).")
                    .arg(QDir::toNativeSeparators(db)));
        }
        warnIfNotFoldedBack(provisioned(provisionDataFolder(folder, password, options.isSet(QStringLiteral("force")))));
        return 0;
    } catch (const StorageError& e) {
        return refuse(e.text());
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    // The menu's export shows its failure in a box, where there is a display.
    preferHeadlessPlatform(
        std::any_of(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--export-report") == 0; }));
    QApplication app(argc, argv);
    platformChosen();
    QCoreApplication::setApplicationName(kProgram);
    const int status = run();
    // A report or a confirmation that never arrived whole is a failure, whatever was done.
    if (status == 0 && standardOutputLost()) {
        print(stderr, QStringLiteral("%1: a saída padrão não aceitou tudo o que foi escrito (disco cheio ou saída "
                                     "fechada).")
                          .arg(kProgram));
        return 1;
    }
    return status;
}
