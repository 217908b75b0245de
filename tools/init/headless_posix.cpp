#include "headless.h"

#include <QByteArray>
#include <QtGlobal>

namespace r2t6 {

// Run from a terminal, a package script or a session without X: offscreen,
// unless the caller chose a platform.
void preferHeadlessPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
}

}  // namespace r2t6
