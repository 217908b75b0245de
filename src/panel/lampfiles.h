#pragma once
// The lamp pictures, read from files in the data folder and kept decoded. A
// watch on the folder and on the files says when a file must be looked at again.

#include "core/datafolder.h"
#include "panel/filestamp.h"

#include <QPixmap>
#include <QString>
#include <array>
#include <filesystem>

class QFileSystemWatcher;
class QObject;

namespace r2t6 {

class LampFiles {
public:
    // The watch lives as a child of `owner`, whose life must cover this object's.
    LampFiles(const QString& dataFolder, QObject* owner);
    LampFiles(const LampFiles&) = delete;
    LampFiles& operator=(const LampFiles&) = delete;

    // The picture of a lamp file. The decoded picture is kept; the file is
    // looked at again when the folder told of a change since the last look (or
    // on every use when it cannot be watched), so a replaced file shows at the
    // next lamp change. A file replaced, rewritten or removed since it was read
    // changes its number, modification time or size.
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
    };

    void stopWatching();
    void watchFiles();
    void folderChanged();

    QString folder_;
    std::array<LampFile, 4> lamps_;
    // Tells of files created, replaced, rewritten or removed in the data folder;
    // null where no watch could be set, and then every use looks at the file.
    QFileSystemWatcher* watcher_ = nullptr;
};

}  // namespace r2t6
