#include "become.h"

#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace r2t6 {

int becomePanel(const QString& path) {
    // Replaced by the panel: one process, as if the menu had started it directly.
    QByteArray file = QFile::encodeName(path);
    char* const args[] = {file.data(), nullptr};
    execv(file.constData(), args);
    std::fprintf(stderr, "painel-r2t6-launcher: %s: %s\n", file.constData(), std::strerror(errno));
    return 127;
}

}  // namespace r2t6
