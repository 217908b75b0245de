#include "core/messages.h"

#include <QStringList>
#include <cstdio>

namespace r2t6 {

namespace {
// Without an installed sink (a tool without windows) messages go to stderr.
class StderrSink : public MessageSink {
public:
    void show(MessageKind, const QString& text) override {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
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

void ShowMsg(const QString& TheMessage) { current->show(MessageKind::Information, TheMessage); }
void PlainMsg(const QString& text) { current->show(MessageKind::Plain, text); }
void ErrorMsg(const QString& text) { current->show(MessageKind::Error, text); }

QStringList MessageRecorder::texts() const {
    QStringList l;
    for (const auto& e : entries) l << e.text;
    return l;
}

}  // namespace r2t6
