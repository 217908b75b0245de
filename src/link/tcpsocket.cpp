// The parts of the socket seam that are the same on every platform.
#include "link/tcpsocket.h"

namespace r2t6::net {

Taken TcpSocket::discardWaiting() {
    Taken all;
    char chunk[512];
    for (;;) {
        const Taken t = readNow(chunk, sizeof chunk);
        all.count += t.count;
        all.ended = t.ended;
        all.error = t.error;
        if (t.count < sizeof chunk) return all;
    }
}

}  // namespace r2t6::net
