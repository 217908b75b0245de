// The shell scripts read and change the database with sqlite3, where a
// misspelt table or column shows only when that script runs. Every name their
// SQL uses must be one the provisioning creates.

#include "support/testsupport.h"

#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace r2t6;

namespace {

// What SQL itself brings: keywords, functions, the row id.
const QSet<QString> kSqlWords = {
    QStringLiteral("select"),       QStringLiteral("from"),      QStringLiteral("where"),
    QStringLiteral("and"),          QStringLiteral("or"),        QStringLiteral("not"),
    QStringLiteral("in"),           QStringLiteral("like"),      QStringLiteral("order"),
    QStringLiteral("by"),           QStringLiteral("desc"),      QStringLiteral("asc"),
    QStringLiteral("limit"),        QStringLiteral("update"),    QStringLiteral("set"),
    QStringLiteral("insert"),       QStringLiteral("into"),      QStringLiteral("values"),
    QStringLiteral("delete"),       QStringLiteral("with"),      QStringLiteral("recursive"),
    QStringLiteral("as"),           QStringLiteral("union"),     QStringLiteral("all"),
    QStringLiteral("is"),           QStringLiteral("null"),      QStringLiteral("count"),
    QStringLiteral("min"),          QStringLiteral("max"),       QStringLiteral("sum"),
    QStringLiteral("group_concat"), QStringLiteral("rowid"),     QStringLiteral("distinct"),
    QStringLiteral("group"),        QStringLiteral("having"),    QStringLiteral("begin"),
    QStringLiteral("commit"),       QStringLiteral("pragma"),    QStringLiteral("integrity_check"),
    QStringLiteral("between"),      QStringLiteral("case"),      QStringLiteral("when"),
    QStringLiteral("then"),         QStringLiteral("else"),      QStringLiteral("end"),
    QStringLiteral("length"),       QStringLiteral("substr"),    QStringLiteral("coalesce"),
    QStringLiteral("cast"),         QStringLiteral("integer"),   QStringLiteral("text"),
    QStringLiteral("exists"),       QStringLiteral("immediate"),
};

// The tables and columns of a database made as the provisioning tool makes it.
QSet<QString> schemaNames() {
    // Each call builds a fresh data folder and opens its database read-only; the set mixes table
    // and column names, because the scripts' SQL is checked word by word without telling the two
    // apart.
    test::DataFolder folder;
    QSet<QString> names;
    sqlite3* db = nullptr;
    sqlite3_open_v2(folder.db().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* tables = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table'", -1, &tables, nullptr);
    QStringList tableNames;
    while (sqlite3_step(tables) == SQLITE_ROW)
        tableNames << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(tables, 0)));
    sqlite3_finalize(tables);
    // All table names are gathered and their statement finalized before any column query runs.
    for (const QString& table : tableNames) {
        names << table;
        sqlite3_stmt* cols = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?)", -1, &cols, nullptr);
        const QByteArray t = table.toUtf8();
        sqlite3_bind_text(cols, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(cols) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(cols, 0)));
        sqlite3_finalize(cols);
    }
    sqlite3_close(db);
    return names;
}

// The SQL texts of a script: each quoted string that holds a statement, from
// its quote to the same quote closing it, across lines.
QStringList sqlTexts(const QString& script) {
    // Only upper-case keywords start a statement, and WHERE, FROM and the like never do, so one
    // match per text is enough to find it.
    static const QRegularExpression statement(QStringLiteral("\\b(SELECT|UPDATE|INSERT INTO|DELETE FROM|WITH)\\b"));
    QStringList out;
    qsizetype from = 0;
    for (auto it = statement.globalMatch(script); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A keyword inside a text already taken, such as the second SELECT of WITH ... UNION ALL
        // SELECT, is skipped, so each text is returned once.
        if (m.capturedStart() < from) continue;  // inside the last text taken
        const qsizetype lineStart = script.lastIndexOf(QLatin1Char('\n'), m.capturedStart()) + 1;
        // The opening quote is looked for backwards on the keyword's own line only; the text
        // itself may run onto later lines.
        qsizetype open = m.capturedStart() - 1;
        while (open >= lineStart && script[open] != u'"' && script[open] != u'\'') --open;
        // For "# SELECT the Right thing FROM there" no quote stands before SELECT on its line, so
        // the comment line yields nothing.
        if (open < lineStart) continue;  // not in a quoted string: prose
        // The closing quote is the first of the same kind after the keyword: in q "SELECT ...
        // WHERE Ns = '$1'" the single quotes do not end the text, and in the two-line
        // DELETE/UPDATE case the close is the last double quote, so UPDATE falls inside and is
        // skipped by the check above.
        const qsizetype close = script.indexOf(script[open], m.capturedStart());
        if (close < 0) continue;
        out << script.mid(open + 1, close - open - 1);
        from = close + 1;
    }
    return out;
}

// The names one SQL text uses that are neither SQL's own, nor its own
// common-table names, nor in `schema`.
QStringList unknownNames(QString sql, const QSet<QString>& schema) {
    static const QRegularExpression literal(QStringLiteral("'[^']*'"));
    static const QRegularExpression shellWord(QStringLiteral("\\$(\\{[^}]*\\}|\\w+)"));
    static const QRegularExpression local(
        QStringLiteral("\\bWITH\\s+(?:RECURSIVE\\s+)?(\\w+)\\s*\\(([^)]*)\\)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression word(QStringLiteral("\\b[^\\W\\d]\\w*\\b"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    // Literals go first, so values such as 'Sala', and '$1' whole, are not read as names; then
    // shell expansions like $db or ${x} are dropped.
    sql.remove(literal).remove(shellWord);
    QSet<QString> own;
    // For "WITH RECURSIVE n(i) AS (...)" this adds n and i; only the name right after WITH, with
    // its parenthesized columns, is taken.
    for (auto it = local.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        own << m.captured(1);
        for (const QString& c : m.captured(2).split(QLatin1Char(','))) own << c.trimmed();
    }
    QStringList unknown;
    // A word starts with a letter or underscore, never a digit, so 0 and 5 are not names, and with
    // Unicode properties Descrição is one word.
    for (auto it = word.globalMatch(sql); it.hasNext();) {
        const QString w = it.next().captured();
        // SQL words match in any case, but schema and common-table names must match exactly; each
        // unknown name is listed once per text, in the order first seen.
        if (!kSqlWords.contains(w.toLower()) && !own.contains(w) && !schema.contains(w) && !unknown.contains(w))
            unknown << w;
    }
    return unknown;
}

}  // namespace

class TestScriptSql : public QObject {
    Q_OBJECT

private slots:
    // The reader itself: it must see a wrong name where the scripts put their SQL.
    void readsTheNamesAScriptUses_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("unknown");
        QTest::newRow("right names") << QStringLiteral(
                                            "q \"SELECT Local, Posicao_tela FROM Bd_Valores WHERE Ns = '$1'\"")
                                     << QStringList{};
        QTest::newRow("misspelt column") << QStringLiteral("q \"SELECT Posicao_tel FROM Bd_Valores\"")
                                         << QStringList{QStringLiteral("Posicao_tel")};
        QTest::newRow("misspelt table, single quotes")
            << QStringLiteral("x=$(q 'SELECT count(*) FROM Bd_Valor')") << QStringList{QStringLiteral("Bd_Valor")};
        // The schema's column is Descrição, so the unaccented spelling must be reported.
        QTest::newRow("accented column across lines")
            << QStringLiteral("sqlite3 \"$db\" \"DELETE FROM BD_Eventos;\n  UPDATE BD_Eventos SET Descricao = 1;\"")
            << QStringList{QStringLiteral("Descricao")};
        QTest::newRow("common table")
            << QStringLiteral(
                   "q \"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 5) SELECT i FROM n\"")
            << QStringList{};
        QTest::newRow("prose is not SQL")
            << QStringLiteral("# SELECT the Right thing FROM there\necho done") << QStringList{};
    }
    // The same two functions and schema the real check uses are run on each snippet, and the
    // unknown names of all its texts are compared in order.
    void readsTheNamesAScriptUses() {
        QFETCH(QString, script);
        QFETCH(QStringList, unknown);
        const QSet<QString> schema = schemaNames();
        QStringList found;
        for (const QString& sql : sqlTexts(script)) found << unknownNames(sql, schema);
        QCOMPARE(found, unknown);
    }

    void scriptsUseOnlyTheSchemasNames() {
        const QSet<QString> schema = schemaNames();
        // The accented column must be in the set, showing that UTF-8 names come through the schema
        // read intact.
        QVERIFY(schema.contains(QStringLiteral("Descrição")));
        const QDir dir(QStringLiteral(R2T6_SCRIPTS_DIR));
        const QStringList scripts = dir.entryList({QStringLiteral("*.sh")}, QDir::Files);
        // An empty list fails, so a wrong scripts folder cannot pass with nothing checked.
        QVERIFY(!scripts.isEmpty());
        QStringList wrong;
        for (const QString& name : scripts) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Unknown names are gathered across every script and reported together as "script:
            // name" lines instead of stopping at the first.
            for (const QString& sql : sqlTexts(QString::fromUtf8(f.readAll())))
                for (const QString& w : unknownNames(sql, schema)) wrong << name + QStringLiteral(": ") + w;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }
};

QTEST_MAIN(TestScriptSql)
#include "tst_scriptsql.moc"
