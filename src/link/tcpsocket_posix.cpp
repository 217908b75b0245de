// The TCP socket on POSIX systems (Linux): non-blocking sockets, poll() for
// every wait, an asynchronous name lookup (getaddrinfo_a) bounded by the
// connect time-out.

#include "link/tcpsocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace r2t6::net {

namespace {

using Clock = std::chrono::steady_clock;

// Maps an errno value to a Status; 0 gives an ok Status, so a connect's SO_ERROR can be passed
// straight in. ECONNRESET and ECONNABORTED become Reset; EPIPE, ENOTCONN and ESHUTDOWN become
// Broken; anything else is Other, with the strerror text kept.
Status failure(int err) {
    Status s;
    s.code = err;
    s.text = std::strerror(err);
    switch (err) {
        case 0:
            s.fault = Fault::None;
            break;
        case ECONNREFUSED:
            s.fault = Fault::Refused;
            break;
        case ETIMEDOUT:
            s.fault = Fault::TimedOut;
            break;
        case ECONNRESET:
        case ECONNABORTED:
            s.fault = Fault::Reset;
            break;
        case EPIPE:
        case ENOTCONN:
        case ESHUTDOWN:
            s.fault = Fault::Broken;
            break;
        default:
            s.fault = Fault::Other;
    }
    return s;
}

// Milliseconds left until `end`, never negative.
int remaining(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return int(std::max<decltype(left)>(0, left));
}

// Waits for `events` on fd up to ms; returns the revents (0 on time-out).
short waitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    // The deadline is fixed before the first poll, so a poll interrupted by a signal resumes with
    // only the time left: 300 ms asked and interrupted after 120 ms means the next poll waits 180
    // ms.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const int r = ::poll(&p, 1, ms);
        if (r > 0) return p.revents;
        if (r == 0) return 0;
        // Any other poll failure comes back as POLLERR, so callers treat the socket as ready and
        // learn the error from their next read or SO_ERROR.
        if (errno != EINTR) return POLLERR;
        ms = remaining(end);
    }
}

// A lookup that outlives its time-out cannot always be cancelled; it is kept
// here until the resolver lets go of it.
struct Lookup {
    // The gaicb points into node, service and hints, so all four live in one heap object that
    // stays put while the resolver may still use it.
    gaicb request{};
    addrinfo hints{};
    std::string node;
    std::string service;
    ~Lookup() {
        if (request.ar_result) ::freeaddrinfo(request.ar_result);
    }
};
// Lookups whose cancel did not succeed; each stays alive here so the resolver's pointers remain
// valid.
std::vector<std::unique_ptr<Lookup>> abandonedLookups;

struct AddressList {
    addrinfo* first = nullptr;
    ~AddressList() {
        if (first) ::freeaddrinfo(first);
    }
};

// IPv4 addresses of host:port, looked up before `end`.
Status resolve(const std::string& host, std::uint16_t port, Clock::time_point end, AddressList& out) {
    // Frees kept lookups that have since finished, so the list does not grow across connects.
    std::erase_if(abandonedLookups, [](const auto& l) { return ::gai_error(&l->request) != EAI_INPROGRESS; });
    auto l = std::make_unique<Lookup>();
    l->node = host;
    l->service = std::to_string(port);
    l->hints.ai_family = AF_INET;
    l->hints.ai_socktype = SOCK_STREAM;
    l->hints.ai_protocol = IPPROTO_TCP;
    l->request.ar_name = l->node.c_str();
    l->request.ar_service = l->service.c_str();
    l->request.ar_request = &l->hints;
    gaicb* list[] = {&l->request};
    // The lookup runs in the background; gai_suspend then waits in slices of the time left until
    // it completes or the deadline passes.
    int rc = ::getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr);
    if (rc == 0) {
        while ((rc = ::gai_error(&l->request)) == EAI_INPROGRESS && Clock::now() < end) {
            const int left = remaining(end);
            const timespec ts{left / 1000, (left % 1000) * 1000000L};
            ::gai_suspend(list, 1, &ts);
        }
        if (rc == EAI_INPROGRESS) {
            // A lookup still running at the deadline is cancelled. Unless the cancel reports
            // EAI_CANCELED, ownership moves to abandonedLookups instead of being freed. Either way
            // the caller gets LookupTimedOut.
            if (::gai_cancel(&l->request) != EAI_CANCELED) abandonedLookups.push_back(std::move(l));
            return {Fault::LookupTimedOut, ETIMEDOUT, "name lookup timed out"};
        }
    }
    // A failed start or a failed lookup both yield NotFound. For EAI_SYSTEM the description comes
    // from errno.
    if (rc != 0) return {Fault::NotFound, rc, rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc)};
    out.first = l->request.ar_result;
    // The result's ownership moves to `out`; clearing it here keeps ~Lookup from freeing it a
    // second time.
    l->request.ar_result = nullptr;
    return {};
}

}  // namespace

Status TcpSocket::open(const std::string& host, std::uint16_t port, int timeoutMs) {
    close();
    // One deadline covers the name lookup and every connect attempt together.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    AddressList list;
    if (Status s = resolve(host, port, end, list); !s.ok()) return s;

    // Starts as a time-out, so an address list that is empty, or a deadline reached before any
    // address is tried, reports TimedOut.
    Status last = failure(ETIMEDOUT);
    // Tries the addresses in order and stops at the first socket kept or when the deadline passes.
    for (addrinfo* a = list.first; a && !isOpen() && Clock::now() < end; a = a->ai_next) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            last = failure(errno);
            continue;
        }
        int err = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            err = errno;
            // EINTR is treated like EINPROGRESS because the connect goes on in the background.
            // Waiting for writability and then reading SO_ERROR gives the outcome.
            if (err == EINPROGRESS || err == EINTR) {
                const short ev = waitFor(fd, POLLOUT, remaining(end));
                if (ev == 0) {
                    err = ETIMEDOUT;
                } else {
                    socklen_t len = sizeof err;
                    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
                }
            }
        }
        // A reset can only follow an established connection (a refused
        // handshake reads ECONNREFUSED): the peer accepted, then broke it.
        last = failure(err);
        // A socket whose connect hit Reset or Broken is kept open too. open then returns a failing
        // Status while isOpen() is true, and ModuleClient keeps that Status as its sockError_.
        if (err == 0 || last.fault == Fault::Reset || last.fault == Fault::Broken)
            handle_ = fd;
        else
            ::close(fd);
    }
    return last;
}

Status TcpSocket::takeError() const {
    if (!isOpen()) return {Fault::NotOpen, ENOTCONN, std::strerror(ENOTCONN)};
    int err = 0;
    socklen_t len = sizeof err;
    // Reading SO_ERROR clears the pending error in the system.
    if (::getsockopt(int(handle_), SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    return failure(err);
}

void TcpSocket::setNoDelay(bool on) {
    const int v = on;
    if (isOpen()) ::setsockopt(int(handle_), IPPROTO_TCP, TCP_NODELAY, &v, sizeof v);
}

void TcpSocket::setSendBufferSize(int bytes) {
    if (isOpen()) ::setsockopt(int(handle_), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

bool TcpSocket::waitReadable(int ms) {
    // POLLERR and POLLHUP also count as readable, so the caller reads and learns of the end or
    // failure from readNow.
    return isOpen() && (waitFor(int(handle_), POLLIN, ms) & (POLLIN | POLLERR | POLLHUP)) != 0;
}

bool TcpSocket::waitWritable(int ms) {
    return isOpen() && (waitFor(int(handle_), POLLOUT, ms) & (POLLOUT | POLLERR | POLLHUP)) != 0;
}

std::size_t TcpSocket::bytesWaiting() {
    int n = 0;
    // A failing FIONREAD counts as nothing waiting.
    if (!isOpen() || ::ioctl(int(handle_), FIONREAD, &n) != 0) return 0;
    return std::size_t(std::max(0, n));
}

Taken TcpSocket::readNow(char* into, std::size_t size) {
    Taken t;
    if (!isOpen()) {
        t.error = {Fault::NotOpen, ENOTCONN, std::strerror(ENOTCONN)};
        return t;
    }
    // Loops until `size` is filled. EINTR is retried, a return of 0 marks an orderly end, and
    // EAGAIN stops the loop without an error.
    while (t.count < size) {
        const std::size_t want = size - t.count;
        const ssize_t n = ::recv(int(handle_), into + t.count, want, MSG_DONTWAIT);
        if (n > 0) {
            t.count += std::size_t(n);
            // Less than asked is all the system held: asking again would only come back empty.
            if (std::size_t(n) < want) break;
        } else if (n == 0) {
            t.ended = true;
            break;
        } else if (errno != EINTR) {
            if (errno != EAGAIN && errno != EWOULDBLOCK) t.error = failure(errno);
            break;
        }
    }
    return t;
}

Status TcpSocket::sendNow(const char* data, std::size_t size, std::size_t& sent) {
    sent = 0;
    if (!isOpen()) return {Fault::NotOpen, ENOTCONN, std::strerror(ENOTCONN)};
    ssize_t n;
    do {
        // MSG_NOSIGNAL keeps a send to a peer that has gone from raising SIGPIPE; EPIPE comes back
        // as Broken instead.
        n = ::send(int(handle_), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // A full send buffer (EAGAIN) is not a failure: the Status is ok with sent at 0, and the
    // caller compares sent with size.
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? Status{} : failure(errno);
    sent = std::size_t(n);
    return {};
}

void TcpSocket::close() {
    if (isOpen()) ::close(int(handle_));
    handle_ = kNoHandle;
}

}  // namespace r2t6::net
