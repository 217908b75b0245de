// painel-r2t6-launcher: what the menu entry runs. The panel never creates its
// database, so on the first run from the menu this prepares the data folder
// (as painel-r2t6-init --if-missing does), tells the operator the default
// access password once, and then becomes the panel. An existing database is
// left exactly as it is.

#include "core/datafolder.h"
#include "storage/provisioning.h"
#include "storage/table.h"

#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace r2t6;

namespace {
void box(QMessageBox::Icon icon, const QString& text) {
    QMessageBox b(icon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok);
    b.exec();
}
}  // namespace

int main(int argc, char* argv[]) {
    QByteArray panel;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Painel R2T6"));

        // The panel of the same installation, wherever it was installed to.
        const QString panelPath =
            QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(R2T6_PANEL_PATH)));
        if (!QFileInfo(panelPath).isExecutable()) {
            box(QMessageBox::Critical, QStringLiteral("Painel não encontrado: %1").arg(panelPath));
            return 1;
        }

        const QString folder = defaultDataFolder();
        if (!QFileInfo::exists(databasePath(folder))) {
            try {
                provisionDataFolder(folder, kDefaultAccessPassword, false);
            } catch (const StorageError& e) {
                box(QMessageBox::Critical, e.text());
                return 1;
            }
            box(QMessageBox::Information, QStringLiteral("Pasta de dados preparada: %1\n\nSenha de acesso padrão: %2\n"
                                                         "Troque-a com: painel-r2t6-init --set-password NOVA_SENHA")
                                              .arg(QDir::toNativeSeparators(folder), kDefaultAccessPassword));
        }
        panel = QFile::encodeName(panelPath);
    }
    // Replaced by the panel: one process, as if the menu had started it directly.
    char* const args[] = {panel.data(), nullptr};
    execv(panel.constData(), args);
    std::fprintf(stderr, "painel-r2t6-launcher: %s: %s\n", panel.constData(), std::strerror(errno));
    return 127;
}
