// Hostile operator input: pastes far longer than any field, full of SQL,
// quotes, control characters (NUL included) and non-Latin text, into every
// field of the configuration tab; and such names travelling on to the control
// panel, the event records and the report. Stored and read back verbatim
// within the field's limit, refused where the field is checked, never executed.

#include "link/linkharness.h"
#include "support/operatortexts.h"

#include "config/configtab.h"
#include "config/ioeditor.h"
#include "config/locationeditor.h"
#include "core/dispatch.h"
#include "panel/reportwindow.h"
#include "storage/table.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>

using namespace r2t6;
using namespace r2t6::test;

namespace {

const QString kInserted = QStringLiteral(
    "Cadastro inserido com sucesso!\r\rClique no campo abaixo para configurar as Entradas e Saídas. \r"
    "Para salvar cada parâmetro clique em \"GRAVAR VALOR\". ");

QString repeated(const QString& unit, int length) {
    QString s;
    while (s.size() < length) s += unit;
    return s.left(length);
}

// Module records as the storage layer reads them (NUL and all), in table order.
QList<QMap<QString, QString>> storedRecords(const DataFolder& folder, const QStringList& columns) {
    Database db(folder.db());
    Table t(db, kValoresTable);
    t.open();
    QList<QMap<QString, QString>> out;
    for (t.first(); !t.eof(); t.next()) {
        QMap<QString, QString> row;
        for (const QString& c : columns) row[c] = t.asText(c);
        out << row;
    }
    return out;
}

const QStringList kColumns = {
    col::Local,         col::Posicao_tela,      col::Ip, col::Porta, col::Ns, col::Senha_conecta,
    col::outputName(1), col::outputPulseTime(1)};

}  // namespace

class TestHostileInput : public QObject {
    Q_OBJECT
private slots:
    void longPastes_data();
    void longPastes();
    void hostileNamesTravelVerbatim();
};

void TestHostileInput::longPastes_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("paste");
    const QList<std::pair<const char*, QString>> pastes = {
        {"sql", repeated(QStringLiteral("'); DROP TABLE BD_Eventos; --\" OR 1=1 "), 100000)},
        {"controle", repeated(QStringLiteral("a\r\n\t\x1b[2J\x7f") + QChar(0) + QChar(0x01), 50000)},
        {"nao-latino", repeated(QStringLiteral("東京Жук😀ش"), 60000)},
        {"algarismos", repeated(QStringLiteral("9"), 70000)},
    };
    for (const char* field : {"EditLocal", "Edit2", "Edit6", "Edit3", "EditSenhaConecta", "Edit4", "Edit5"})
        for (const auto& [name, paste] : pastes)
            QTest::addRow("%s/%s", field, name) << QString::fromLatin1(field) << paste;
}

void TestHostileInput::longPastes() {
    QFETCH(QString, field);
    QFETCH(QString, paste);
    DataFolder folder;
    folder.addModule(moduleAt(2, 5000, QStringLiteral("Outro")));
    MessageRecorder boxes;
    ScopedMessageSink sink(&boxes);
    TQLM_Mobile w(folder.path(), std::make_unique<ToneCounter>());
    w.FormShow();
    ConfigTab& c = w.configTab();
    const QList<QVariantMap> eventsBefore = folder.rows(kEventosTable);
    const auto recordsBefore = storedRecords(folder, kColumns);

    auto* edit = c.findChild<QLineEdit*>(field);
    QVERIFY(edit);
    // A paste is what the field keeps of it.
    const QString kept = paste.left(edit->maxLength());

    c.locations().ImgNovoClick();
    c.locations().EditLocal->setText(QStringLiteral("Casa"));
    c.locations().ComboBoxPosicao->setCurrentIndex(1);
    c.locations().Edit2->setText(QStringLiteral("10.0.0.1"));
    c.locations().Edit6->setText(QStringLiteral("5000"));
    c.locations().Edit3->setText(QStringLiteral("12345"));
    const bool recordField = field != QLatin1String("Edit4") && field != QLatin1String("Edit5");
    if (recordField) {
        edit->setText(paste);
        QCOMPARE(edit->text(), kept);
    }
    guarded([&] { c.locations().ButtonConfirmaClick(); });

    const bool checkedField = field == QLatin1String("Edit6") || field == QLatin1String("Edit3");
    const bool validNumber = field == QLatin1String("Edit6") ? kept.toInt() >= 1 && kept.toInt() <= 65535
                                                             : kept.size() == 5 && kept == QStringLiteral("99999");
    auto records = storedRecords(folder, kColumns);
    if (checkedField && !validNumber) {
        // Refused with its box; nothing stored.
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(boxes.entries[0].kind == MessageKind::Information);
        QCOMPARE(records, recordsBefore);
    } else {
        QCOMPARE(boxes.texts(), QStringList{kInserted});
        QCOMPARE(records.size(), recordsBefore.size() + 1);
        QCOMPARE(records.mid(0, recordsBefore.size()), recordsBefore);
        const QMap<QString, QString> row = records.last();
        const QString column = field == QLatin1String("EditLocal")          ? col::Local
                               : field == QLatin1String("Edit2")            ? col::Ip
                               : field == QLatin1String("Edit6")            ? col::Porta
                               : field == QLatin1String("Edit3")            ? col::Ns
                               : field == QLatin1String("EditSenhaConecta") ? col::Senha_conecta
                                                                            : QString();
        if (!column.isEmpty()) QCOMPARE(row.value(column), kept);
    }

    if (!recordField && boxes.texts() == QStringList{kInserted}) {
        // The output's name or time: pasted into the item editor of the new record.
        boxes.clear();
        c.io().ComboBox1Enter();
        c.io().ComboBox1->setCurrentIndex(5);  // SAÍDA 1
        edit->setText(paste);
        QCOMPARE(edit->text(), kept);
        guarded([&] { c.io().ImgGravaClick(); });
        records = storedRecords(folder, kColumns);
        if (field == QLatin1String("Edit4")) {
            QVERIFY(boxes.texts().isEmpty());
            QCOMPARE(records.last().value(col::outputName(1)), QLocale::system().toUpper(kept));
        } else {
            QCOMPARE(boxes.texts(), QStringList{test::texto::kTime});
            QCOMPARE(records.last().value(col::outputPulseTime(1)), QStringLiteral("1"));
        }
    }
    // Never executed: the other tables and records are as they were.
    for (const auto& e : boxes.entries) QVERIFY2(e.kind != MessageKind::Error, qPrintable(e.text));
    QCOMPARE(folder.rows(kEventosTable), eventsBefore);
    QCOMPARE(records.first(), recordsBefore.first());
}

void TestHostileInput::hostileNamesTravelVerbatim() {
    // Names as long as the fields allow, with quotes, SQL, a carriage return
    // and non-Latin letters: shown, recorded and reported exactly as typed.
    Simulator sim({QStringLiteral("0")});
    QVERIFY(sim.command(QStringLiteral("inputs 0 1000")));
    test::ModuleRecord m = moduleAt(3, sim.port(0), QStringLiteral("x'); DROP\r東京\"--"));
    m.en[0] = QStringLiteral("'; DELETE FROM");
    m.btn[0] = QStringLiteral("Жук\" OR 1=1");
    Rig rig({m});
    const auto recordsBefore = storedRecords(rig.folder, kColumns);

    QCOMPARE(rig.panel().connectionText(3), m.local + QStringLiteral("\rDesconectado"));
    QCOMPARE(rig.panel().text(3, Cell::Input, 1), m.en[0]);
    QCOMPARE(rig.panel().text(3, Cell::Output, 1), m.btn[0]);
    rig.connectQuiet(3);
    rig.tick(3);
    QCOMPARE(rig.cell(3), m.local + QStringLiteral("\rConectado"));
    QCOMPARE(rig.descriptions(tipoConexao()), QStringList{QStringLiteral("Conectado a ") + m.local});
    QCOMPARE(rig.descriptions(QStringLiteral("Entrada")).value(0), m.local + QStringLiteral(": E1-ON"));
    // The report grid shows the record as stored.
    const int row = rig.st().Num_evento - 1;
    QCOMPARE(rig.w->reportWindow().StringGrid1->text(row, 2), m.local + QStringLiteral(": E4-OFF"));
    QCOMPARE(storedRecords(rig.folder, kColumns), recordsBefore);
    QVERIFY(rig.messages.entries.empty());
}

QTEST_MAIN(TestHostileInput)
#include "tst_hostileinput.moc"
