// painel-r2t6-init: brings a data folder into being (database file Bd with its
// two tables and settings row, and the four lamp pictures), changes the
// access password of an existing database, or registers module records.

#include "console.h"
#include "core/datafolder.h"
#include "core/state.h"
#include "headless.h"
#include "provisioning/provisioning.h"
#include "storage/schema.h"
#include "storage/table.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

using namespace r2t6;

static void print(FILE* f, const QString& text) { writeText(f, (text + QLatin1Char('\n')).toStdString()); }

static QString twoDigits(int position) { return QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0')); }

// LOCAL:POSIÇÃO:ENDEREÇO:PORTA:SÉRIE; false when malformed.
static bool parseModule(const QString& text, ModuleEntry& m) {
    const QStringList f = text.split(QLatin1Char(':'));
    if (f.size() != 5 || f[4].size() != 5) return false;
    m = {f[0], positionFromText(f[1]), f[2], f[3], f[4]};
    return m.position != 0;
}

int main(int argc, char* argv[]) {
    preferHeadlessPlatform();
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("painel-r2t6-init"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Cria a pasta de dados do Painel R2T6 (banco de dados Bd e imagens das lâmpadas)."));
    const QCommandLineOption helpOpt = parser.addHelpOption();
    const QCommandLineOption dirOpt(QStringLiteral("dir"),
                                    QStringLiteral("Pasta de dados (padrão: %1).").arg(defaultDataFolder()),
                                    QStringLiteral("pasta"));
    const QCommandLineOption passwordOpt(
        QStringLiteral("password"), QStringLiteral("Senha de acesso inicial (padrão: %1).").arg(kDefaultAccessPassword),
        QStringLiteral("senha"));
    const QCommandLineOption forceOpt(QStringLiteral("force"),
                                      QStringLiteral("Substitui um banco de dados existente (apaga tudo)."));
    const QCommandLineOption setPasswordOpt(
        QStringLiteral("set-password"), QStringLiteral("Só troca a senha de acesso de um banco de dados existente."),
        QStringLiteral("senha"));
    const QCommandLineOption ifMissingOpt(QStringLiteral("if-missing"),
                                          QStringLiteral("Não faz nada quando o banco de dados já existe."));
    const QCommandLineOption addModuleOpt(
        QStringLiteral("add-module"),
        QStringLiteral(
            "Cadastra um módulo: LOCAL:POSIÇÃO:ENDEREÇO:PORTA:SÉRIE (pode repetir; útil para demonstrações)."),
        QStringLiteral("módulo"));
    const QCommandLineOption replaceOpt(
        QStringLiteral("replace"),
        QStringLiteral("Com --add-module: substitui o módulo já cadastrado na mesma posição em vez de recusar."));
    parser.addOptions({dirOpt, passwordOpt, forceOpt, setPasswordOpt, ifMissingOpt, addModuleOpt, replaceOpt});
    // Help and errors are written here rather than by QCommandLineParser::process,
    // which writes them in the local 8-bit encoding (the ANSI code page on Windows).
    if (!parser.parse(QCoreApplication::arguments())) {
        print(stderr, QStringLiteral("%1: %2").arg(QCoreApplication::applicationName(), parser.errorText()));
        return 1;
    }
    if (parser.isSet(helpOpt) || parser.isSet(QStringLiteral("help-all"))) {
        writeText(stdout, parser.helpText().toStdString());
        return 0;
    }

    QString folder = parser.isSet(dirOpt) ? parser.value(dirOpt) : defaultDataFolder();
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('/');
    const QString db = databasePath(folder);

    // The change is stored once it is committed; only the copy into Bd itself may wait.
    const auto warnIfNotFoldedBack = [&db](bool foldedBack) {
        if (!foldedBack)
            print(stderr, QStringLiteral("Aviso: a alteração foi gravada, mas os dados mais recentes ficam em %1-wal "
                                         "até que o painel ou esta ferramenta fechem o banco de dados normalmente; "
                                         "não separe os dois arquivos.")
                              .arg(QDir::toNativeSeparators(db)));
    };
    try {
        if (parser.isSet(addModuleOpt)) {
            // Every module is checked before anything is written: all are stored or none.
            QList<ModuleEntry> modules;
            for (const QString& module : parser.values(addModuleOpt)) {
                ModuleEntry m;
                if (!parseModule(module, m)) {
                    print(stderr, QStringLiteral("Módulo inválido: %1 (use LOCAL:POSIÇÃO:ENDEREÇO:PORTA:SÉRIE, "
                                                 "posição de 1 a 15, série com 5 caracteres)")
                                      .arg(module));
                    return 1;
                }
                modules << m;
            }
            if (const int p = repeatedPosition(modules)) {
                print(stderr, QStringLiteral("A posição %1 aparece em mais de um --add-module; nada foi alterado.")
                                  .arg(twoDigits(p)));
                return 1;
            }
            bool foldedBack = true;
            if (!QFileInfo::exists(db)) foldedBack = provisionDataFolder(folder, kDefaultAccessPassword, false);
            const ModulesStored stored = registerModules(db, modules, parser.isSet(replaceOpt));
            if (stored.takenPosition) {
                print(stderr,
                      QStringLiteral("A posição %1 já tem o módulo \"%2\"; nada foi alterado. Use --replace para "
                                     "substituí-lo.")
                          .arg(twoDigits(stored.takenPosition), stored.takenBy));
                return 1;
            }
            for (qsizetype i = 0; i < modules.size(); ++i) {
                QString line = QStringLiteral("Módulo %1 cadastrado na posição %2")
                                   .arg(modules[i].local, twoDigits(modules[i].position));
                if (!stored.replaced.value(i).isNull())
                    line += QStringLiteral(" (substituiu \"%1\")").arg(stored.replaced.value(i));
                print(stdout, line);
            }
            warnIfNotFoldedBack(foldedBack && stored.foldedBack);
            return 0;
        }
        if (parser.isSet(setPasswordOpt)) {
            const bool foldedBack = setAccessPassword(db, parser.value(setPasswordOpt));
            print(stdout, QStringLiteral("Senha de acesso alterada em %1").arg(db));
            warnIfNotFoldedBack(foldedBack);
            return 0;
        }
        if (QFileInfo::exists(db) && !parser.isSet(forceOpt)) {
            if (parser.isSet(ifMissingOpt)) return 0;
            print(stderr, QStringLiteral("O banco de dados %1 já existe; nada foi alterado. Use --force para "
                                         "substituí-lo (apaga todos os módulos e eventos).")
                              .arg(db));
            return 1;
        }
        const QString password = parser.isSet(passwordOpt) ? parser.value(passwordOpt) : kDefaultAccessPassword;
        const bool foldedBack = provisionDataFolder(folder, password, parser.isSet(forceOpt));
        print(stdout, QStringLiteral("Pasta de dados preparada: %1").arg(QDir::toNativeSeparators(folder)));
        if (!parser.isSet(passwordOpt))
            print(
                stdout,
                QStringLiteral("Senha de acesso padrão: %1 (troque-a com --set-password)").arg(kDefaultAccessPassword));
        warnIfNotFoldedBack(foldedBack);
        return 0;
    } catch (const StorageError& e) {
        print(stderr, e.text());
        return 1;
    }
}
