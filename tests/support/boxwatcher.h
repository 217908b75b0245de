#pragma once
// Message boxes as the operator meets them: a box that opens among the
// top-level windows is noted and answered, as the operator would, from inside
// its own event loop.

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace r2t6::test {

// What one message box showed.
struct BoxSeen {
    bool found = false;
    QString text;          // QMessageBox::text()
    QString label;         // what its label shows
    bool literal = false;  // the label shows its text as it is, tags and entities included
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Polls for shown message boxes while it lives; each is noted in `seen` and
// answered with the Enter key on the widget that has the focus in it (or by
// `answer` when set). With `once`, it stops after the first box.
class BoxWatcher : public QObject {
public:
    explicit BoxWatcher(bool once = false, int intervalMs = 10);
    // Runs on a box before it is answered, while it is still open.
    std::function<void(QMessageBox*)> onOpen;
    // Answers a box instead of the Enter key.
    std::function<void(QMessageBox*)> answer;
    QList<BoxSeen> seen;
    BoxSeen first() const { return seen.value(0); }
    QStringList texts() const;

private:
    QTimer poll_;
    bool once_;
};

// Whether a label shows its text as it is, tags and entities included.
bool showsLiterally(const class QLabel* label);

}  // namespace r2t6::test
