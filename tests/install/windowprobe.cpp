// Loaded into the installed programs with LD_PRELOAD by the installation test
// (scripts/package-test.sh), it watches them from outside: every change of the
// visible top-level windows is written as one line to the file named by
// R2T6_PROBE_OUT, "<pid> <program> <class> | <title> | <text>" ("-" when none
// is visible). In the launcher it also clicks OK on each message box, after
// reporting it, as the operator would. The programs themselves know nothing of it.

#include <unistd.h>
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

QString describe(QWidget* w) {
    QString text;
    if (auto* box = qobject_cast<QMessageBox*>(w)) text = box->text();
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QStringLiteral("%1 | %2 | %3")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle(), text);
}

void write(const QString& line) {
    QFile out(qEnvironmentVariable("R2T6_PROBE_OUT"));
    if (!out.open(QIODevice::Append | QIODevice::Text)) return;
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    out.write(QStringLiteral("%1 %2 %3\n").arg(::getpid()).arg(program, line).toUtf8());
}

void start() {
    if (qEnvironmentVariableIsEmpty("R2T6_PROBE_OUT") || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    const bool answerBoxes = QCoreApplication::applicationFilePath().endsWith(QLatin1String("painel-r2t6-launcher"));
    auto* timer = new QTimer(QCoreApplication::instance());
    auto* last = new QStringList;
    QObject::connect(timer, &QTimer::timeout, [answerBoxes, last] {
        QStringList now;
        QList<QMessageBox*> boxes;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            now << describe(w);
            if (auto* box = qobject_cast<QMessageBox*>(w)) boxes << box;
        }
        now.sort();
        if (now != *last) {
            if (now.isEmpty()) write(QStringLiteral("-"));
            for (const QString& line : now)
                if (!last->contains(line)) write(line);
            *last = now;
        }
        if (!answerBoxes) return;
        for (QMessageBox* box : boxes) {
            QPointer<QAbstractButton> ok = box->button(QMessageBox::Ok);
            // A queued click: the box's own nested loop delivers it.
            if (ok) QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
        }
    });
    timer->start(100);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
