#include "storage/recordrules.h"

#include "core/state.h"

namespace r2t6 {

namespace {

bool allDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// A line end, a tab or another control character cannot be typed into the
// access password's field, and U+FFFD or a lone surrogate is what is left of
// bytes that were not text.
bool hasBadCharacter(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter) return true;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate()) return true;
    }
    return false;
}

// Refusals shared by the text fields. A field is named as a subject (`what`,
// "O local") and as an object (`fill`, "o local"). The record's fields keep
// whatever a paste put in them, as stored files may hold it already; only
// `typedOnly` refuses what no key types.
QString checkText(const QString& text, const QString& what, const QString& fill, int maxLength, bool mayBeEmpty,
                  bool typedOnly = false) {
    if (text.isEmpty() && !mayBeEmpty) return QStringLiteral("Preencha %1.").arg(fill);
    if (text.size() > maxLength) return QStringLiteral("%1 deve ter no máximo %2 caracteres.").arg(what).arg(maxLength);
    if (typedOnly && hasBadCharacter(text))
        return QStringLiteral("%1 contém caracteres inválidos (quebra de linha, controle ou texto que não é UTF-8).")
            .arg(what);
    return {};
}

}  // namespace

QString checkLocal(const QString& local) {
    // A record so named would look like the clearing command once loaded again.
    if (local == kReservedLocalName)
        return QStringLiteral("O nome \"zerar\" é reservado. Escolha outro nome para o local.");
    return checkText(local, QStringLiteral("O local"), QStringLiteral("o local"), kLocalMaxLength, false);
}

QString checkPosition(int position) {
    if (position < 1 || position > kPositions)
        return QStringLiteral("A posição deve ser um número de 1 a %1.").arg(kPositions);
    return {};
}

QString checkHost(const QString& host) {
    return checkText(host, QStringLiteral("O endereço (IP ou domínio)"), QStringLiteral("o endereço (IP ou domínio)"),
                     kHostMaxLength, false);
}

bool portInRange(long long port) { return port >= kMinPort && port <= kMaxPort; }

QString checkPort(const QString& port) {
    // The link reads the port as a number; anything else could never connect.
    if (port.size() > kPortMaxLength || !allDigits(port) || !portInRange(port.toInt()))
        return QStringLiteral("A porta deve ser um número de 1 a 65535.");
    return {};
}

QString checkSerial(const QString& serial) {
    if (serial.size() != kSerialLength || !allDigits(serial))
        return QStringLiteral("O número de série (ID) deve conter 5 dígitos");
    return {};
}

QString checkConnectPassword(const QString& password) {
    return checkText(password, QStringLiteral("A senha de conexão"), QStringLiteral("a senha de conexão"),
                     kConnectPasswordMaxLength, true);
}

QString checkAccessPassword(const QString& password) {
    // Longer than its dialog's field, or with a character no key types, it locks the operator out.
    return checkText(password, QStringLiteral("A senha de acesso"), QStringLiteral("a senha de acesso"),
                     kAccessPasswordMaxLength, false, true);
}

}  // namespace r2t6
