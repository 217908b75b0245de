#include "panel/deletepassworddialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace r2t6 {

namespace {
bool isEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }
}  // namespace

DeletePasswordDialog::DeletePasswordDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("Form_Senha_Apaga"));
    setWindowTitle(QStringLiteral("SENHA"));
    setFixedSize(220, 120);

    auto* label = new QLabel(QStringLiteral("Senha:"), this);
    label->setGeometry(20, 12, 180, 20);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->setAlignment(Qt::AlignCenter);
    Edit1->setGeometry(20, 36, 180, 26);

    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(70, 76, 80, 28);
    // Enter acts on its release (below), never through a default button.
    Button1->setAutoDefault(false);
    Button1->setDefault(false);
    connect(Button1, &QPushButton::clicked, this, &DeletePasswordDialog::decide);
    Edit1->installEventFilter(this);
    Button1->installEventFilter(this);
}

bool DeletePasswordDialog::askMatches(const QString& expected) {
    expected_ = expected;
    matched_ = false;
    // Anything but a matching "Ok"/Enter (Escape, a window-manager close) leaves matched_ false.
    const int result = exec();
    return result == QDialog::Accepted && matched_;
}

void DeletePasswordDialog::decide() {
    matched_ = Edit1->text() == expected_;
    done(matched_ ? QDialog::Accepted : QDialog::Rejected);
}

void DeletePasswordDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    enterPressed_ = false;
    Edit1->clear();
    Edit1->setFocus();
}

bool DeletePasswordDialog::enterKey(QKeyEvent* e) {
    if (!isEnter(e)) return false;
    e->accept();
    if (e->isAutoRepeat()) return true;
    if (e->type() == QEvent::KeyPress) {
        // Only a key pressed while the dialog is up may answer it; a release
        // left over from the key that opened the dialog must not.
        enterPressed_ = true;
    } else if (enterPressed_) {
        enterPressed_ = false;
        decide();
    }
    return true;
}

void DeletePasswordDialog::keyPressEvent(QKeyEvent* e) {
    if (!enterKey(e)) QDialog::keyPressEvent(e);
}

void DeletePasswordDialog::keyReleaseEvent(QKeyEvent* e) {
    if (!enterKey(e)) QDialog::keyReleaseEvent(e);
}

// The line edit keeps its key releases to itself, so Enter is taken here
// before it or the button see it.
bool DeletePasswordDialog::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) return enterKey(static_cast<QKeyEvent*>(e));
    return QDialog::eventFilter(watched, e);
}

}  // namespace r2t6
