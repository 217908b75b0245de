#include "link/replyreader.h"

#include "link/moduleclient.h"

namespace r2t6 {

ReplyAttempt readStatusReply(ModuleClient& client, int& lossCount) {
    ReplyAttempt attempt;
    if (!client.waitForNewBytes(kNewBytesWaitMs)) {
        // A reply half taken in on an earlier look is given up with the rest.
        client.discardInput();
        return attempt;
    }
    lossCount = 0;
    std::array<std::uint8_t, kReplyLength> bytes{};
    try {
        bytes[0] = client.readByte();
        if (bytes[0] != '<') return attempt;
        for (int i = 1; i < kReplyLength; ++i) bytes[i] = client.readByte();
    } catch (const LinkError& e) {
        attempt.outcome = ReplyAttempt::ReadFailure;
        attempt.error = e.text();
        return attempt;
    }
    attempt.outcome = ReplyAttempt::Decoded;
    attempt.reply = decodeReply(bytes);
    return attempt;
}

}  // namespace r2t6
