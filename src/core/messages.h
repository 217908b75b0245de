#pragma once
// The panel's modal message boxes. ShowMsg and friends go to one sink: the
// window system's boxes in the program, a recorder in tests. A box runs a
// nested event loop, so timers (poll ticks among them) keep ticking under it:
// code after a box must re-check any state it relies on.

#include <QString>
#include <QStringList>
#include <vector>

namespace r2t6 {

enum class MessageKind {
    Information,  // information box with one OK button (ShowMsg)
    Plain,        // message box without a type, one OK button
    Error,        // the application's default error box (unhandled failures)
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Returns when the operator has closed the box.
    virtual void show(MessageKind kind, const QString& text) = 0;
    // Shows the box once the running handler has returned; a text already
    // waiting is not queued twice. For code that must not wait under a box:
    // Qt delivers no timer again while its earlier event is still running, so a
    // box opened inside a poll tick would hold that position's polling.
    virtual void post(MessageKind kind, const QString& text);
};

// Installs the sink every message goes to; returns the previous one.
MessageSink* setMessageSink(MessageSink* sink);
MessageSink* messageSink();

void ShowMsg(const QString& TheMessage);  // information box
void PlainMsg(const QString& text);       // plain box
void ErrorMsg(const QString& text);       // default error box
// The same boxes, shown after the running handler (see MessageSink::post).
void PostMsg(MessageKind kind, const QString& text);

// Records messages instead of showing them; used by tests and headless tools.
class MessageRecorder : public MessageSink {
public:
    struct Entry {
        MessageKind kind;
        QString text;
    };
    void show(MessageKind kind, const QString& text) override { entries.push_back({kind, text}); }
    // Recording holds nothing up: a posted message is recorded at once.
    void post(MessageKind kind, const QString& text) override { show(kind, text); }
    QStringList texts() const;
    void clear() { entries.clear(); }
    std::vector<Entry> entries;
};

// Installs a sink for the lifetime of the object (tests).
class ScopedMessageSink {
public:
    explicit ScopedMessageSink(MessageSink* sink) : previous_(setMessageSink(sink)) {}
    ~ScopedMessageSink() { setMessageSink(previous_); }

private:
    MessageSink* previous_;
};

}  // namespace r2t6
