// painel-r2t6-init: brings a data folder into being (database file Bd with its
// two tables and settings row, and the four lamp pictures), or changes the
// access password of an existing database.

#include "core/datafolder.h"
#include "headless.h"
#include "storage/provisioning.h"
#include "storage/schema.h"
#include "storage/table.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

using namespace r2t6;

// A module record with names for its inputs and outputs, as the editor would store it.
static void addModuleRecord(const QString& db, const QString& local, const QString& position, const QString& host,
                            const QString& port, const QString& serial) {
    Database conn(db);
    Table t(conn, QStringLiteral("Bd_Valores"));
    t.open();
    t.append();
    t.setText(QStringLiteral("Local"), local);
    t.setText(QStringLiteral("Posicao_tela"), QStringLiteral("%1").arg(position.toInt(), 2, 10, QLatin1Char('0')));
    t.setText(QStringLiteral("Ip"), host);
    t.setText(QStringLiteral("Porta"), port);
    t.setText(QStringLiteral("Ns"), serial);
    t.setText(QStringLiteral("Senha_conecta"), QString());
    for (int n = 1; n <= 4; ++n) {
        t.setText(QStringLiteral("E%1n").arg(n), QStringLiteral("ENTRADA %1").arg(n));
        t.setBool(QStringLiteral("E%1nf").arg(n), false);
        t.setBool(QStringLiteral("E%1som").arg(n), false);
        t.setText(QStringLiteral("BT%1n").arg(n), QStringLiteral("SAÍDA %1").arg(n));
        t.setBool(QStringLiteral("BT%1p").arg(n), n == 4);
        t.setInt(QStringLiteral("BT%1t").arg(n), 10);
    }
    t.setText(QStringLiteral("Senha_software"), QString());
    t.setInt(QStringLiteral("Qtde_modulos"), t.recordCount());
    t.post();
    conn.checkpoint();  // Bd alone holds the new record
}

static void print(FILE* f, const QString& text) { std::fprintf(f, "%s\n", text.toLocal8Bit().constData()); }

int main(int argc, char* argv[]) {
    preferHeadlessPlatform();
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("painel-r2t6-init"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Cria a pasta de dados do Painel R2T6 (banco de dados Bd e imagens das lâmpadas)."));
    parser.addHelpOption();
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
    parser.addOptions({dirOpt, passwordOpt, forceOpt, setPasswordOpt, ifMissingOpt, addModuleOpt});
    parser.process(app);

    QString folder = parser.isSet(dirOpt) ? parser.value(dirOpt) : defaultDataFolder();
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('/');
    const QString db = databasePath(folder);

    try {
        if (parser.isSet(addModuleOpt)) {
            if (!QFileInfo::exists(db)) provisionDataFolder(folder, kDefaultAccessPassword, false);
            for (const QString& module : parser.values(addModuleOpt)) {
                const QStringList f = module.split(QLatin1Char(':'));
                if (f.size() != 5 || f[4].size() != 5) {
                    print(stderr, QStringLiteral("Módulo inválido: %1 (use LOCAL:POSIÇÃO:ENDEREÇO:PORTA:SÉRIE, "
                                                 "série com 5 caracteres)")
                                      .arg(module));
                    return 1;
                }
                addModuleRecord(db, f[0], f[1], f[2], f[3], f[4]);
                print(stdout, QStringLiteral("Módulo %1 cadastrado na posição %2").arg(f[0], f[1]));
            }
            return 0;
        }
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
            print(
                stdout,
                QStringLiteral("Senha de acesso padrão: %1 (troque-a com --set-password)").arg(kDefaultAccessPassword));
        return 0;
    } catch (const StorageError& e) {
        print(stderr, e.text());
        return 1;
    }
}
