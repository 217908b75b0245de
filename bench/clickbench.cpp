// Click to wire: from an output click to the 24 bytes of its command arriving
// at the module. The module is a minimal one in this process, on a thread of
// its own, stamping arrivals with the same steady clock. The floor is one
// bare send of the same frame on a plain socket to the same kind of module.

#include "benches.h"
#include "measure.h"

#include "app/mainwindow.h"
#include "link/frames.h"
#include "link/linkcontroller.h"
#include "panel/outputs.h"
#include "support/testsupport.h"

#include <QApplication>
#include <atomic>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace r2t6::bench {

namespace {

constexpr int kFrameLength = 24;

// Listens on 127.0.0.1, accepts one connection, answers it like a module
// (a status reply on connecting and after every frame) and stamps the arrival
// of every output command.
class MiniModule {
public:
    MiniModule() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 1);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~MiniModule() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    quint16 port() const { return port_; }
    int commands() const { return count_.load(); }
    Clock::time_point arrival(int i) {
        std::lock_guard lock(mutex_);
        return arrivals_[size_t(i)];
    }

private:
    void serve() {
        pollfd p{listener_, POLLIN, 0};
        while (!stop_ && ::poll(&p, 1, 50) <= 0) {
        }
        if (stop_) return;
        const int fd = ::accept(listener_, nullptr, nullptr);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const QByteArray reply = encodeReply(0, 0, serialOf(1));
        ::send(fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
        QByteArray rx;
        pollfd q{fd, POLLIN, 0};
        while (!stop_) {
            if (::poll(&q, 1, 50) <= 0) continue;
            char chunk[256];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            const Clock::time_point now = Clock::now();
            if (n <= 0) break;
            rx.append(chunk, n);
            while (rx.size() >= kFrameLength) {
                const int start = rx.indexOf('<');
                if (start < 0) {
                    rx.clear();
                    break;
                }
                rx.remove(0, start);
                if (rx.size() < kFrameLength) break;
                if (rx[8] != '9') {  // an output command, not a status request
                    std::lock_guard lock(mutex_);
                    arrivals_.push_back(now);
                    ++count_;
                }
                rx.remove(0, kFrameLength);
                ::send(fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
            }
        }
        ::close(fd);
    }

    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> count_{0};
    std::mutex mutex_;
    std::vector<Clock::time_point> arrivals_;
    std::thread thread_;
};

// Waits (processing events) until the module has seen `n` commands.
bool waitCommands(const MiniModule& m, int n) {
    const Clock::time_point until = Clock::now() + std::chrono::seconds(2);
    while (m.commands() < n && Clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return m.commands() >= n;
}

void pause(int ms) {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
}

}  // namespace

int clickMain(int clicks, int argc, char** argv) {
    QApplication app(argc, argv);
    MiniModule module;
    MiniModule bare;
    test::DataFolder folder;
    folder.addModule(moduleRecord(1, module.port()));

    MessageRecorder messages;
    ScopedMessageSink sink(&messages);
    TQLM_Mobile w(folder.path(), std::make_unique<test::ToneCounter>());
    w.FormShow();
    w.link().connectClick(1);

    ModuleClient plain;
    plain.setHost(QStringLiteral("127.0.0.1"));
    plain.setPort(bare.port());
    plain.connectToModule();
    const QByteArray frame =
        outputCommand(QStringLiteral("10"), QStringLiteral("0"), {true, false, false, false}, serialOf(1));

    Samples panel;
    Samples floor;
    int lost = 0;
    for (int i = 0; i < clicks; ++i) {
        // Clicks fall anywhere between poll ticks.
        pause(7 + i % 13);
        Clock::time_point t0 = Clock::now();
        w.outputs().outputClick(1, 1 + i % kItems);
        if (waitCommands(module, panel.count() + lost + 1))
            panel.add(msSince(t0, module.arrival(module.commands() - 1)));
        else
            ++lost;

        t0 = Clock::now();
        plain.write(frame);
        if (waitCommands(bare, floor.count() + 1)) floor.add(msSince(t0, bare.arrival(bare.commands() - 1)));
    }
    reportSamples(QStringLiteral("click_ms"), panel);
    reportSamples(QStringLiteral("floor_ms"), floor);
    report(QStringLiteral("lost"), lost);
    report(QStringLiteral("messages"), double(messages.entries.size()));
    for (const auto& e : messages.entries) std::fprintf(stderr, "message: %s\n", qPrintable(e.text));
    w.link().pollTimer(1).stop();
    plain.closeSocket();
    w.link().client(1).closeSocket();
    return lost == 0 && messages.entries.empty() ? 0 : 1;
}

}  // namespace r2t6::bench
