#pragma once
// The connection client of one position: a blocking TCP client (IPv4, Nagle
// off) with its own input buffer, used on the user-interface thread by design.
// Nothing reads the socket in the background: bytes are taken in only when a
// caller waits for them, so "new bytes" means bytes that arrived since the last look.
// Every blocking call and its time-out lives here.
// Thread contract: user-interface thread only; not safe to share between threads.

#include "core/errors.h"
#include "link/tcpsocket.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace r2t6 {

// A failed operation on the connection; text() says what the platform reported.
class LinkError : public Error {
public:
    using Error::Error;
};

class ModuleClient {
public:
    static constexpr int kConnectTimeoutMs = 1000;
    static constexpr int kReadTimeoutMs = 3000;
    static constexpr quint16 kDefaultPort = 5000;

    ModuleClient() = default;
    ~ModuleClient();
    ModuleClient(const ModuleClient&) = delete;
    ModuleClient& operator=(const ModuleClient&) = delete;

    void setHost(const QString& host) { host_ = host; }
    const QString& host() const { return host_; }
    void setPort(quint16 port) { port_ = port; }
    quint16 port() const { return port_; }
    void setConnectTimeout(int ms) { connectTimeoutMs_ = ms; }
    void setReadTimeout(int ms) { readTimeoutMs_ = ms; }
    int readTimeout() const { return readTimeoutMs_; }
    // Whether a socket is open, without asking it for errors.
    bool isOpen() const { return socket_.isOpen(); }

    // Raised synchronously inside connectToModule() and disconnect().
    std::function<void()> onConnected;
    std::function<void()> onDisconnected;

    // Opens the connection within the connect time-out (name lookup included),
    // then raises onConnected. Throws LinkError on any failure. A connection
    // that the module resets as soon as it opened still counts as opened: the
    // reset shows at the first query or read.
    void connectToModule();
    // Whether the connection is open. Throws LinkError when the socket reports
    // an error (for example a reset by the peer).
    bool connected() const;
    // Ordinary disconnect: when open, close and raise onDisconnected; otherwise nothing.
    void disconnect();
    // Ends the connection without any notification.
    void closeSocket();

    // Waits up to `ms` for bytes new since the last look and takes in all the
    // system holds; true when some came. A connection closed or reset by the
    // peer brings no new bytes (a reset is remembered for connected() and readByte()).
    bool waitForNewBytes(int ms);
    // One byte from the input buffer, waiting up to the read time-out for it.
    // Throws LinkError on time-out, reset or a closed connection.
    std::uint8_t readByte();
    // Reads and discards every byte received and not yet read, the ones the
    // system holds included.
    void discardInput();
    void clearInput() { buffer_.clear(); }
    int buffered() const { return int(buffer_.size()); }
    // Bytes received and not yet read, the ones the system holds included;
    // takes nothing in.
    int waiting() { return buffered() + int(socket_.bytesWaiting()); }

    void setSendBufferSize(int bytes);
    // Writes the whole frame in one write. Throws LinkError when it cannot.
    void write(const QByteArray& bytes);

private:
    // Takes in everything the OS has; when it had nothing, waits up to waitMs
    // for readable data and takes that in; returns the count. End of stream sets peerClosed_,
    // a socket error sets sockError_.
    int takeIn(int waitMs);
    // Takes in everything the OS has, without waiting; returns the count.
    int takeNow();
    // Keeps what a read or discard learnt about the connection's end.
    void note(const net::Taken& t);
    QString host_;
    quint16 port_ = kDefaultPort;
    int connectTimeoutMs_ = kConnectTimeoutMs;
    int readTimeoutMs_ = kReadTimeoutMs;
    net::TcpSocket socket_;
    bool peerClosed_ = false;
    mutable net::Status sockError_;  // a failure seen on the open socket
    QByteArray buffer_;
};

}  // namespace r2t6
