#pragma once
// The timed label LabelMsg with TimerMsgErro, and the delayed hint TimerMensagem.

#include <QObject>

class QLabel;
class QTimer;

namespace r2t6 {

constexpr int kMessageTimerMs = 3000;

class TimedMessages : public QObject {
    Q_OBJECT
public:
    TimedMessages(QLabel* labelMsg, QObject* parent = nullptr);

    // LabelMsg := text; start TimerMsgErro (a running timer is not restarted).
    void showTimed(const QString& text);
    void startHint();  // start TimerMensagem
    void stopHint();   // stop TimerMensagem

    QTimer* TimerMsgErro = nullptr;
    QTimer* TimerMensagem = nullptr;

    void TimerMsgErroTimer();
    void TimerMensagemTimer();

private:
    QLabel* label_;
};

}  // namespace r2t6
