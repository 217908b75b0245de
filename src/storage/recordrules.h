#pragma once
// What a module record and the access password may hold: the one rule that
// the location editor, the provisioning tool and the readers of a stored
// record apply. Each check answers what is wrong, in Portuguese, or an empty
// text when the value is sound. The limits are the editor's field lengths.

#include <QString>

namespace r2t6 {

inline constexpr int kLocalMaxLength = 17;
inline constexpr int kHostMaxLength = 32;
inline constexpr int kPortMaxLength = 6;
inline constexpr int kSerialLength = 5;
inline constexpr int kConnectPasswordMaxLength = 8;
inline constexpr int kAccessPasswordMaxLength = 12;
inline constexpr int kMinPort = 1;
inline constexpr int kMaxPort = 65535;

// Typed as a location's name, it arms the editor's clearing command; never stored as one.
inline const QString kReservedLocalName = QStringLiteral("zerar");

// The location's name: 1 to 17 characters, not the reserved word.
QString checkLocal(const QString& local);
// The screen position: 1 to 15.
QString checkPosition(int position);
// The module's address or host name: 1 to 32 characters.
QString checkHost(const QString& host);
// The port as typed: 1 to 6 ASCII digits, 1 to 65535.
QString checkPort(const QString& port);
// A port already read as a number: 1 to 65535.
bool portInRange(long long port);
// The serial: exactly five ASCII digits (it goes into every frame).
QString checkSerial(const QString& serial);
// The connection password: empty (none) or up to 8 characters.
QString checkConnectPassword(const QString& password);
// The access password: 1 to 12 characters a key types (no line end, no other
// control character), as its dialog can take them.
QString checkAccessPassword(const QString& password);

}  // namespace r2t6
