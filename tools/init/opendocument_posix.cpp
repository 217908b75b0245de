#include "opendocument.h"

#include <QProcess>

namespace r2t6 {

// xdg-open asks the desktop (its MIME associations) and returns; the program
// it starts outlives this tool.
bool openWithDesktop(const QString& file) { return QProcess::startDetached(QStringLiteral("xdg-open"), {file}); }

}  // namespace r2t6
