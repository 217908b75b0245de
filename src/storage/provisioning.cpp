#include "storage/provisioning.h"

#include "storage/schema.h"
#include "storage/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>

namespace r2t6 {

namespace {
// A round lamp: a lit one glows in its colour, an unlit one is a pale grey-tinted disc.
QImage drawLamp(QColor colour, bool lit) {
    constexpr int size = 24;
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(size / 2.0, size / 2.0);
    QRadialGradient g(centre - QPointF(3, 3), size / 2.0);
    if (lit) {
        g.setColorAt(0.0, colour.lighter(190));
        g.setColorAt(0.6, colour);
        g.setColorAt(1.0, colour.darker(160));
    } else {
        const QColor pale = QColor::fromHsv(colour.hsvHue(), 40, 200);
        g.setColorAt(0.0, pale.lighter(115));
        g.setColorAt(1.0, pale.darker(140));
    }
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    p.setBrush(g);
    p.drawEllipse(centre, size / 2.0 - 2, size / 2.0 - 2);
    return img;
}

void save(const QImage& img, const QString& path) {
    if (!img.save(path, "PNG")) throw StorageError(QStringLiteral("Não foi possível gravar %1").arg(path));
}
}  // namespace

void writeLampPictures(const QString& folder) {
    const QColor blue(30, 110, 255), green(20, 200, 60);
    save(drawLamp(blue, true), lampPath(folder, Lamp::InputOn));
    save(drawLamp(blue, false), lampPath(folder, Lamp::InputOff));
    save(drawLamp(green, true), lampPath(folder, Lamp::OutputOn));
    save(drawLamp(green, false), lampPath(folder, Lamp::OutputOff));
}

void provisionDataFolder(const QString& folder, const QString& accessPassword, bool replace) {
    // What this call brings into being, so a failure half-way (a read-only or
    // full drive) takes it away again: the operator finds the folder as it was,
    // not a folder without a database that the next start would trip over.
    QStringList createdFolders;  // innermost last
    for (QString dir = QDir::cleanPath(QDir(folder).absolutePath()); !QFileInfo::exists(dir);) {
        createdFolders.prepend(dir);
        const QString parent = QFileInfo(dir).absolutePath();
        if (parent == dir) break;
        dir = parent;
    }
    QStringList createdFiles;
    const QString db = databasePath(folder);
    if (!QFileInfo::exists(db)) {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) createdFiles << db + QLatin1String(suffix);
    }
    for (Lamp lamp : {Lamp::InputOn, Lamp::InputOff, Lamp::OutputOn, Lamp::OutputOff}) {
        if (!QFileInfo::exists(lampPath(folder, lamp))) createdFiles << lampPath(folder, lamp);
    }
    try {
        if (!QDir().mkpath(folder))
            throw StorageError(
                QStringLiteral("Não foi possível criar a pasta %1").arg(QDir::toNativeSeparators(folder)));
        createDatabase(db, accessPassword, replace);
        writeLampPictures(folder);
    } catch (...) {
        for (const QString& f : createdFiles) QFile::remove(f);
        for (auto dir = createdFolders.crbegin(); dir != createdFolders.crend(); ++dir) QDir().rmdir(*dir);
        throw;
    }
}

}  // namespace r2t6
