#include "headless.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <memory>

namespace r2t6 {

namespace {
// Qt looks for the session's runtime folder while it picks its platform, and
// says on standard error when there is none (a terminal without a desktop
// session, a timer): a private one (0700, ours) for that moment.
std::unique_ptr<QTemporaryDir>& runtimeDir() {
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
}  // namespace

// Run from a terminal, a package script or a session without X: offscreen,
// unless the caller chose a platform. A box wanted on the session's display
// gets it, offscreen behind it should the display not answer: the export
// itself needs none.
void preferHeadlessPlatform(bool display) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        QByteArray platform("offscreen");
        if (display && !qEnvironmentVariableIsEmpty("DISPLAY"))
            platform = "xcb;offscreen";
        else if (display && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            platform = "wayland;offscreen";
        qputenv("QT_QPA_PLATFORM", platform);
    }
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtimeDir() = std::make_unique<QTemporaryDir>();
        if (runtimeDir()->isValid()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir()->path()));
    }
}

void platformChosen() {
    if (!runtimeDir()) return;
    qunsetenv("XDG_RUNTIME_DIR");
    runtimeDir().reset();
}

}  // namespace r2t6
