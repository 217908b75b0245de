// The helpers of testsupport.h that answer dialogs: they need the widgets, so
// they live in r2t6_testsupport, not in the windowless r2t6_testsupport_core.
#include "support/testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

namespace r2t6::test {

// Checks every 10 ms for a visible active modal widget and runs `action` on the first one found.
// After `timeoutMs` milliseconds it gives up silently. The timer is parented to qApp and deleted
// later in both cases. The shared elapsed timer outlives this call through the lambda's copy.
void whenModalOpens(std::function<void(QWidget*)> action, int timeoutMs) {
    auto* poll = new QTimer(qApp);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, action, started, timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            // Stopping before `action` keeps a nested event loop inside it from firing this check
            // again.
            poll->stop();
            poll->deleteLater();
            action(modal);
        } else if (started->elapsed() > timeoutMs) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(10);
}

void answerPassword(const QString& text, bool withEnter) {
    whenModalOpens([text, withEnter](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>();
        // With no line edit, nothing is typed and the dialog stays open.
        if (!edit) return;
        edit->setFocus();
        QTest::keyClicks(edit, text);
        if (withEnter) {
            QTest::keyClick(edit, Qt::Key_Return);
            return;
        }
        // Clicks the first push button labelled exactly "Ok". If there is none, the dialog stays
        // open.
        for (auto* b : dialog->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Ok")) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
    });
}

}  // namespace r2t6::test
