#pragma once
// The operating system's TCP socket, reduced to what the connection client
// needs: an IPv4 connection opened within a time-out (name lookup included),
// waits with time-outs, and reads and writes that never block. One
// implementation per platform (tcpsocket_posix.cpp, tcpsocket_win32.cpp),
// chosen by the build. Nothing here depends on Qt, so the platform code can be
// built and tested on its own; every rule about what the bytes mean stays with
// the caller.
// Thread contract: one thread at a time per socket.

#include <cstddef>
#include <cstdint>
#include <string>

namespace r2t6::net {

// What went wrong, in the terms the caller reacts to; the platform's own code
// and description ride along for everything else.
enum class Fault {
    None,
    Refused,         // nobody listens at that port
    TimedOut,        // the connect did not complete in time
    Reset,           // the peer broke the connection (reset or abort)
    Broken,          // the connection can no longer carry data (written after it ended)
    LookupTimedOut,  // the host name was not looked up in time
    NotFound,        // the host name has no IPv4 address
    NotOpen,         // no connection is open
    Other,
};

struct Status {
    Fault fault = Fault::None;
    int code = 0;      // the platform's error number (errno, WSA error, lookup error)
    std::string text;  // the platform's description, UTF-8
    bool ok() const { return fault == Fault::None; }
};

// The result of a read or discard that does not wait.
struct Taken {
    std::size_t count = 0;  // bytes taken
    bool ended = false;     // the peer ended the stream in an orderly way
    Status error;           // the connection failed (a reset, for instance)
};

class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket() { close(); }
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Closes any open connection, then opens one to host:port (IPv4) within
    // timeoutMs, the name lookup included. A connection the peer reset as soon
    // as it was made is still opened (isOpen() is true) and its reset is returned.
    Status open(const std::string& host, std::uint16_t port, int timeoutMs);
    bool isOpen() const { return handle_ != kNoHandle; }

    // The error the system holds for the open socket; reading it clears it.
    Status takeError() const;
    void setNoDelay(bool on);
    void setSendBufferSize(int bytes);

    // Wait up to ms until a read (data, end of stream or an error is waiting)
    // or a write would not block; false on time-out or when not open.
    bool waitReadable(int ms);
    bool waitWritable(int ms);
    // Bytes the system holds for reading.
    std::size_t bytesWaiting();
    // Takes up to `size` bytes the system holds, without waiting. Fewer than
    // `size` means the system held no more; an end or a failure that follows
    // those bytes shows at the next read.
    Taken readNow(char* into, std::size_t size);
    // Reads and drops everything the system holds, without waiting.
    Taken discardWaiting();
    // Sends what the system accepts at once; `sent` tells how much.
    Status sendNow(const char* data, std::size_t size, std::size_t& sent);
    // Ends the connection; the peer sees an orderly end. Harmless when closed.
    void close();

private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;  // a file descriptor or a SOCKET
};

}  // namespace r2t6::net
