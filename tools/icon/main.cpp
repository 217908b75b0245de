// painel-r2t6-icon: renders the splash logo as the menu icon, one PNG per size,
// into DIR/NxN/apps/painel-r2t6.png (the hicolor theme's layout). Build time only.

#include "app/splash.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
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
        QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        // 96 dpi, as on the splash, so the lettering keeps its place in the frame.
        img.setDotsPerMeterX(3780);
        img.setDotsPerMeterY(3780);
        {
            QPainter p(&img);
            // The drawn module spans 10..140 x 10..90 of the logo frame (plus its
            // outline): centre it and let its width fill the square.
            const double scale = size / 134.0;
            p.translate(size / 2.0, size / 2.0);
            p.scale(scale, scale);
            p.translate(-r2t6::kLogoSize.width() / 2.0, -r2t6::kLogoSize.height() / 2.0);
            r2t6::paintLogo(p);
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args[1]).arg(size);
        if (!QDir().mkpath(dir) || !img.save(dir + QStringLiteral("/painel-r2t6.png"), "PNG")) {
            std::fprintf(stderr, "não foi possível gravar %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
