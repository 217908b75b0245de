#pragma once
// Frames of the module protocol, byte for byte. No widgets, no sockets.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace r2t6 {

constexpr int kReplyLength = 21;

// Wide text to wire bytes, one byte per character (characters outside
// 0x00..0x7F cannot be sent and become '?').
QByteArray toWire(const QString& text);

// "<MTCPQLM9000000000" + serial + ">"
QByteArray statusRequest(const QString& serial);

// "<MTCPQLM010" + funcao + valor + relays + serial + ">" (what Monta_Comando sends).
QByteArray outputCommand(const QString& funcao, const QString& valor, const std::array<bool, 4>& relays,
                         const QString& serial);

// "<MTCPQLM010" + "11" + the raw byte `code` + one-hot mask of `relay` + serial + ">".
QByteArray pulseCommand(int relay, std::uint8_t code, const QString& serial);

// Trunc(tenths × 1.25): 1 → 1, 4 → 5, 40 → 50, 41 → 51 (never sent). Values
// beyond int are held at INT_MIN/INT_MAX, never wrapped into 0..50.
int durationCode(int tenths);
QString oneHotMask(int relay);  // 1 → "1000" .. 4 → "0001"

struct StatusReply {
    QString serial;             // offsets 15..19
    std::array<bool, 4> input;  // bits 0..3 of byte 12, before any inversion
    std::array<bool, 4> relay;  // bits 0..3 of byte 14
};
StatusReply decodeReply(const std::array<std::uint8_t, kReplyLength>& bytes);

// The module's side (simulator and tests): a 21-byte status reply with the
// input and relay bits in the low nibble of printable bytes ('0' | bits), the
// serial padded with '0' or cut to 5 characters, and a closing ">".
QByteArray encodeReply(std::uint8_t inputBits, std::uint8_t relayBits, const QString& serial);

}  // namespace r2t6
