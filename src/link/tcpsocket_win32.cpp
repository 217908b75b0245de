// The TCP socket on Windows: Winsock 2, started once for the whole process;
// non-blocking sockets with select() for every wait (select also reports a
// failed connect, which WSAPoll does not on every Windows release), and an
// overlapped GetAddrInfoExW bounded by the connect time-out.

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00  // GetAddrInfoExCancel and GetAddrInfoExOverlappedResult need Windows 8 or later
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include "link/tcpsocket.h"

// Winsock 2 before windows.h, so the old Winsock is never declared.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#ifndef WSA_FLAG_NO_HANDLE_INHERIT
#define WSA_FLAG_NO_HANDLE_INHERIT 0x80
#endif

#if defined(__MINGW32__)
// Exported by ws2_32 since Windows 8, but not declared by every MinGW-w64 release.
extern "C" {
INT WSAAPI GetAddrInfoExCancel(LPHANDLE lpHandle);
INT WSAAPI GetAddrInfoExOverlappedResult(LPOVERLAPPED lpOverlapped);
}
#endif

namespace r2t6::net {

namespace {

using Clock = std::chrono::steady_clock;

std::string utf8(const wchar_t* text, int length) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(std::max(0, n)), '\0');
    if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring utf16(const std::string& text) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(std::size_t(std::max(0, n)), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

// The system's description of an error number, without the trailing line break.
std::string describe(int err) {
    wchar_t* text = nullptr;
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, DWORD(err), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = n ? utf8(text, int(n)) : "Winsock error " + std::to_string(err);
    if (text) ::LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    return out;
}

Status failure(int err) {
    Status s;
    if (err == 0) return s;
    s.code = err;
    s.text = describe(err);
    switch (err) {
        case WSAECONNREFUSED:
            s.fault = Fault::Refused;
            break;
        case WSAETIMEDOUT:
            s.fault = Fault::TimedOut;
            break;
        case WSAECONNRESET:
        case WSAECONNABORTED:
        case WSAENETRESET:
            s.fault = Fault::Reset;
            break;
        case WSAESHUTDOWN:
        case WSAENOTCONN:
            s.fault = Fault::Broken;
            break;
        case WSAENOTSOCK:
            s.fault = Fault::NotOpen;
            break;
        default:
            s.fault = Fault::Other;
    }
    return s;
}

Status notOpen() { return {Fault::NotOpen, WSAENOTSOCK, describe(WSAENOTSOCK)}; }

// Winsock is started once, on first use, and left running until the process ends.
int startWinsock() {
    static const int result = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data);
    }();
    return result;
}

int remaining(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return int(std::max<decltype(left)>(0, left));
}

enum class Ready { No, Yes, Failed };

// Waits up to ms until s is readable (or writable); a failed connect shows
// in the exception set.
Ready waitFor(SOCKET s, bool forWrite, int ms) {
    fd_set r, w, e;
    FD_ZERO(&r);
    FD_ZERO(&w);
    FD_ZERO(&e);
    FD_SET(s, forWrite ? &w : &r);
    FD_SET(s, &e);
    timeval tv{long(ms / 1000), long((ms % 1000) * 1000)};
    const int n = ::select(0, &r, &w, &e, &tv);
    if (n == 0) return Ready::No;
    if (n < 0 || FD_ISSET(s, &e)) return Ready::Failed;
    return Ready::Yes;
}

int pendingError(SOCKET s) {
    int err = 0;
    int len = sizeof err;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0) err = ::WSAGetLastError();
    return err;
}

// One overlapped name lookup. A lookup that outlives its time-out is
// cancelled, and kept until the system has finished with it.
struct Lookup {
    std::wstring name;
    ADDRINFOEXW hints{};
    ADDRINFOEXW* result = nullptr;
    OVERLAPPED overlapped{};
    HANDLE cancel = nullptr;
    Lookup() { overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~Lookup() {
        if (result) ::FreeAddrInfoExW(result);
        if (overlapped.hEvent) ::CloseHandle(overlapped.hEvent);
    }
    bool finished() const { return ::WaitForSingleObject(overlapped.hEvent, 0) == WAIT_OBJECT_0; }
};
std::vector<std::unique_ptr<Lookup>> abandonedLookups;

Status lookupFailure(int err) { return {Fault::NotFound, err, describe(err)}; }

// IPv4 addresses of host:port, looked up before `end`.
Status resolve(const std::string& host, std::uint16_t port, Clock::time_point end, std::vector<sockaddr_in>& out) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = ::htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &a.sin_addr) == 1) {
        out.push_back(a);
        return {};
    }
    std::erase_if(abandonedLookups, [](const auto& l) { return l->finished(); });
    auto l = std::make_unique<Lookup>();
    if (!l->overlapped.hEvent) return failure(int(::GetLastError()));
    l->name = utf16(host);
    l->hints.ai_family = AF_INET;
    l->hints.ai_socktype = SOCK_STREAM;
    l->hints.ai_protocol = IPPROTO_TCP;
    int rc = ::GetAddrInfoExW(l->name.c_str(), nullptr, NS_ALL, nullptr, &l->hints, &l->result, nullptr, &l->overlapped,
                              nullptr, &l->cancel);
    if (rc == WSA_IO_PENDING) {
        if (::WaitForSingleObject(l->overlapped.hEvent, DWORD(remaining(end))) != WAIT_OBJECT_0) {
            ::GetAddrInfoExCancel(&l->cancel);
            if (!l->finished()) abandonedLookups.push_back(std::move(l));
            return {Fault::LookupTimedOut, WSAETIMEDOUT, "name lookup timed out"};
        }
        rc = ::GetAddrInfoExOverlappedResult(&l->overlapped);
    }
    if (rc != 0) return lookupFailure(rc);
    // (The cast: some MinGW-w64 headers misspell the type of ai_next.)
    for (const ADDRINFOEXW* r = l->result; r; r = reinterpret_cast<const ADDRINFOEXW*>(r->ai_next)) {
        if (r->ai_family != AF_INET || r->ai_addrlen < sizeof(sockaddr_in)) continue;
        sockaddr_in found;
        std::memcpy(&found, r->ai_addr, sizeof found);
        found.sin_port = ::htons(port);
        out.push_back(found);
    }
    return out.empty() ? lookupFailure(WSANO_DATA) : Status{};
}

}  // namespace

Status TcpSocket::open(const std::string& host, std::uint16_t port, int timeoutMs) {
    close();
    if (const int err = startWinsock(); err != 0) return failure(err);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<sockaddr_in> addresses;
    if (Status s = resolve(host, port, end, addresses); !s.ok()) return s;

    Status last = failure(WSAETIMEDOUT);
    for (const sockaddr_in& a : addresses) {
        if (isOpen() || Clock::now() >= end) break;
        const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                      WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
        if (s == INVALID_SOCKET) {
            last = failure(::WSAGetLastError());
            continue;
        }
        u_long nonBlocking = 1;
        int err = 0;
        if (::ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
            err = ::WSAGetLastError();
        } else if (::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
            err = ::WSAGetLastError();
            if (err == WSAEWOULDBLOCK || err == WSAEINPROGRESS) {
                switch (waitFor(s, true, remaining(end))) {
                    case Ready::No:
                        err = WSAETIMEDOUT;
                        break;
                    case Ready::Yes:
                        err = pendingError(s);
                        break;
                    case Ready::Failed:
                        err = pendingError(s);
                        if (err == 0) err = WSAECONNREFUSED;  // the exception set means the handshake failed
                        break;
                }
            }
        }
        // A reset can only follow an established connection (a refused
        // handshake reads WSAECONNREFUSED): the peer accepted, then broke it.
        last = failure(err);
        if (err == 0 || last.fault == Fault::Reset || last.fault == Fault::Broken)
            handle_ = std::intptr_t(s);
        else
            ::closesocket(s);
    }
    return last;
}

Status TcpSocket::takeError() const {
    if (!isOpen()) return notOpen();
    if (const int err = pendingError(SOCKET(handle_)); err != 0) return failure(err);
    // Windows keeps a reset for the next receive rather than in SO_ERROR: a
    // peek that takes nothing brings it out, as Linux's SO_ERROR does.
    char b;
    if (::recv(SOCKET(handle_), &b, 1, MSG_PEEK) == SOCKET_ERROR) {
        const int err = ::WSAGetLastError();
        if (err != WSAEWOULDBLOCK) return failure(err);
    }
    return {};
}

void TcpSocket::setNoDelay(bool on) {
    const BOOL v = on;
    if (isOpen()) ::setsockopt(SOCKET(handle_), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&v), sizeof v);
}

void TcpSocket::setSendBufferSize(int bytes) {
    if (isOpen())
        ::setsockopt(SOCKET(handle_), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

bool TcpSocket::waitReadable(int ms) { return isOpen() && waitFor(SOCKET(handle_), false, ms) != Ready::No; }

bool TcpSocket::waitWritable(int ms) { return isOpen() && waitFor(SOCKET(handle_), true, ms) != Ready::No; }

std::size_t TcpSocket::bytesWaiting() {
    u_long n = 0;
    if (!isOpen() || ::ioctlsocket(SOCKET(handle_), FIONREAD, &n) != 0) return 0;
    return std::size_t(n);
}

Taken TcpSocket::readNow(char* into, std::size_t size) {
    Taken t;
    if (!isOpen()) {
        t.error = notOpen();
        return t;
    }
    while (t.count < size) {
        const int want = int(std::min<std::size_t>(size - t.count, 1 << 20));
        const int n = ::recv(SOCKET(handle_), into + t.count, want, 0);
        if (n > 0) {
            t.count += std::size_t(n);
            // Less than asked is all the system held: asking again would only come back empty.
            if (n < want) break;
        } else if (n == 0) {
            t.ended = true;
            break;
        } else {
            const int err = ::WSAGetLastError();
            if (err != WSAEWOULDBLOCK) t.error = failure(err);
            break;
        }
    }
    return t;
}

Status TcpSocket::sendNow(const char* data, std::size_t size, std::size_t& sent) {
    sent = 0;
    if (!isOpen()) return notOpen();
    const int n = ::send(SOCKET(handle_), data, int(std::min<std::size_t>(size, 1 << 30)), 0);
    if (n == SOCKET_ERROR) {
        const int err = ::WSAGetLastError();
        return err == WSAEWOULDBLOCK ? Status{} : failure(err);
    }
    sent = std::size_t(n);
    return {};
}

void TcpSocket::close() {
    if (isOpen()) ::closesocket(SOCKET(handle_));
    handle_ = kNoHandle;
}

}  // namespace r2t6::net
