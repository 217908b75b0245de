#include "dialogs/accesspassworddialog.h"

#include "core/dispatch.h"
#include "core/messages.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace r2t6 {

namespace {
constexpr int kClientWidth = 222;
constexpr int kClientHeight = 184;
constexpr int kMaxPasswordLength = 12;
}  // namespace

AccessPasswordDialog::AccessPasswordDialog(PainelState& st, Actions actions, QWidget* parent)
    // No border icons at all: the dialog ends only through its two buttons (or Enter).
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      st_(st),
      actions_(std::move(actions)) {
    setObjectName(QStringLiteral("DigitarSenha"));
    setWindowTitle(QStringLiteral("SENHA"));
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);

    Label1 = new QLabel(QStringLiteral("Senha de acesso:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(24, 24, 174, 24);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->setMaxLength(kMaxPasswordLength);
    Edit1->setGeometry(24, 56, 174, 30);
    Edit1->installEventFilter(this);

    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(24, 118, 80, 34);
    Button2 = new QPushButton(QStringLiteral("Sair"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(118, 118, 80, 34);
    // Enter is handled on its release in Edit1 (an information box when wrong);
    // a default button would confirm a second time on the key press.
    for (QPushButton* b : {Button1, Button2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
}

void AccessPasswordDialog::showEvent(QShowEvent* e) {
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner)
        move(owner->frameGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    QDialog::showEvent(e);
    Edit1->clear();
    Edit1->setFocus(Qt::OtherFocusReason);
}

bool AccessPasswordDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (!k->isAutoRepeat()) guarded([this, k] { Edit1KeyUp(k->key()); });
    }
    return QDialog::eventFilter(watched, event);
}

void AccessPasswordDialog::Button1Click() { confirm(ConfirmedBy::OkButton); }

void AccessPasswordDialog::Edit1KeyUp(int key) {
    // Key code 13: the main Enter key and the one of the numeric keypad.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) confirm(ConfirmedBy::EnterKey);
}

void AccessPasswordDialog::Button2Click() { leave(); }

void AccessPasswordDialog::reject() {
    // Closing by any other means never grants access.
    if (isVisible()) leave();
}

void AccessPasswordDialog::confirm(ConfirmedBy how) {
    if (!isVisible()) return;
    if (Edit1->text() != st_.SenhaSoftware) {  // exact, letter case significant
        const QString wrong = QStringLiteral("Senha INCORRETA !");
        if (how == ConfirmedBy::OkButton)
            PlainMsg(wrong);
        else
            ShowMsg(wrong);
        leave();
        return;
    }
    // Configuration changes the records the link reads: no module stays connected.
    if (actions_.disconnectAll()) ShowMsg(QStringLiteral("Todos os módulos foram desconectados! "));
    actions_.granted();
    done(QDialog::Accepted);
}

void AccessPasswordDialog::leave() {
    st_.Em_configurar = false;
    actions_.refused();
    done(QDialog::Rejected);
}

}  // namespace r2t6
