// Endings from outside on Windows: the end of the session. Windows asks with
// WM_QUERYENDSESSION, then sends WM_ENDSESSION and ends the process soon after
// that message returns, so the closing sequence runs inside it, at once, and
// the process then ends itself with status 0. The messages reach every
// top-level window of the program; the sequence runs once.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include "app/ending.h"

#include <windows.h>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <cstdio>

namespace r2t6 {

namespace {

class EndSessionFilter : public QObject, public QAbstractNativeEventFilter {
public:
    EndSessionFilter(QObject* owner, EndingActions actions) : QObject(owner), actions_(std::move(actions)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~EndSessionFilter() override {
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override {
        if (type != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_QUERYENDSESSION) {
            // Nothing to ask the operator: the panel stores everything and goes.
            *result = TRUE;
            return true;
        }
        if (msg->message == WM_ENDSESSION) {
            *result = 0;
            if (msg->wParam && !done_) {
                done_ = true;
                // The system ends the process as soon as this returns: stored at
                // once, whatever loop is open.
                actions_.storeOnly();
                std::fflush(nullptr);
                // Everything is stored and the database closed: nothing is left
                // for a slower exit to do before the system ends the process.
                ::TerminateProcess(::GetCurrentProcess(), 0);
            }
            return true;
        }
        return false;
    }

private:
    EndingActions actions_;
    bool done_ = false;
};

}  // namespace

void watchForEnding(QObject* owner, EndingActions actions) { new EndSessionFilter(owner, std::move(actions)); }

}  // namespace r2t6
