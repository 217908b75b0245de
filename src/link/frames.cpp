#include "link/frames.h"

#include <algorithm>
#include <limits>

namespace r2t6 {

namespace {
// Literal views, not QString objects: frames may be built during static
// initialisation of other files (test tables, the simulator).
constexpr QLatin1StringView kHeader("<MTCPQLM");
constexpr QLatin1StringView kStatusCommand("9000000000");
constexpr QLatin1StringView kOutputCommand("010");
constexpr QLatin1StringView kPulse("11");
}  // namespace

QByteArray toWire(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) out.append(c.unicode() <= 0x7F ? char(c.unicode()) : '?');
    return out;
}

QByteArray statusRequest(const QString& serial) { return toWire(kHeader + kStatusCommand + serial + QLatin1Char('>')); }

QByteArray outputCommand(const QString& funcao, const QString& valor, const std::array<bool, 4>& relays,
                         const QString& serial) {
    QString field;
    for (const bool on : relays) field += on ? QLatin1Char('1') : QLatin1Char('0');
    return toWire(kHeader + kOutputCommand + funcao + valor + field + serial + QLatin1Char('>'));
}

QByteArray pulseCommand(int relay, std::uint8_t code, const QString& serial) {
    // The code travels as the byte of its value, so it is appended raw rather
    // than through the text conversion.
    QByteArray out = toWire(kHeader + kOutputCommand + kPulse);
    out.append(char(code));
    out.append(toWire(oneHotMask(relay) + serial + QLatin1Char('>')));
    return out;
}

int durationCode(int tenths) {
    // Worked out wide: a stored time of hundreds of millions of tenths would wrap
    // around in int and come out as a small, sendable code.
    const qint64 code = qint64(tenths) * 5 / 4;
    return int(std::clamp<qint64>(code, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString oneHotMask(int relay) {
    QString mask = QStringLiteral("0000");
    if (relay >= 1 && relay <= 4) mask[relay - 1] = QLatin1Char('1');
    return mask;
}

StatusReply decodeReply(const std::array<std::uint8_t, kReplyLength>& bytes) {
    StatusReply r;
    for (int i = 15; i < 20; ++i) r.serial += QChar(char16_t(bytes[i]));
    for (int n = 0; n < 4; ++n) {
        r.input[n] = (bytes[12] >> n) & 1;
        r.relay[n] = (bytes[14] >> n) & 1;
    }
    return r;
}

QByteArray encodeReply(std::uint8_t inputBits, std::uint8_t relayBits, const QString& serial) {
    QByteArray out = toWire(kHeader + QLatin1StringView("9000"));
    out.append(char(0x30 | (inputBits & 0x0F)));
    out.append('0');
    out.append(char(0x30 | (relayBits & 0x0F)));
    out.append(toWire(serial.left(5).leftJustified(5, QLatin1Char('0'))));
    out.append('>');
    return out;
}

}  // namespace r2t6
