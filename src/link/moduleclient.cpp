#include "link/moduleclient.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

// Thread contract: a ModuleClient is used from the user-interface thread only.
// Its waits block that thread on purpose (the poll tick relies on it), and no
// other code touches the socket, so "new bytes" are exactly the bytes the
// kernel received since this client last looked.

namespace r2t6 {

namespace {

QString systemText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QString errorText(int err) {
    switch (err) {
        case ECONNRESET:
            return QStringLiteral("Conexão resetada pelo módulo");
        case EPIPE:
            return QStringLiteral("Conexão interrompida");
        case ECONNREFUSED:
            return QStringLiteral("Conexão recusada");
        case ETIMEDOUT:
            return QStringLiteral("Tempo de conexão esgotado");
        default:
            return systemText(err);
    }
}

// Milliseconds left of a budget, never negative.
int remaining(const QElapsedTimer& t, int budgetMs) { return std::max(0, budgetMs - int(t.elapsed())); }

// Waits for `events` on fd up to ms; returns the revents (0 on time-out).
short waitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, ms);
        if (r > 0) return p.revents;
        if (r == 0) return 0;
        if (errno != EINTR) return POLLERR;
    }
}

// A name lookup is bounded by the connect time-out like the rest of the
// connect, so an unreachable name server cannot freeze the panel. A lookup
// that outlives its time-out cannot always be cancelled; it is kept here
// until the resolver lets go of it.
struct Lookup {
    gaicb request{};
    addrinfo hints{};
    QByteArray node;
    QByteArray service;
    ~Lookup() {
        if (request.ar_result) ::freeaddrinfo(request.ar_result);
    }
};
std::vector<std::unique_ptr<Lookup>> abandonedLookups;

// IPv4 addresses of host:port within ms; the caller owns the result.
addrinfo* resolve(const QString& host, quint16 port, int ms) {
    std::erase_if(abandonedLookups, [](const auto& l) { return ::gai_error(&l->request) != EAI_INPROGRESS; });
    auto l = std::make_unique<Lookup>();
    l->node = host.toUtf8();
    l->service = QByteArray::number(port);
    l->hints.ai_family = AF_INET;
    l->hints.ai_socktype = SOCK_STREAM;
    l->hints.ai_protocol = IPPROTO_TCP;
    l->request.ar_name = l->node.constData();
    l->request.ar_service = l->service.constData();
    l->request.ar_request = &l->hints;
    gaicb* list[] = {&l->request};
    int rc = ::getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr);
    if (rc == 0) {
        QElapsedTimer clock;
        clock.start();
        while ((rc = ::gai_error(&l->request)) == EAI_INPROGRESS && clock.elapsed() < ms) {
            const int left = remaining(clock, ms);
            const timespec ts{left / 1000, (left % 1000) * 1000000L};
            ::gai_suspend(list, 1, &ts);
        }
        if (rc == EAI_INPROGRESS) {
            if (::gai_cancel(&l->request) != EAI_CANCELED) abandonedLookups.push_back(std::move(l));
            throw LinkError(QStringLiteral("Tempo esgotado ao procurar o endereço %1").arg(host));
        }
    }
    if (rc != 0) {
        const QString why = rc == EAI_SYSTEM ? systemText(errno) : QString::fromLocal8Bit(::gai_strerror(rc));
        throw LinkError(QStringLiteral("Endereço não encontrado: %1 (%2)").arg(host, why));
    }
    addrinfo* result = l->request.ar_result;
    l->request.ar_result = nullptr;
    return result;
}

}  // namespace

ModuleClient::~ModuleClient() { closeSocket(); }

void ModuleClient::connectToModule() {
    closeSocket();
    if (host_.isEmpty()) throw LinkError(QStringLiteral("Endereço do módulo não informado"));

    QElapsedTimer clock;
    clock.start();
    addrinfo* list = resolve(host_, port_, connectTimeoutMs_);

    int lastError = ETIMEDOUT;
    for (addrinfo* a = list; a && fd_ < 0 && clock.elapsed() < connectTimeoutMs_; a = a->ai_next) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        int err = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            err = errno;
            if (err == EINPROGRESS || err == EINTR) {
                const short ev = waitFor(fd, POLLOUT, remaining(clock, connectTimeoutMs_));
                if (ev == 0) {
                    err = ETIMEDOUT;
                } else {
                    socklen_t len = sizeof err;
                    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
                }
            }
        }
        // A reset can only follow an established connection (a refused
        // handshake reads ECONNREFUSED): the module accepted and then broke
        // the link, which the first look at the connection reports.
        const bool brokenAfterOpening = err == ECONNRESET || err == EPIPE;
        if (err == 0 || brokenAfterOpening) {
            fd_ = fd;
            sockError_ = brokenAfterOpening ? err : 0;
        } else {
            lastError = err;
            ::close(fd);
        }
    }
    ::freeaddrinfo(list);
    if (fd_ < 0) throw LinkError(errorText(lastError));

    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    buffer_.clear();
    peerClosed_ = false;
    if (onConnected) onConnected();
}

bool ModuleClient::connected() const {
    if (fd_ < 0) return false;
    if (sockError_ == 0) {
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        // Reading SO_ERROR clears it in the kernel; keep it so every later query fails too.
        sockError_ = err;
    }
    if (sockError_ != 0) throw LinkError(errorText(sockError_));
    return true;
}

void ModuleClient::disconnect() {
    if (fd_ < 0) return;
    closeSocket();
    if (onDisconnected) onDisconnected();
}

void ModuleClient::closeSocket() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    peerClosed_ = false;
    sockError_ = 0;
}

int ModuleClient::takeIn(int waitMs) {
    // Bytes that came before a reset are still there to be read after it.
    if (fd_ < 0 || peerClosed_) return 0;
    if (waitMs > 0 && !(waitFor(fd_, POLLIN, waitMs) & (POLLIN | POLLERR | POLLHUP))) return 0;
    int taken = 0;
    char chunk[512];
    for (;;) {
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            buffer_.append(chunk, n);
            taken += int(n);
        } else if (n == 0) {
            peerClosed_ = true;
            break;
        } else if (errno == EINTR) {
            continue;
        } else {
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                sockError_ = errno;
                peerClosed_ = true;  // nothing more will come
            }
            break;
        }
    }
    return taken;
}

bool ModuleClient::waitForNewBytes(int ms) { return takeIn(ms) > 0; }

std::uint8_t ModuleClient::readByte() {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (!buffer_.isEmpty()) {
            const auto b = std::uint8_t(buffer_.front());
            buffer_.remove(0, 1);
            return b;
        }
        if (fd_ < 0) throw LinkError(QStringLiteral("Conexão fechada"));
        if (sockError_ != 0) throw LinkError(errorText(sockError_));
        if (peerClosed_) throw LinkError(QStringLiteral("Conexão fechada pelo módulo"));
        const int left = remaining(clock, readTimeoutMs_);
        if (left == 0) throw LinkError(QStringLiteral("Tempo de leitura esgotado"));
        takeIn(left);
    }
}

void ModuleClient::discardInput() {
    buffer_.clear();
    takeIn(0);
    buffer_.clear();
}

void ModuleClient::setSendBufferSize(int bytes) {
    if (fd_ >= 0) ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

void ModuleClient::write(const QByteArray& bytes) {
    if (fd_ < 0) throw LinkError(QStringLiteral("Não conectado"));
    if (sockError_ != 0) throw LinkError(errorText(sockError_));
    // A full send buffer is waited out for at most the read time-out, so the
    // frame can still leave in one send.
    if (waitFor(fd_, POLLOUT, readTimeoutMs_) == 0) throw LinkError(QStringLiteral("Tempo de escrita esgotado"));
    ssize_t n;
    do {
        n = ::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        const int err = errno;
        if (err != EAGAIN && err != EWOULDBLOCK) sockError_ = err;
        throw LinkError(errorText(err));
    }
    if (n != bytes.size()) throw LinkError(QStringLiteral("Envio incompleto"));
}

}  // namespace r2t6
