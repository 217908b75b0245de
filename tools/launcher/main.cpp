// painel-r2t6-launcher: what the menu entry runs. The panel never creates its
// database, so on the first run from the menu this prepares the data folder
// (as painel-r2t6-init --if-missing does), tells the operator the default
// access password once, and then becomes the panel. An existing database is
// left exactly as it is, and so is everything while a panel runs on the
// folder: the panel started then says it is already open. Two launchers
// started together prepare the folder once: the second waits for the first.
// Started from a menu it has no console to write to: every failure is a box.

#include "app/guardedapp.h"
#include "become.h"
#include "core/datafolder.h"
#include "core/instancelock.h"
#include "provisioning/provisioning.h"
#include "storage/table.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

using namespace r2t6;

namespace {
// How the operator reaches the provisioning tool: by name where it is on the
// search path (the Debian package), else by its full path beside the launcher
// (the Windows installation, which adds nothing to PATH).
QString initCommand() {
    const QString name = QStringLiteral("painel-r2t6-init");
    if (!QStandardPaths::findExecutable(name).isEmpty()) return name;
    const QString beside = QStandardPaths::findExecutable(name, {QCoreApplication::applicationDirPath()});
    if (beside.isEmpty()) return name;
    return QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(beside));
}

void box(QMessageBox::Icon icon, const QString& text) {
    QMessageBox b(icon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok);
    b.exec();
}
}  // namespace

int main(int argc, char* argv[]) {
    QString panel;
    {
        GuardedApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Painel R2T6"));

        // The panel of the same installation, wherever it was installed to.
        const QString panelPath =
            QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(R2T6_PANEL_PATH)));
        if (!QFileInfo(panelPath).isExecutable()) {
            box(QMessageBox::Critical, QStringLiteral("Painel não encontrado: %1").arg(panelPath));
            return 1;
        }

        const QString folder = defaultDataFolder();
        const std::filesystem::path path(QDir::cleanPath(folder).toStdU16String());
        // Two first starts at once (a double click): the second waits here
        // until the first has prepared the folder, then finds the database
        // and starts as any later start does.
        PreparationLock preparing;
        preparing.acquire(path, PreparationLock::kForever);
        // While a panel runs on the folder nothing is touched. Both are held
        // while preparing and let go at the end of this block, before the
        // panel takes the folder's lock.
        InstanceLock lock;
        const bool panelRuns = !lock.acquire(path);
        if (!panelRuns && !QFileInfo::exists(databasePath(folder))) {
            try {
                provisionDataFolder(folder, kDefaultAccessPassword, false);
            } catch (const StorageError& e) {
                box(QMessageBox::Critical, e.text());
                return 1;
            }
            box(QMessageBox::Information,
                QStringLiteral("Pasta de dados preparada: %1\n\nSenha de acesso padrão: %2\n"
                               "Troque-a com: %3 --set-password NOVA_SENHA")
                    .arg(QDir::toNativeSeparators(folder), kDefaultAccessPassword, initCommand()));
        }
        panel = panelPath;
    }
    const QString reason = becomePanel(panel);
    if (reason.isEmpty()) return 0;
    // The launcher's application object went before the hand-over; the box needs one again.
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Painel R2T6"));
    box(QMessageBox::Critical,
        QStringLiteral("Não foi possível iniciar o painel: %1\n\n%2").arg(QDir::toNativeSeparators(panel), reason));
    return 127;
}
