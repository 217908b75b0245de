// Frames byte for byte: what the panel sends and how a module's reply is read.

#include "link/frames.h"

#include <QTest>
#include <climits>

using namespace r2t6;

namespace {
// Builds bytes from spaced hex text: the spaces are removed before QByteArray::fromHex, so an
// expectation can be written one byte at a time.
QByteArray hex(const char* spaced) { return QByteArray::fromHex(QByteArray(spaced).replace(' ', "")); }

// Copies the first kReplyLength bytes into the fixed array that decodeReply takes. QByteArray::at
// needs each index in range, so both callers check the size first.
std::array<std::uint8_t, kReplyLength> replyBytes(const QByteArray& b) {
    std::array<std::uint8_t, kReplyLength> out{};
    for (int i = 0; i < kReplyLength; ++i) out[i] = std::uint8_t(b.at(i));
    return out;
}
}  // namespace

class TstFrames : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a builder's output with the exact bytes expected. The readable rows show the
    // layout: '<', the seven header characters, ten field characters, the serial as given, then
    // '>'. For example, "<MTCPQLM" + "9000000000" + "12345" + ">" makes the 24-byte status
    // request.
    void sentFrames_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        const QString ns = QStringLiteral("12345");
        QTest::newRow("status request")
            << statusRequest(ns) << hex("3C 4D 54 43 50 51 4C 4D 39 30 30 30 30 30 30 30 30 30 31 32 33 34 35 3E");
        QTest::newRow("relays 1 and 3 on")
            << outputCommand(QStringLiteral("10"), QStringLiteral("0"), {true, false, true, false}, ns)
            << hex("3C 4D 54 43 50 51 4C 4D 30 31 30 31 30 30 31 30 31 30 31 32 33 34 35 3E");
        QTest::newRow("pulse relay 2 code 5")
            << pulseCommand(2, 5, ns) << hex("3C 4D 54 43 50 51 4C 4D 30 31 30 31 31 05 30 31 30 30 31 32 33 34 35 3E");
        // The pulse as the output click builds it, through Valor and Monta_Comando's layout.
        QTest::newRow("pulse through outputCommand")
            << outputCommand(QStringLiteral("11"), QString(QChar(5)), {false, true, false, false}, ns)
            << pulseCommand(2, 5, ns);
        QTest::newRow("all off") << outputCommand(QStringLiteral("10"), QStringLiteral("0"), {}, ns)
                                 << QByteArray("<MTCPQLM010100000012345>");
        QTest::newRow("all on") << outputCommand(QStringLiteral("10"), QStringLiteral("0"), {true, true, true, true},
                                                 ns)
                                << QByteArray("<MTCPQLM010100111112345>");
        // The explicit length 24 is needed because the code byte is zero. Without it, QByteArray
        // would stop at the NUL and the expectation would shrink to the 13 bytes before it.
        QTest::newRow("pulse code 0") << pulseCommand(4, 0, ns)
                                      << QByteArray(
                                             "<MTCPQLM01011\0"
                                             "000112345>",
                                             24);
        // Code 50 is the byte for the character '2', so this row can be plain text. The one-hot
        // mask "1000" for relay 1 follows it.
        QTest::newRow("pulse code 50 relay 1") << pulseCommand(1, 50, ns) << QByteArray("<MTCPQLM010112100012345>");
        // The code byte may equal ">" without ending anything early.
        QTest::newRow("pulse code 62") << pulseCommand(3, 0x3E, ns) << QByteArray("<MTCPQLM01011>001012345>");
        // No padding is added: a four-character serial gives a 23-byte frame, one byte shorter
        // than with five characters.
        QTest::newRow("4-char serial") << statusRequest(QStringLiteral("1234"))
                                       << QByteArray("<MTCPQLM90000000001234>");
        // The string is split after \x01 because a hex escape takes every hex digit that follows
        // it. "\x011000" would be read as one out-of-range escape, not a 0x01 byte followed by
        // "1000".
        QTest::newRow("6-char serial pulse") << pulseCommand(1, 1, QStringLiteral("123456"))
                                             << QByteArray(
                                                    "<MTCPQLM01011\x01"
                                                    "1000123456>");
        // The non-ASCII character goes out as '?', so each character of the serial still takes one
        // byte.
        QTest::newRow("non-ASCII serial")
            << statusRequest(QStringLiteral("12ç45")) << QByteArray("<MTCPQLM900000000012?45>");
    }
    // Comparing hex dumps makes a failure show every byte readably, including NUL and control
    // bytes.
    void sentFrames() {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    }

    // All three builders share one size rule: 19 fixed bytes plus one per serial character. An
    // empty serial therefore gives 19.
    void frameLengthFollowsSerial_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("length");
        QTest::newRow("5") << QStringLiteral("12345") << 24;
        QTest::newRow("4") << QStringLiteral("1234") << 23;
        QTest::newRow("6") << QStringLiteral("123456") << 25;
        QTest::newRow("empty") << QString() << 19;
    }
    void frameLengthFollowsSerial() {
        QFETCH(QString, serial);
        QFETCH(int, length);
        QCOMPARE(statusRequest(serial).size(), length);
        QCOMPARE(outputCommand(QStringLiteral("10"), QStringLiteral("0"), {}, serial).size(), length);
        QCOMPARE(pulseCommand(1, 0, serial).size(), length);
        QVERIFY(statusRequest(serial).endsWith(toWire(serial) + '>'));
    }

    // The rows fit code = tenths × 5 / 4, truncated toward zero. For example, 30 gives 37.5, which
    // becomes 37, and 10 gives 12. Results past the int range stay at INT_MAX or INT_MIN.
    void durationCodes_data() {
        QTest::addColumn<int>("tenths");
        QTest::addColumn<int>("code");
        const int table[][2] = {{0, 0},   {1, 1},   {2, 2},   {3, 3},   {4, 5},  {5, 6},
                                {10, 12}, {20, 25}, {30, 37}, {40, 50}, {41, 51}};
        for (const auto& [t, c] : table) QTest::addRow("%d tenths", t) << t << c;
        // Far outside the editor's range the code stays on the same side of the range
        // instead of wrapping around into a sendable one.
        const int absurd[][2] = {{INT_MAX, INT_MAX},      {INT_MIN, INT_MIN},        {858993459, 1073741823},
                                 {858993460, 1073741825}, {-858993459, -1073741823}, {-1, -1}};
        for (const auto& [t, c] : absurd) QTest::addRow("%d tenths", t) << t << c;
    }
    void durationCodes() {
        QFETCH(int, tenths);
        QFETCH(int, code);
        QCOMPARE(durationCode(tenths), code);
    }

    // Relay n sets character n of a four-character mask, and all the others stay '0'.
    void oneHot_data() {
        QTest::addColumn<int>("relay");
        QTest::addColumn<QString>("mask");
        QTest::newRow("1") << 1 << QStringLiteral("1000");
        QTest::newRow("2") << 2 << QStringLiteral("0100");
        QTest::newRow("3") << 3 << QStringLiteral("0010");
        QTest::newRow("4") << 4 << QStringLiteral("0001");
    }
    void oneHot() {
        QFETCH(int, relay);
        QFETCH(QString, mask);
        QCOMPARE(oneHotMask(relay), mask);
    }

    // Rows are kReplyLength bytes long. Inputs come from the low four bits of byte 12 and relays
    // from byte 14, with bit 0 as number 1. Bytes 15 to 19 form the serial. For example, '5' is
    // 0x35, whose low nibble 0101 gives inputs "1010".
    void decode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("inputs");  // "1" = active, inputs 1..4
        QTest::addColumn<QString>("relays");
        QTest::newRow("printable bits") << QByteArray("<MTCPQLM900050112345>") << QStringLiteral("12345")
                                        << QStringLiteral("1010") << QStringLiteral("1000");
        // 0xF0 and 0xFA keep only their low nibbles, 0000 and 1010, so the relays read "0101". The
        // split keeps \xFA from absorbing "ABCDE", which are all hex digits.
        QTest::newRow("high bits ignored")
            << QByteArray(
                   "<xxxxxxxxxxx\xF0x\xFA"
                   "ABCDE>")
            << QStringLiteral("ABCDE") << QStringLiteral("0000") << QStringLiteral("0101");
        // Byte 20 is 'X' rather than '>', and the row still decodes, so the closing byte is not
        // checked.
        QTest::newRow("all set, byte 20 not >")
            << QByteArray(
                   "<MTCPQLM9000\x0F"
                   "0\x0F"
                   "99999X")
            << QStringLiteral("99999") << QStringLiteral("1111") << QStringLiteral("1111");
        QTest::newRow("serial bytes as Latin-1")
            << QByteArray(
                   "<MTCPQLM9000000\xE7"
                   "1234>")
            << QStringLiteral("ç1234") << QStringLiteral("0000") << QStringLiteral("0000");
    }
    void decode() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, serial);
        QFETCH(QString, inputs);
        QFETCH(QString, relays);
        // Guards replyBytes, which reads exactly kReplyLength bytes.
        QCOMPARE(bytes.size(), kReplyLength);
        const StatusReply r = decodeReply(replyBytes(bytes));
        QCOMPARE(r.serial, serial);
        for (int n = 0; n < 4; ++n) {
            QCOMPARE(r.input[n], inputs[n] == QLatin1Char('1'));
            QCOMPARE(r.relay[n], relays[n] == QLatin1Char('1'));
        }
    }

    // What the simulator sends must read back as what it meant.
    void encodedReplyRoundTrips() {
        // All 16 input patterns are tried. The relays get the four-bit complement, so each relay
        // bit is checked opposite its input bit.
        for (int bits = 0; bits < 16; ++bits) {
            const QByteArray b = encodeReply(std::uint8_t(bits), std::uint8_t(15 - bits), QStringLiteral("123"));
            QCOMPARE(b.size(), kReplyLength);
            QCOMPARE(b.front(), '<');
            const StatusReply r = decodeReply(replyBytes(b));
            // The three-character serial comes back as "12300": encodeReply fills a short serial
            // with '0' to five bytes. The check after the loop shows a longer serial cut to its
            // first five bytes at offset 15.
            QCOMPARE(r.serial, QStringLiteral("12300"));
            for (int n = 0; n < 4; ++n) {
                QCOMPARE(r.input[n], bool(bits >> n & 1));
                QCOMPARE(r.relay[n], !(bits >> n & 1));
            }
        }
        QCOMPARE(encodeReply(0, 0, QStringLiteral("1234567")).mid(15, 5), QByteArray("12345"));
    }
};

// Runs without an application object; these tests only build and compare byte sequences.
QTEST_APPLESS_MAIN(TstFrames)
#include "tst_frames.moc"
