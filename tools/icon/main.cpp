// painel-r2t6-icon: renders the splash logo as the program's icon. Build time only.
//   painel-r2t6-icon DIR SIZE...         one PNG per size, into DIR/NxN/apps/painel-r2t6.png
//                                        (the hicolor theme's layout, for the menu entry)
//   painel-r2t6-icon --ico FILE SIZE...  one Windows icon file holding every size

#include "app/splash.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QtEndian>
#include <cstdio>

namespace {

// An .ico file whose images are PNG streams, as Windows reads them since Vista:
// a 6-byte header, a 16-byte entry per image, then the images.
QByteArray icoFile(const QList<QImage>& images) {
    QList<QByteArray> pngs;
    for (const QImage& img : images) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        pngs.append(png);
    }
    QByteArray out;
    auto put16 = [&out](quint16 v) { out.append(char(v & 0xff)).append(char(v >> 8)); };
    auto put32 = [&](quint32 v) {
        put16(quint16(v & 0xffff));
        put16(quint16(v >> 16));
    };
    put16(0);  // reserved
    put16(1);  // an icon, not a cursor
    put16(quint16(images.size()));
    quint32 offset = 6 + 16 * quint32(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int side = images[i].width();
        out.append(char(side >= 256 ? 0 : side)).append(char(side >= 256 ? 0 : side));  // 0 stands for 256
        out.append(char(0)).append(char(0));                                            // no palette, reserved
        put16(1);                                                                       // colour planes
        put16(32);                                                                      // bits per pixel
        put32(quint32(pngs[i].size()));
        put32(offset);
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray& png : pngs) out.append(png);
    return out;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    const bool ico = args.size() > 1 && args[1] == QStringLiteral("--ico");
    if (ico) args.removeAt(1);
    if (args.size() < 3) {
        std::fprintf(stderr, "uso: painel-r2t6-icon DIR TAMANHO...\n     painel-r2t6-icon --ico ARQUIVO TAMANHO...\n");
        return 2;
    }
    QList<QImage> images;
    for (qsizetype i = 2; i < args.size(); ++i) {
        const int size = args[i].toInt();
        if (size <= 0 || (ico && size > 256)) {
            std::fprintf(stderr, "tamanho inválido: %s\n", qPrintable(args[i]));
            return 2;
        }
        images.append(r2t6::logoIcon(size));
    }
    if (ico) {
        QFile f(args[1]);
        const QByteArray bytes = icoFile(images);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
            std::fprintf(stderr, "não foi possível gravar %s\n", qPrintable(args[1]));
            return 1;
        }
        return 0;
    }
    for (const QImage& img : images) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args[1]).arg(img.width());
        if (!QDir().mkpath(dir) || !img.save(dir + QStringLiteral("/painel-r2t6.png"), "PNG")) {
            std::fprintf(stderr, "não foi possível gravar %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
