/*
 * Polls the top-level windows on a timer for a visible QMessageBox, records what it showed in
 * `seen`, and then answers it. Polling starts in the constructor and runs from whatever event loop
 * is spinning, including the box's own modal loop. Each tick handles at most one box.
 */
#include "support/boxwatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextDocument>

namespace r2t6::test {

bool showsLiterally(const QLabel* label) {
    // A null label gives false. AutoText counts as literal only when Qt's rich-text heuristic
    // rejects the label's text.
    return label && (label->textFormat() == Qt::PlainText ||
                     (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text())));
}

BoxWatcher::BoxWatcher(bool once, int intervalMs) : once_(once) {
    poll_.setInterval(intervalMs);
    connect(&poll_, &QTimer::timeout, this, [this] {
        for (QWidget* t : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(t);
            if (!box || !box->isVisible()) continue;
            // Stopping before answering keeps a box opened by the answer from being recorded.
            if (once_) poll_.stop();
            BoxSeen s;
            s.found = true;
            s.text = box->text();
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            s.label = label ? label->text() : QString();
            s.literal = showsLiterally(label);
            s.title = box->windowTitle();
            s.icon = box->icon();
            for (QAbstractButton* b : box->buttons()) s.buttons << b->text();
            seen << s;
            if (onOpen) onOpen(box);
            // When `answer` is set, it replaces the Enter key.
            if (answer) {
                answer(box);
                return;
            }
            QWidget* target = QApplication::focusWidget();
            // The focus widget may belong to another window; in that case the box itself gets the
            // key.
            if (!target || target->window() != box) target = box;
            QTest::keyClick(target, Qt::Key_Return);
            return;
        }
    });
    poll_.start();
}

QStringList BoxWatcher::texts() const {
    QStringList out;
    for (const BoxSeen& s : seen) out << s.text;
    return out;
}

}  // namespace r2t6::test
