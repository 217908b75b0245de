#include "dialogs/timedmessages.h"

#include "core/dispatch.h"
#include "core/messages.h"

#include <QLabel>
#include <QTimer>

namespace r2t6 {

TimedMessages::TimedMessages(QLabel* labelMsg, QObject* parent) : QObject(parent), label_(labelMsg) {
    label_->setTextFormat(Qt::PlainText);  // the text may quote what the operator typed
    TimerMsgErro = new QTimer(this);
    TimerMsgErro->setObjectName(QStringLiteral("TimerMsgErro"));
    TimerMsgErro->setInterval(kMessageTimerMs);
    TimerMsgErro->setSingleShot(true);
    connect(TimerMsgErro, &QTimer::timeout, this, [this] { guarded([this] { TimerMsgErroTimer(); }); });

    TimerMensagem = new QTimer(this);
    TimerMensagem->setObjectName(QStringLiteral("TimerMensagem"));
    TimerMensagem->setInterval(kMessageTimerMs);
    TimerMensagem->setSingleShot(true);
    connect(TimerMensagem, &QTimer::timeout, this, [this] { guarded([this] { TimerMensagemTimer(); }); });
}

void TimedMessages::showTimed(const QString& text) {
    label_->setText(text);
    // The label empties 3 s after the first message of a burst, not after the last.
    if (!TimerMsgErro->isActive()) TimerMsgErro->start();
}

void TimedMessages::startHint() { TimerMensagem->start(); }

void TimedMessages::stopHint() { TimerMensagem->stop(); }

void TimedMessages::TimerMsgErroTimer() {
    TimerMsgErro->stop();
    label_->clear();
}

void TimedMessages::TimerMensagemTimer() {
    // Stopped first: the box runs a nested loop and must not see a second tick.
    TimerMensagem->stop();
    ShowMsg(QStringLiteral("Selecione um local ou clique em INSERIR NOVO para cadastrar um novo local."));
}

}  // namespace r2t6
