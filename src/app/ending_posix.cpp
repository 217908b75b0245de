// Endings from outside on Linux. A signal handler may do next to nothing: it
// writes one byte into a socket pair, and the event loop runs the closing
// sequence when it sees it. When the X server goes away Qt ends the program
// with exit(1) from inside the event loop; a handler registered with atexit
// then stores what the closing sequence stores, without touching the windows,
// and ends with status 0.

#include "app/ending.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace r2t6 {

namespace {

int wakeFds[2] = {-1, -1};

void onSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFds[1], &byte, 1);
    errno = saved;
}

// Alive as long as its owner: the exit handler acts only while one is.
class EndingWatch : public QObject {
public:
    EndingWatch(QObject* owner, EndingActions actions) : QObject(owner), actions_(std::move(actions)) {
        current = this;
    }
    ~EndingWatch() override {
        if (current == this) current = nullptr;
    }

    // Every signal asks; the actions run the sequence once.
    void endNow() { actions_.storeAndClose(); }

    static void atExit() {
        EndingWatch* w = current;
        if (!w || w->exiting_) return;
        w->exiting_ = true;
        w->actions_.storeOnly();
        std::fflush(nullptr);
        ::_exit(0);
    }

    static EndingWatch* current;

private:
    EndingActions actions_;
    bool exiting_ = false;
};

EndingWatch* EndingWatch::current = nullptr;

}  // namespace

void watchForEnding(QObject* owner, EndingActions actions) {
    auto* watch = new EndingWatch(owner, std::move(actions));
    static bool registered = false;
    if (!registered) {
        registered = true;
        // Qt builds some of its globals (the system locale, which dates and
        // times the records) on first use and has them destroyed at exit in the
        // reverse order: built before the handler is registered, they are still
        // there when it runs.
        const QLocale system = QLocale::system();
        (void)system.toString(QDateTime::currentDateTime(), system.dateTimeFormat(QLocale::LongFormat));
        (void)system.toString(QDate::currentDate(), QLocale::ShortFormat);
        std::atexit(&EndingWatch::atExit);
    }
    if (wakeFds[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeFds) != 0) return;
        // A burst of signals must never block the handler.
        ::fcntl(wakeFds[1], F_SETFL, ::fcntl(wakeFds[1], F_GETFL) | O_NONBLOCK);
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
    }
    auto* notifier = new QSocketNotifier(qintptr(wakeFds[0]), QSocketNotifier::Read, watch);
    QObject::connect(notifier, &QSocketNotifier::activated, watch, [watch] {
        char bytes[16];
        [[maybe_unused]] const ssize_t n = ::read(wakeFds[0], bytes, sizeof bytes);
        watch->endNow();
    });
}

}  // namespace r2t6
