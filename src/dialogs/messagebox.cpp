#include "dialogs/messagebox.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace r2t6 {

namespace {
// Messages break their lines with carriage returns; the box wants line feeds.
QString forDisplay(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QMessageBox::Icon iconOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information:
            return QMessageBox::Information;
        case MessageKind::Plain:
            return QMessageBox::NoIcon;
        case MessageKind::Error:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}
}  // namespace

void MessageBoxSink::show(MessageKind kind, const QString& text) {
    // No parent: a box must survive its caller's window being hidden while it is open.
    QMessageBox box(iconOf(kind), QGuiApplication::applicationDisplayName(), forDisplay(text), QMessageBox::Ok);
    box.exec();
}

}  // namespace r2t6
