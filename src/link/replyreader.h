#pragma once
// One attempt per poll tick to read a module's status reply.

#include "link/frames.h"

namespace r2t6 {

class ModuleClient;

constexpr int kNewBytesWaitMs = 10;

struct ReplyAttempt {
    enum Outcome { NoReply, Decoded, ReadFailure } outcome = NoReply;
    StatusReply reply{};
    QString error;  // for ReadFailure
};

// Waits up to 10 ms for new bytes; none: discards every unread byte. Some:
// sets lossCount to 0 and reads one byte; not "<": that byte alone is dropped.
// "<": reads 20 more bytes, each within the read time-out, and decodes them.
ReplyAttempt readStatusReply(ModuleClient& client, int& lossCount);

}  // namespace r2t6
