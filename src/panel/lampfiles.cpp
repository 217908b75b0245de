#include "panel/lampfiles.h"

#include "core/datafolder.h"
#include "core/messages.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QImage>

namespace r2t6 {

// Watches the data folder and the lamp files in it. The folder tells of files
// created, renamed over or removed; a file's own watch tells of a rewrite in
// place, which the folder does not report.
LampFiles::LampFiles(const QString& dataFolder, QObject* owner, LampDrawing builtIn)
    : folder_(dataFolder), builtIn_(std::move(builtIn)) {
    for (int l = 0; l < int(lamps_.size()); ++l) {
        lamps_[l].name = lampPath(folder_, Lamp(l));
        lamps_[l].path = std::filesystem::path(lamps_[l].name.toStdU16String());
    }
    watcher_ = new QFileSystemWatcher(owner);
    if (!watcher_->addPath(folder_)) {
        stopWatching();
        return;
    }
    watchFiles();
    QObject::connect(watcher_, &QFileSystemWatcher::directoryChanged, owner, [this] { folderChanged(); });
    QObject::connect(watcher_, &QFileSystemWatcher::fileChanged, owner, [this](const QString& path) {
        // Rewritten within the same tick of the file system's clock, at the
        // same size, a file keeps its stamp: read it again whatever it says.
        for (LampFile& f : lamps_)
            if (f.name == path) f.readAgain = true;
        folderChanged();
    });
}

void LampFiles::stopWatching() {
    watcher_->deleteLater();  // may be the sender of the signal being handled
    watcher_ = nullptr;
}

// A file replaced or removed loses its watch; one that is there again gets it back.
void LampFiles::watchFiles() {
    const QStringList watched = watcher_->files();
    for (const LampFile& f : lamps_)
        if (!watched.contains(f.name) && QFileInfo::exists(f.name)) watcher_->addPath(f.name);
}

void LampFiles::folderChanged() {
    for (LampFile& f : lamps_) f.lookAgain = true;
    if (!watcher_) return;
    // The folder itself removed or replaced: back to looking at the files on every use.
    if (!watcher_->directories().contains(folder_) && !watcher_->addPath(folder_)) {
        stopWatching();
        return;
    }
    watchFiles();
}

const QPixmap& LampFiles::pixmap(Lamp lamp) {
    LampFile& f = lamps_[int(lamp)];
    if (!f.read || f.lookAgain || !watcher_) {
        f.lookAgain = false;
        const FileStamp now = fileStamp(f.path);
        if (!f.read || f.readAgain || now != f.seen) {
            // Decoded here, not through QPixmap(name): Qt's pixmap cache would
            // hand back the old picture for a file of the same size replaced
            // within the same second.
            QImage image(f.name);
            if (image.isNull() && builtIn_) {
                // A blank lamp would hide an active input: the built-in one stands in.
                image = builtIn_(lamp);
                if (!f.reported) {
                    f.reported = true;
                    PostMsg(MessageKind::Information,
                            QStringLiteral("A imagem %1 não existe ou não pode ser lida. O painel mostra em seu lugar "
                                           "a lâmpada própria dele; restaure o arquivo para usar a sua.")
                                .arg(QDir::toNativeSeparators(f.name)));
                }
            }
            f.pixmap = QPixmap::fromImage(image);
            f.seen = now;
            f.read = true;
            f.readAgain = false;
        }
    }
    return f.pixmap;
}

}  // namespace r2t6
