#include <QDir>

#include "core/datafolder.h"

namespace r2t6 {

// Elsewhere than Windows the data live under the XDG data home.
QString defaultDataFolder() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/QLM_RediruZedozeda_T6")) + QLatin1Char('/');
}

}  // namespace r2t6
