#pragma once
// The window system's message boxes behind ShowMsg and friends.

#include "core/messages.h"

namespace r2t6 {

class MessageBoxSink : public MessageSink {
public:
    void show(MessageKind kind, const QString& text) override;
};

}  // namespace r2t6
