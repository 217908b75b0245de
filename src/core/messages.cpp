#include "core/messages.h"

#include <QStringList>
#include <QTimer>
#include <cstdio>

namespace r2t6 {

namespace {
// Without an installed sink (a tool without windows) messages go to stderr.
class StderrSink : public MessageSink {
public:
    void show(MessageKind, const QString& text) override {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
    void post(MessageKind kind, const QString& text) override { show(kind, text); }
};
StderrSink stderrSink;
MessageSink* current = &stderrSink;
}  // namespace

MessageSink* setMessageSink(MessageSink* sink) {
    MessageSink* previous = current;
    current = sink ? sink : &stderrSink;
    return previous;
}

MessageSink* messageSink() { return current; }

void MessageSink::post(MessageKind kind, const QString& text) {
    // Texts waiting for their box; the box itself keeps one open per error text.
    // Never destroyed: an exit handler that stores (the display gone) may still
    // post, after the destructors of statics made later than it have run.
    static QStringList& waiting = *new QStringList;
    const QString key = QString::number(int(kind)) + QLatin1Char(':') + text;
    if (waiting.contains(key)) return;
    waiting.append(key);
    // To whichever sink is installed when the box comes up.
    QTimer::singleShot(0, [kind, text, key] {
        waiting.removeOne(key);
        current->show(kind, text);
    });
}

void PostMsg(MessageKind kind, const QString& text) { current->post(kind, text); }

void ShowMsg(const QString& TheMessage) { current->show(MessageKind::Information, TheMessage); }
void PlainMsg(const QString& text) { current->show(MessageKind::Plain, text); }
void ErrorMsg(const QString& text) { current->show(MessageKind::Error, text); }

QStringList MessageRecorder::texts() const {
    QStringList l;
    for (const auto& e : entries) l << e.text;
    return l;
}

}  // namespace r2t6
