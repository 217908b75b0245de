#pragma once
// The lamp pictures, read from files in the data folder and kept decoded. A
// watch on the folder and on the files says when a file must be looked at again.

#include "core/datafolder.h"
#include "panel/filestamp.h"

#include <QImage>
#include <QPixmap>
#include <QString>
#include <array>
#include <filesystem>
#include <functional>

class QFileSystemWatcher;
class QObject;

namespace r2t6 {

// Draws the built-in picture of a lamp, shown where its file cannot be read.
using LampDrawing = std::function<QImage(Lamp)>;

class LampFiles {
public:
    // The watch lives as a child of `owner`, whose life must cover this object's.
    // Without `builtIn` a file that cannot be read gives no picture.
    LampFiles(const QString& dataFolder, QObject* owner, LampDrawing builtIn = {});
    LampFiles(const LampFiles&) = delete;
    LampFiles& operator=(const LampFiles&) = delete;

    // The picture of a lamp file. The decoded picture is kept; the file is
    // looked at again when the folder told of a change since the last look (or
    // on every use when it cannot be watched), so a replaced file shows at the
    // next lamp change. A file replaced, rewritten or removed since it was read
    // changes its number, modification time or size. A file missing or
    // unreadable gives the built-in picture, and one box (after the running
    // handler) names it, once per file for the panel's life.
    const QPixmap& pixmap(Lamp lamp);

private:
    struct LampFile {
        QPixmap pixmap;
        QString name;
        std::filesystem::path path;
        FileStamp seen;
        bool read = false;
        bool lookAgain = true;   // the folder told of a change since the file was last looked at
        bool readAgain = false;  // the file itself told of a change: its stamp may not show it
        bool reported = false;   // the operator was told the file cannot be read
    };

    void stopWatching();
    void watchFiles();
    void folderChanged();

    QString folder_;
    LampDrawing builtIn_;
    std::array<LampFile, 4> lamps_;
    // Tells of files created, replaced, rewritten or removed in the data folder;
    // null where no watch could be set, and then every use looks at the file.
    QFileSystemWatcher* watcher_ = nullptr;
};

}  // namespace r2t6
