/*
 * A modal password prompt that answers ConnectPasswordAsker::ask: ask stores the expected text,
 * runs the dialog and returns whether the typed text matched. showEvent centres the dialog on its
 * parent's window and then calls FormShow, so each showing starts with an empty, focused edit and
 * nothing accepted. Enter released in the edit and the Ok button both end in Button1Click, which
 * records the comparison and closes the dialog whatever its result.
 */
#include "panel/connectpassworddialog.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace r2t6 {

ConnectPasswordDialog::ConnectPasswordDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("Form_Senha_Conectar"));
    setWindowTitle(QStringLiteral("SENHA DE CONEXÃO"));
    setModal(true);

    auto* label = new QLabel(QStringLiteral("Senha:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->setAlignment(Qt::AlignCenter);
    // The filter lets eventFilter see Return and Enter in the edit before the dialog's own key
    // handling does.
    Edit1->installEventFilter(this);
    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Enter is taken on its release in the edit, not by a default button.
    Button1->setAutoDefault(false);
    Button1->setDefault(false);
    connect(Button1, &QPushButton::clicked, this, &ConnectPasswordDialog::Button1Click);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(Edit1);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    // At least 220 pixels wide, as tall as the layout asks, and not resizable afterwards.
    setFixedSize(sizeHint().expandedTo(QSize(220, 0)));
}

bool ConnectPasswordDialog::ask(const QString& expected) {
    expected_ = expected;
    accepted_ = false;
    exec();
    // Escape or a window-manager close leave accepted_ false: a refusal.
    return accepted_;
}

void ConnectPasswordDialog::FormShow() {
    accepted_ = false;
    Edit1->clear();
    Edit1->setFocus();
}

void ConnectPasswordDialog::Button1Click() {
    // An exact, case-sensitive comparison: an empty entry matches only an empty expected text.
    accepted_ = Edit1->text() == expected_;
    accept();
}

void ConnectPasswordDialog::showEvent(QShowEvent* e) {
    if (QWidget* w = parentWidget()) {
        // The parent's top-level window frame, not the parent widget, so the dialog sits over the
        // middle of the whole window.
        const QRect outer = w->window()->frameGeometry();
        move(outer.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(e);
    // After the base class's showEvent, so text left from an earlier ask is cleared on every
    // showing.
    FormShow();
}

bool ConnectPasswordDialog::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Edit1 && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (e->type() == QEvent::KeyRelease) Button1Click();
            return true;  // the press must not reach the dialog's own Enter handling
        }
    }
    return QDialog::eventFilter(watched, e);
}

}  // namespace r2t6
