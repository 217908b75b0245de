#include "become.h"

#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace r2t6 {

QString becomePanel(const QString& path) {
    // Replaced by the panel: one process, as if the menu had started it directly.
    QByteArray file = QFile::encodeName(path);
    char* const args[] = {file.data(), nullptr};
    execv(file.constData(), args);
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace r2t6
