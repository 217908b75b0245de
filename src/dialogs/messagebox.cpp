#include "dialogs/messagebox.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QStringList>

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
    // Poll ticks keep running under an open box: while a fault lasts, every
    // tick would stack the same error box again. One open box per text is enough.
    static QStringList openErrors;
    if (kind == MessageKind::Error) {
        if (openErrors.contains(text)) return;
        openErrors.append(text);
    }
    struct Closed {
        MessageKind kind;
        const QString& text;
        ~Closed() {
            if (kind == MessageKind::Error) openErrors.removeOne(text);
        }
    } closed{kind, text};
    // No parent: a box must survive its caller's window being hidden while it is open.
    QMessageBox box(iconOf(kind), QGuiApplication::applicationDisplayName(), forDisplay(text), QMessageBox::Ok);
    // Messages carry location names and other stored text: never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace r2t6
