// painel-r2t6-icon: renders the splash logo as the menu icon, one PNG per size,
// into DIR/NxN/apps/painel-r2t6.png (the hicolor theme's layout). Build time only.

#include "app/splash.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "uso: painel-r2t6-icon DIR TAMANHO...\n");
        return 2;
    }
    for (qsizetype i = 2; i < args.size(); ++i) {
        const int size = args[i].toInt();
        if (size <= 0) {
            std::fprintf(stderr, "tamanho inválido: %s\n", qPrintable(args[i]));
            return 2;
        }
        const QImage img = r2t6::logoIcon(size);
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args[1]).arg(size);
        if (!QDir().mkpath(dir) || !img.save(dir + QStringLiteral("/painel-r2t6.png"), "PNG")) {
            std::fprintf(stderr, "não foi possível gravar %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
