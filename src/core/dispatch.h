#pragma once
// Failures that end a handler are caught here, at the event-dispatch level, and
// shown in the application's error box with the failing layer's own text; the
// program goes on. Every handler bound to a click, key, timer or notification
// runs through guarded().

#include "core/errors.h"
#include "core/messages.h"

#include <exception>

namespace r2t6 {

template <typename F>
void guarded(F&& handler) {
    try {
        handler();
    } catch (const Error& e) {
        ErrorMsg(e.text());
    } catch (const std::exception& e) {
        ErrorMsg(QString::fromLocal8Bit(e.what()));
    }
}

// For handlers that must never wait under a box (poll ticks): the failure's
// box comes up after the handler has returned.
template <typename F>
void guardedPosting(F&& handler) {
    try {
        handler();
    } catch (const Error& e) {
        PostMsg(MessageKind::Error, e.text());
    } catch (const std::exception& e) {
        PostMsg(MessageKind::Error, QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace r2t6
