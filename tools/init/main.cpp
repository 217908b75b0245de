// painel-r2t6-init: brings a data folder into being (database file Bd with its
// two tables and settings row, and the four lamp pictures), or changes the
// access password of an existing database.

#include "app/datafolder.h"
#include "app/provisioning.h"
#include "storage/schema.h"
#include "storage/table.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

using namespace r2t6;

static void print(FILE* f, const QString& text) { std::fprintf(f, "%s\n", text.toLocal8Bit().constData()); }

int main(int argc, char* argv[]) {
    // Drawing the lamp pictures needs the GUI module, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("painel-r2t6-init"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Cria a pasta de dados do Painel R2T6 (banco de dados Bd e imagens das lâmpadas)."));
    parser.addHelpOption();
    const QCommandLineOption dirOpt(QStringLiteral("dir"), QStringLiteral("Pasta de dados (padrão: %1).")
                                                               .arg(defaultDataFolder()),
                                    QStringLiteral("pasta"));
    const QCommandLineOption passwordOpt(QStringLiteral("password"),
                                         QStringLiteral("Senha de acesso inicial (padrão: %1).").arg(kDefaultAccessPassword),
                                         QStringLiteral("senha"));
    const QCommandLineOption forceOpt(QStringLiteral("force"),
                                      QStringLiteral("Substitui um banco de dados existente (apaga tudo)."));
    const QCommandLineOption setPasswordOpt(
        QStringLiteral("set-password"),
        QStringLiteral("Só troca a senha de acesso de um banco de dados existente."), QStringLiteral("senha"));
    const QCommandLineOption ifMissingOpt(QStringLiteral("if-missing"),
                                          QStringLiteral("Não faz nada quando o banco de dados já existe."));
    parser.addOptions({dirOpt, passwordOpt, forceOpt, setPasswordOpt, ifMissingOpt});
    parser.process(app);

    QString folder = parser.isSet(dirOpt) ? parser.value(dirOpt) : defaultDataFolder();
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('/');
    const QString db = databasePath(folder);

    try {
        if (parser.isSet(setPasswordOpt)) {
            setAccessPassword(db, parser.value(setPasswordOpt));
            print(stdout, QStringLiteral("Senha de acesso alterada em %1").arg(db));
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
        provisionDataFolder(folder, password, parser.isSet(forceOpt));
        print(stdout, QStringLiteral("Pasta de dados preparada: %1").arg(QDir::toNativeSeparators(folder)));
        if (!parser.isSet(passwordOpt))
            print(stdout, QStringLiteral("Senha de acesso padrão: %1 (troque-a com --set-password)")
                              .arg(kDefaultAccessPassword));
        return 0;
    } catch (const StorageError& e) {
        print(stderr, e.text());
        return 1;
    }
}
