// The module record's rule on values the editor's fields cannot even hold
// (the provisioning tool and a damaged file can): each check names what is
// wrong, and passes the sound value at each limit.

#include "storage/recordrules.h"

#include <QtTest>
#include <functional>

using namespace r2t6;

namespace {
using Check = std::function<QString(const QString&)>;

// Every bad port row below expects this exact text, because fields() compares the check's whole
// result with the refusal column.
const QString kPortMsg = QStringLiteral("A porta deve ser um número de 1 a 65535.");
const QString kSerialMsg = QStringLiteral("O número de série (ID) deve conter 5 dígitos");
// This is the tail of the refusal. The access-password rows put "A senha de acesso " in front of
// it to build the full text they expect.
const QString kBadChars =
    QStringLiteral("contém caracteres inválidos (quebra de linha, controle ou texto que não é UTF-8).");
}  // namespace

class TestRecordRules : public QObject {
    Q_OBJECT
private slots:
    // For each field, the value at its limit passes and the value one past it fails with the
    // field's own message.
    void fields_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal");  // empty: accepted; else the whole text, or its end after "…"

        // The name becomes the QTest row tag. The field string picks the check that fields()
        // calls.
        const auto row = [](const char* name, const char* field, const QString& value, const QString& refusal) {
            QTest::newRow(name) << QString::fromLatin1(field) << value << refusal;
        };
        // An empty string means acceptance, so an accepted value must return an empty message.
        const QString ok;
        row("local at 17", "local", QString(17, QLatin1Char('x')), ok);
        row("local accented", "local", QStringLiteral("Sala de máquinas"), ok);
        // Only the exact lowercase word is reserved. The same letters in capitals pass.
        row("local in capitals of the word", "local", QStringLiteral("ZERAR"), ok);
        row("local the word", "local", QStringLiteral("zerar"),
            QStringLiteral("O nome \"zerar\" é reservado. Escolha outro nome para o local."));
        row("local empty", "local", QString(), QStringLiteral("Preencha o local."));
        row("local 18", "local", QString(18, QLatin1Char('x')),
            QStringLiteral("O local deve ter no máximo 17 caracteres."));
        // A huge value gets the same length message as one just past the limit.
        row("local 100 KB", "local", QString(100 * 1024, QLatin1Char('x')),
            QStringLiteral("O local deve ter no máximo 17 caracteres."));
        // The editor's fields store what a paste put in them, as older files hold it.
        row("local with a line end", "local", QStringLiteral("Sala\nB"), ok);
        // The surrogate pair makes seven UTF-16 units in all, well within 17, and a pair is not
        // refused as bad characters.
        row("local with a pair", "local", QString::fromUtf8("Sala \xF0\x9F\x94\xA5"), ok);

        row("host at 32", "host", QString(32, QLatin1Char('h')), ok);
        row("host empty", "host", QString(), QStringLiteral("Preencha o endereço (IP ou domínio)."));
        row("host 33", "host", QString(33, QLatin1Char('h')),
            QStringLiteral("O endereço (IP ou domínio) deve ter no máximo 32 caracteres."));

        row("port 1", "port", QStringLiteral("1"), ok);
        row("port 65535", "port", QStringLiteral("65535"), ok);
        // Leading zeros pass up to six characters. "0005000" has seven and is refused below.
        row("port with zeros to 6", "port", QStringLiteral("005000"), ok);
        // Signs, spaces, overflow past 64 bits and full-width digits are all refused with the one
        // port message.
        for (const char* bad : {"0", "-1", "70000", "65536", "abc", "", " 5000", "+5000", "5000 ", "0005000",
                                "99999999999999999999", "５０００"})
            row(qPrintable(QStringLiteral("port \"%1\"").arg(QString::fromUtf8(bad))), "port", QString::fromUtf8(bad),
                kPortMsg);

        // Five zeros pass. The rule is about five ASCII digits, not about the number's value.
        row("serial 00000", "serial", QStringLiteral("00000"), ok);
        // Full-width digits and accented letters are refused even with five characters, as are
        // four or six digits.
        for (const char* bad : {"ab;cd", "ééééé", "1234", "123456", "", "1234 ", "１２３４５"})
            row(qPrintable(QStringLiteral("serial \"%1\"").arg(QString::fromUtf8(bad))), "serial",
                QString::fromUtf8(bad), kSerialMsg);

        // The connection password may be empty, unlike the access password below.
        row("connection password empty", "connect", QString(), ok);
        row("connection password at 8", "connect", QStringLiteral("12345678"), ok);
        row("connection password 9", "connect", QStringLiteral("123456789"),
            QStringLiteral("A senha de conexão deve ter no máximo 8 caracteres."));

        // This value is 12 characters, with each accented letter counting as one, so it sits
        // exactly at the limit.
        row("access password at 12", "access", QStringLiteral("senha-ção-12"), ok);
        row("access password 13", "access", QStringLiteral("1234567890123"),
            QStringLiteral("A senha de acesso deve ter no máximo 12 caracteres."));
        row("access password empty", "access", QString(), QStringLiteral("Preencha a senha de acesso."));
        row("access password with a line end", "access", QStringLiteral("1234\n"),
            QStringLiteral("A senha de acesso ") + kBadChars);
        row("access password with a tab", "access", QStringLiteral("12\t34"),
            QStringLiteral("A senha de acesso ") + kBadChars);
        row("access password with a C1 control", "access", QStringLiteral("12\u008534"),
            QStringLiteral("A senha de acesso ") + kBadChars);
        // The invalid bytes cannot pass through conversion unchanged, and the rule refuses what
        // the conversion leaves.
        row("access password from bytes not UTF-8", "access", QString::fromUtf8("12\xc3\x28"),
            QStringLiteral("A senha de acesso ") + kBadChars);
        // A low surrogate with no high one before it is refused, while a whole pair is accepted.
        row("access password with a lone surrogate", "access", QString(QChar(0xDC00)),
            QStringLiteral("A senha de acesso ") + kBadChars);
        row("access password with a pair", "access", QString::fromUtf8("ab\xF0\x9F\x94\xA5"), ok);
    }
    void fields() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        const QHash<QString, Check> checks{{QStringLiteral("local"), checkLocal},
                                           {QStringLiteral("host"), checkHost},
                                           {QStringLiteral("port"), checkPort},
                                           {QStringLiteral("serial"), checkSerial},
                                           {QStringLiteral("connect"), checkConnectPassword},
                                           {QStringLiteral("access"), checkAccessPassword}};
        // Each row's field must be a key of this table. An unknown name would yield an empty
        // std::function, and calling it throws.
        QCOMPARE(checks.value(field)(value), refusal);
    }

    // Positions run from 1 to 15. portInRange takes a long long, so 4294967297 (2^32 + 1) stays
    // out of range instead of wrapping to 1.
    void positionsAndPortNumbers() {
        for (int p = 1; p <= 15; ++p) QVERIFY2(checkPosition(p).isEmpty(), qPrintable(QString::number(p)));
        for (int p : {0, -1, 16, 40})
            QCOMPARE(checkPosition(p), QStringLiteral("A posição deve ser um número de 1 a 15."));
        for (long long port : {1LL, 5000LL, 65535LL}) QVERIFY(portInRange(port));
        for (long long port : {0LL, -1LL, 65536LL, 70000LL, 4294967297LL}) QVERIFY(!portInRange(port));
    }
};

// The checks need no GUI, so a console application is enough.
QTEST_GUILESS_MAIN(TestRecordRules)
#include "tst_recordrules.moc"
