// The event ring in a real database file, shown in a real report window.

#include "eventlog/eventlog.h"
#include "link/linkharness.h"
#include "panel/deletepassworddialog.h"
#include "panel/reportwindow.h"
#include "storage/table.h"
#include "support/operatorinput.h"
#include "support/operatortexts.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace r2t6;

namespace {

// One run of the program as far as the event log goes: the event table on its
// own connection, the report window as the grid, the recorder on top.
struct Run {
    // Members are built in declared order: database, table, state, window over the state, then the
    // log over table, state and window, so every reference the log takes already exists. The
    // password goes into SenhaSoftware, which deletion() checks the typed entry against.
    explicit Run(test::DataFolder& df, const QString& password = QStringLiteral("1234"))
        : db(df.db()), eventos(db, kEventosTable), win(st), log(eventos, st, win) {
        eventos.open();
        st.SenhaSoftware = password;
        win.setEventLog(&log);
        // Fixed date; the time advances one second per call, so a run's first record reads
        // 10:00:01 and its second 10:00:02. Above 99 calls the seconds field grows to three
        // digits.
        log.dateText = [] { return QStringLiteral("02/03/2024"); };
        log.timeText = [this] { return QStringLiteral("10:00:%1").arg(++clock, 2, 10, QLatin1Char('0')); };
    }
    // Start-up as the main window runs it: prepare, fill, restore the number, place.
    void start(int storedNumber = 0) {
        // The stored number is restored only after prepareTable and fillGrid, because
        // startupTrimsTable shows that they leave Num_evento at 0 on an empty table; set earlier,
        // it would be lost there. placeWritePosition then runs with the restored number.
        log.prepareTable();
        log.fillGrid();
        st.Num_evento = storedNumber;
        log.placeWritePosition();
    }
    // Records one connection event for position p from ip; the ring tests use it as the simplest
    // way to write one record.
    void connection(int p, const QString& ip) {
        st.Qual_Local = p;
        st.Qual_IP = ip;
        log.Registrar_LogConexao();
    }
    // Grid text at a cell. While writing, grid rows follow record numbers; right after fillGrid,
    // they follow table order.
    QString cell(int row, int column) const { return win.StringGrid1->text(row, column); }

    Database db;
    Table eventos;
    PainelState st;
    ReportWindow win;
    EventLog log;
    int clock = 0;
};

// Reads the record number and the IP of one table row.
qint64 indice(const QVariantMap& row) { return row.value(col::Indice).toLongLong(); }
QString ip(const QVariantMap& row) { return row.value(col::Ip_causador).toString(); }
}  // namespace

// Slots that touch the file build their own DataFolder, so no slot sees another's records.
class TstEventLog : public QObject {
    Q_OBJECT
private slots:
    void ringWalkFromEmptyTable();
    void restartContinuesAtStoredNumber_data();
    void restartContinuesAtStoredNumber();
    void startupTrimsTable_data();
    void startupTrimsTable();
    void columnsOfEachKind_data();
    void columnsOfEachKind();
    void inputMemoryPerPosition();
    void oneWriteShowsItsNewestRecord_data();
    void oneWriteShowsItsNewestRecord();
    void refusedRecordsWaitInOrder();
    void deletion_data();
    void deletion();
    void deletionThenNextEvent();
    void refusedDeletionKeepsWaiting();
    void comingToFrontSelectsLatest_data();
    void comingToFrontSelectsLatest();
    void timeFormatWithoutZone_data();
    void timeFormatWithoutZone();
    void regionalTextsFollowTheClock_data();
    void regionalTextsFollowTheClock();
    void foreignRingShowsStoredRow_data();
    void foreignRingShowsStoredRow();
    void operatorReportWindow_data();
    void operatorReportWindow();
};

void TstEventLog::ringWalkFromEmptyTable() {
    test::DataFolder df;
    Run run(df);
    run.start(0);
    // Starting on an empty table leaves one record numbered 1, which fillGrid shows in grid row 0.
    QCOMPARE(df.rowCount(kEventosTable), 1);
    QCOMPARE(indice(df.rows(kEventosTable)[0]), 1);
    QCOMPARE(run.cell(0, 0), QStringLiteral("1"));
    QCOMPARE(run.win.windowTitle(), QStringLiteral("Relatorio de Eventos"));

    // Events 0..199 become records 1..200.
    for (int e = 0; e < 200; ++e) run.connection(1, QStringLiteral("ip%1").arg(e));
    QList<QVariantMap> rows = df.rows(kEventosTable);
    QCOMPARE(rows.size(), 201);
    QCOMPARE(indice(rows[0]), 1);
    // Table row r holds event r-1, while the grid puts event e in row e. Event 199 is in table row
    // 200 but in grid row 199.
    for (int r = 1; r <= 200; ++r) {
        QCOMPARE(indice(rows[r]), r - 1);
        QCOMPARE(ip(rows[r]), QStringLiteral("ip%1").arg(r - 1));
    }
    // The selection trails the number by one: Num_evento 200 selects row 199.
    QCOMPARE(run.st.Num_evento, 200);
    QCOMPARE(run.win.selectedRow(), 199);
    QCOMPARE(run.cell(199, 5), QStringLiteral("ip199"));

    // Event 200 finds the table full: it overwrites the last record, then the numbering wraps.
    run.connection(1, QStringLiteral("ip200"));
    rows = df.rows(kEventosTable);
    QCOMPARE(rows.size(), 201);
    QCOMPARE(indice(rows[200]), 200);
    QCOMPARE(ip(rows[200]), QStringLiteral("ip200"));
    // After the wrap, the first record reads number 0 and Num_evento is 0. The selection, one less
    // than the number, is then -1, even though record 200 is shown in grid row 200.
    QCOMPARE(indice(rows[0]), 0);
    QCOMPARE(run.st.Num_evento, 0);
    QCOMPARE(run.win.selectedRow(), -1);
    QCOMPARE(run.cell(200, 0), QStringLiteral("200"));
    // The caption ends with the number of the newest record.
    QCOMPARE(run.win.windowTitle(), test::texto::kCaption + QStringLiteral("200"));

    // From here on the oldest records are overwritten in table order.
    for (int e = 0; e < 3; ++e) {
        // Event e overwrites table row e, takes number e, fills grid row e and selects it. For e =
        // 1 that is row 1, a caption ending in 1, and Num_evento 2.
        run.connection(1, QStringLiteral("again%1").arg(e));
        QCOMPARE(run.win.windowTitle(), test::texto::kCaption + QString::number(e));
        rows = df.rows(kEventosTable);
        QCOMPARE(rows.size(), 201);
        QCOMPARE(indice(rows[e]), e);
        QCOMPARE(ip(rows[e]), QStringLiteral("again%1").arg(e));
        QCOMPARE(run.cell(e, 5), QStringLiteral("again%1").arg(e));
        QCOMPARE(run.win.selectedRow(), e);
    }
    QCOMPARE(ip(rows[3]), QStringLiteral("ip2"));  // the next one still waits its turn
}

// Columns: rows present at start, the number restored, the table row expected to change, rows
// after the write, and the number written into Indice. In a full ring the write replaces the row
// whose position equals the number. In a partial ring it appends at the end, as row 50 of 51,
// still numbered 49.
void TstEventLog::restartContinuesAtStoredNumber_data() {
    QTest::addColumn<int>("existing");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("writtenRecord");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<int>("numberUsed");

    QTest::newRow("full ring, middle") << 201 << 57 << 57 << 201 << 57;
    QTest::newRow("full ring, last number") << 201 << 200 << 200 << 201 << 200;
    QTest::newRow("full ring, first number") << 201 << 0 << 0 << 201 << 0;
    QTest::newRow("partial ring appends") << 50 << 49 << 50 << 51 << 49;
    // A number outside the ring in the settings row starts over at 0.
    QTest::newRow("stored number too big") << 201 << 250 << 0 << 201 << 0;
    QTest::newRow("stored number negative") << 201 << -3 << 0 << 201 << 0;
}

// fillGrid must show the last existing row in grid row existing-1. The new record's grid row
// follows its number: with 50 rows it shows in grid row 49 while sitting in table row 50. Every
// other row keeps its T text.
void TstEventLog::restartContinuesAtStoredNumber() {
    QFETCH(int, existing);
    QFETCH(int, stored);
    QFETCH(int, writtenRecord);
    QFETCH(int, rowsAfter);
    QFETCH(int, numberUsed);

    test::DataFolder df;
    df.addEvents(existing);
    Run run(df);
    run.start(stored);
    QCOMPARE(run.cell(existing - 1, 1), QStringLiteral("T%1").arg(existing - 1));

    run.connection(2, QStringLiteral("novo"));
    const QList<QVariantMap> rows = df.rows(kEventosTable);
    QCOMPARE(rows.size(), rowsAfter);
    QCOMPARE(ip(rows[writtenRecord]), QStringLiteral("novo"));
    QCOMPARE(indice(rows[writtenRecord]), numberUsed);
    QCOMPARE(run.cell(numberUsed, 5), QStringLiteral("novo"));
    for (int r = 0; r < existing; ++r)
        if (r != writtenRecord) QCOMPARE(rows[r].value(col::Tipo_evento).toString(), QStringLiteral("T%1").arg(r));
}

// Columns: rows before start, rows after, and the first record's Tipo and Indice. Up to 201 rows
// stay; from 202 on, the table is cut to one record that keeps T0 but reads number 1, like the
// first record of an empty table.
void TstEventLog::startupTrimsTable_data() {
    QTest::addColumn<int>("existing");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<QString>("firstTipo");
    QTest::addColumn<qint64>("firstIndice");

    QTest::newRow("empty") << 0 << 1 << QString() << qint64(1);
    QTest::newRow("one") << 1 << 1 << QStringLiteral("T0") << qint64(0);
    QTest::newRow("201 kept") << 201 << 201 << QStringLiteral("T0") << qint64(0);
    QTest::newRow("202 cut") << 202 << 1 << QStringLiteral("T0") << qint64(1);
    QTest::newRow("250 cut") << 250 << 1 << QStringLiteral("T0") << qint64(1);
}

void TstEventLog::startupTrimsTable() {
    QFETCH(int, existing);
    QFETCH(int, rowsAfter);
    QFETCH(QString, firstTipo);
    QFETCH(qint64, firstIndice);

    test::DataFolder df;
    df.addEvents(existing);
    Run run(df);
    // A marker value: only on an empty table does preparation bring it back to 0.
    run.st.Num_evento = 99;
    run.log.prepareTable();
    run.log.fillGrid();
    const QList<QVariantMap> rows = df.rows(kEventosTable);
    QCOMPARE(rows.size(), rowsAfter);
    QCOMPARE(rows[0].value(col::Tipo_evento).toString(), firstTipo);
    QCOMPARE(indice(rows[0]), firstIndice);
    QCOMPARE(run.st.Num_evento, existing == 0 ? 0 : 99);
    // The grid shows the table in table order; the rows after it stay empty.
    QCOMPARE(run.cell(0, 0), QString::number(firstIndice));
    // The last shown row holds T200 for a full 201-row table, otherwise the single remaining
    // record.
    QCOMPARE(run.cell(rowsAfter - 1, 1), rowsAfter == 1 ? firstTipo : QStringLiteral("T200"));
    // The empty-row check runs only when the grid has a row past the end of the table.
    if (rowsAfter < kGridRows) QCOMPARE(run.cell(rowsAfter, 0), QString());
}

// kind picks which recording call runs; funcao and rele feed the output record; the other columns
// are the expected Tipo, description, IP and serial. Output rows take the serial from
// Num_serie_cad and input rows from Num_serie_ret; connection and disconnection show dashes
// instead.
void TstEventLog::columnsOfEachKind_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("funcao");
    QTest::addColumn<bool>("rele");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("ns");

    QTest::newRow("output on") << "output"
                               << "10" << true << QStringLiteral("Saída") << QStringLiteral("Sala: S2 ligada")
                               << "10.0.0.7"
                               << "AB123";
    QTest::newRow("output off") << "output"
                                << "10" << false << QStringLiteral("Saída") << QStringLiteral("Sala: S2 desligada")
                                << "10.0.0.7"
                                << "AB123";
    QTest::newRow("output pulse") << "output"
                                  << "11" << false << QStringLiteral("Saída") << QStringLiteral("Sala: S2 pulsada")
                                  << "10.0.0.7"
                                  << "AB123";
    QTest::newRow("connection") << "connect"
                                << "" << false << QStringLiteral("Conexão") << QStringLiteral("Conectado a Sala")
                                << "host.local"
                                << "- - - - -";
    QTest::newRow("disconnection") << "disconnect"
                                   << "" << false << QStringLiteral("Desconexão")
                                   << QStringLiteral("Desconectado de Sala") << "host.local"
                                   << "- - - - -";
    QTest::newRow("input") << "input"
                           << "" << false << QStringLiteral("Entrada") << QStringLiteral("Sala: E1-ON") << "host.local"
                           << "RX999";
}

// Position 12 on a fresh run: the record written is event number 0, in table row 1 after the start
// record.
void TstEventLog::columnsOfEachKind() {
    QFETCH(QString, kind);
    QFETCH(QString, funcao);
    QFETCH(bool, rele);
    QFETCH(QString, tipo);
    QFETCH(QString, descricao);
    QFETCH(QString, ip);
    QFETCH(QString, ns);

    test::DataFolder df;
    Run run(df);
    run.start(0);
    PainelState& st = run.st;
    const int p = 12;
    st.Local_Selecionado[p] = QStringLiteral("Sala");
    st.Num_serie_cad[p] = QStringLiteral("AB123");
    st.Num_serie_ret[p] = QStringLiteral("RX999");
    // The output description joins the place name, S and Saida, then a state from Funcao and
    // Rele[2][12]: Funcao 10 with Rele true gives "Sala: S2 ligada", and Funcao 11 gives pulsada.
    if (kind == u"output") {
        st.Grupo = p;
        st.Saida = 2;
        st.Funcao = funcao;
        st.Rele[2][p] = rele;
        st.Ip_log = QStringLiteral("10.0.0.7");
        run.log.Registrar_log();
    } else {
        st.Qual_Local = p;
        st.Qual_IP = QStringLiteral("host.local");
        if (kind == u"connect") run.log.Registrar_LogConexao();
        if (kind == u"disconnect") run.log.Registrar_LogDesconexao();
        if (kind == u"input") {
            st.Evento = QStringLiteral("Entrada");
            // Only Entrada[1] has text; the empty entries add no record, as the row count of 2
            // shows.
            st.Entrada = {QString(), QStringLiteral("E1-ON"), QString(), QString(), QString()};
            run.log.Registrar_LogEntradas();
        }
    }

    const QList<QVariantMap> rows = df.rows(kEventosTable);
    QCOMPARE(rows.size(), 2);
    const QVariantMap& r = rows[1];
    // Record 0 in file column order, with the fixed date and the first tick of the Run's clock.
    // Grid row 0 must show the same eight texts.
    const QStringList expected = {QStringLiteral("0"),        tipo, descricao, QStringLiteral("02/03/2024"),
                                  QStringLiteral("10:00:01"), ip,   ns,        QString()};
    const QStringList columns = {col::Indice,      col::Tipo_evento, col::Descricao,   col::Data_evento,
                                 col::Hora_evento, col::Ip_causador, col::Ns_causador, col::Acao};
    for (int c = 0; c < columns.size(); ++c) {
        QCOMPARE(r.value(columns[c]).toString(), expected[c]);
        QCOMPARE(run.cell(0, c), expected[c]);
    }
    QVERIFY(!r.value(col::Acao).isNull());  // written as empty text
    // After one write: the caption ends in 0, Num_evento is 1 and row 0 is selected.
    QCOMPARE(run.win.windowTitle(), test::texto::kCaption + QStringLiteral("0"));
    QCOMPARE(run.st.Num_evento, 1);
    QCOMPARE(run.win.selectedRow(), 0);
}

// With 198 events before, the four records take numbers 198, 199, 200 and 0. The newest is then 0,
// Num_evento becomes 1 and row 0 is selected. With 197 events before, the newest is 200, the
// number wraps to 0 and no row is selected.
void TstEventLog::oneWriteShowsItsNewestRecord_data() {
    QTest::addColumn<int>("eventsBefore");
    QTest::addColumn<int>("newest");  // its number: the row it takes
    QTest::addColumn<int>("selected");

    QTest::newRow("first records") << 0 << 3 << 3;
    QTest::newRow("the write ends on the last record") << 197 << 200 << -1;
    QTest::newRow("the write wraps the ring") << 198 << 0 << 0;
}

// The four records of one reply go to the file in one write; the grid then
// holds all four, and the caption and the selection follow the newest, as
// when they come one by one.
void TstEventLog::oneWriteShowsItsNewestRecord() {
    QFETCH(int, eventsBefore);
    QFETCH(int, newest);
    QFETCH(int, selected);
    test::DataFolder df;
    Run run(df);
    run.start(0);
    for (int e = 0; e < eventsBefore; ++e) run.connection(1, QStringLiteral("ip%1").arg(e));

    PainelState& st = run.st;
    st.Evento = QStringLiteral("Entrada");
    st.Local_Selecionado[1] = QStringLiteral("Um");
    st.Qual_Local = 1;
    st.Qual_IP = QStringLiteral("h1");
    for (int j = 1; j <= 4; ++j) st.Entrada[j] = QStringLiteral("E%1-ON").arg(j);
    run.log.Registrar_LogEntradas();

    // Record j lands in grid row (eventsBefore + j) mod kGridRows. For 198 events before, j = 3
    // gives 201 mod 201 = 0.
    for (int j = 0; j < 4; ++j) {
        const int row = (eventsBefore + j) % kGridRows;
        QCOMPARE(run.cell(row, 0), QString::number(row));
        QCOMPARE(run.cell(row, 2), QStringLiteral("Um: E%1-ON").arg(j + 1));
    }
    QCOMPARE(run.win.windowTitle(), test::texto::kCaption + QString::number(newest));
    QCOMPARE(run.win.selectedRow(), selected);
}

// Input memory is kept per position and per input. A position's first reply records all four
// inputs; later replies record only the inputs that differ from that position's own memory.
void TstEventLog::inputMemoryPerPosition() {
    test::DataFolder df;
    Run run(df);
    run.start(0);
    PainelState& st = run.st;
    st.Evento = QStringLiteral("Entrada");
    st.Local_Selecionado[1] = QStringLiteral("Um");
    st.Local_Selecionado[2] = QStringLiteral("Dois");
    auto poll = [&](int p, const QStringList& inputs) {
        st.Qual_Local = p;
        st.Qual_IP = QStringLiteral("h%1").arg(p);
        for (int j = 1; j <= 4; ++j) st.Entrada[j] = inputs[j - 1];
        const int before = df.rowCount(kEventosTable);
        run.log.Registrar_LogEntradas();
        return df.rowCount(kEventosTable) - before;
    };
    const QStringList allOff = {"E1-OFF", "E2-OFF", "E3-OFF", "E4-OFF"};
    const QStringList oneOn = {"E1-ON", "E2-OFF", "E3-OFF", "E4-OFF"};

    QCOMPARE(poll(1, allOff), 4);  // first reply: the memory starts empty
    QCOMPARE(df.rows(kEventosTable).last().value(col::Descricao).toString(), QStringLiteral("Um: E4-OFF"));
    // Descricao keeps the text of the last input recorded, without the place name.
    QCOMPARE(st.Descricao, QStringLiteral("E4-OFF"));
    QCOMPARE(poll(1, allOff), 0);
    QCOMPARE(poll(2, oneOn), 4);
    QCOMPARE(poll(1, allOff), 0);  // position 2's input 1 differs, position 1's did not change
    QCOMPARE(poll(2, oneOn), 0);
    QCOMPARE(poll(1, oneOn), 1);
    QCOMPARE(df.rows(kEventosTable).last().value(col::Descricao).toString(), QStringLiteral("Um: E1-ON"));
    // Entrada_anterior is indexed by input first, then position: [1][2] is input 1 of position 2,
    // and [2][1] is input 2 of position 1.
    QCOMPARE(st.Entrada_anterior[1][2], QStringLiteral("E1-ON"));
    QCOMPARE(st.Entrada_anterior[2][1], QStringLiteral("E2-OFF"));
}

void TstEventLog::refusedRecordsWaitInOrder() {
    test::DataFolder df;
    Run run(df);
    run.start(0);
    MessageRecorder boxes;
    ScopedMessageSink sink(&boxes);
    run.connection(1, QStringLiteral("a"));
    // The trigger aborts every insert with the text cheio, which the box must carry.
    df.exec(
        QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON BD_Eventos BEGIN SELECT RAISE(ABORT, 'cheio'); END"));

    // Refused: told once, kept with the time of its event, nothing counted yet.
    int clock = 0;
    // Replaces the Run's clock, so each record's time shows which event it came from: b gets t1
    // and c gets t2.
    run.log.timeText = [&clock] { return QStringLiteral("t%1").arg(++clock); };
    run.connection(1, QStringLiteral("b"));
    run.connection(1, QStringLiteral("c"));
    // One box for the whole run of refusals, not one per record.
    QCOMPARE(boxes.entries.size(), size_t(1));
    QVERIFY2(boxes.entries[0].text.contains(QStringLiteral("cheio")), qPrintable(boxes.entries[0].text));
    QCOMPARE(run.log.waiting(), 2);
    QCOMPARE(run.st.Num_evento, 1);
    QCOMPARE(df.rowCount(kEventosTable), 2);
    // Grid row 1 stays empty: a refused record is not shown until it is written.
    QCOMPARE(run.cell(1, 0), QString());

    // The file takes writes again: the waiting records first, in order, then the new one.
    df.exec(QStringLiteral("DROP TRIGGER recusa"));
    // d reaches the file after b and c, in table rows 2 to 4 with times t1, t2 and t3. Each record
    // kept the time of its own event, not the moment it was finally written.
    run.connection(1, QStringLiteral("d"));
    QCOMPARE(run.log.waiting(), 0);
    const auto rows = df.rows(kEventosTable);
    QCOMPARE(rows.size(), 5);
    QStringList ips, horas;
    for (int i = 2; i < 5; ++i) {
        ips << ip(rows[i]);
        horas << rows[i].value(col::Hora_evento).toString();
    }
    QCOMPARE(ips, (QStringList{"b", "c", "d"}));
    QCOMPARE(horas, (QStringList{"t1", "t2", "t3"}));
    QCOMPARE(run.cell(3, 5), QStringLiteral("d"));
    // Four records follow the start record, so Num_evento is 4, and the same number is kept in the
    // settings row.
    QCOMPARE(run.st.Num_evento, 4);
    QCOMPARE(df.setting(col::Ultimo_indice_registrado).toInt(), 4);
    QCOMPARE(boxes.entries.size(), size_t(1));

    // A new run of refusals is told again; no more than a ring's worth waits.
    df.exec(
        QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON BD_Eventos BEGIN SELECT RAISE(ABORT, 'cheio'); END"));
    // The next run of refusals opens a second box, and the waiting count stops at kGridRows
    // however many events arrive.
    for (int i = 0; i < kGridRows + 5; ++i) run.connection(1, QStringLiteral("x%1").arg(i));
    QCOMPARE(boxes.entries.size(), size_t(2));
    QCOMPARE(run.log.waiting(), kGridRows);
}

// Columns: the access password, what is typed, how the dialog is answered, Apagar before asking,
// and whether the deletion happens. Only an exact, case-sensitive, whole match deletes, and an
// empty password is matched by an empty entry. Cancelling rows start with Apagar true to show that
// the answer sets it false.
void TstEventLog::deletion_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("staleApagar");
    QTest::addColumn<bool>("deletes");

    QTest::newRow("right, Ok") << "Abc1"
                               << "Abc1"
                               << "ok" << false << true;
    QTest::newRow("right, Enter") << "Abc1"
                                  << "Abc1"
                                  << "enter" << false << true;
    QTest::newRow("wrong") << "Abc1"
                           << "Abc2"
                           << "ok" << false << false;
    QTest::newRow("case differs") << "Abc1"
                                  << "abc1"
                                  << "enter" << false << false;
    QTest::newRow("prefix only") << "Abc1"
                                 << "Abc"
                                 << "ok" << false << false;
    QTest::newRow("empty password, empty entry") << ""
                                                 << ""
                                                 << "ok" << false << true;
    QTest::newRow("empty password, typed text") << ""
                                                << "x"
                                                << "ok" << false << false;
    QTest::newRow("right, Escape") << "Abc1"
                                   << "Abc1"
                                   << "escape" << true << false;
    QTest::newRow("right, closed") << "Abc1"
                                   << "Abc1"
                                   << "close" << true << false;
    // A release without its press (left over from an earlier key) is not an answer.
    QTest::newRow("stray Enter release") << ""
                                         << ""
                                         << "release" << true << false;
}

// Five stored rows plus three events numbered 5 to 7 give eight rows, Num_evento 8, and ip2 in
// grid row 7.
void TstEventLog::deletion() {
    QFETCH(QString, password);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(bool, staleApagar);
    QFETCH(bool, deletes);

    test::DataFolder df;
    df.addEvents(5);
    Run run(df, password);
    run.start(5);
    for (int e = 0; e < 3; ++e) run.connection(1, QStringLiteral("ip%1").arg(e));
    const QString captionBefore = run.win.windowTitle();
    run.win.Apagar = staleApagar;

    DeletePasswordDialog* dlg = run.win.senhaApaga();
    bool answered = false;
    // Runs once the dialog is up inside Button1Click; answered proves it ran before that call
    // returned.
    QTimer::singleShot(0, dlg, [&] {
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->windowTitle(), QStringLiteral("SENHA"));
        QCOMPARE(dlg->Edit1->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg->Edit1->text(), QString());  // emptied on every showing
        QTest::keyClicks(dlg->Edit1, typed);
        if (how == u"ok") QTest::mouseClick(dlg->Button1, Qt::LeftButton);
        if (how == u"enter") QTest::keyClick(dlg->Edit1, Qt::Key_Return);
        if (how == u"escape") QTest::keyClick(dlg->Edit1, Qt::Key_Escape);
        if (how == u"close") dlg->close();
        if (how == u"release") {
            // The release alone must leave the dialog open; Escape then closes it without
            // deleting.
            QTest::keyRelease(dlg->Edit1, Qt::Key_Return);
            QVERIFY(dlg->isVisible());
            QTest::keyClick(dlg->Edit1, Qt::Key_Escape);
        }
        answered = true;
    });
    run.win.Button1Click();
    QVERIFY(answered);
    QVERIFY(!dlg->isVisible());
    QCOMPARE(run.win.Apagar, deletes);

    const QList<QVariantMap> rows = df.rows(kEventosTable);
    // A deletion leaves only the first record, T0, sets the number to 0 and empties every cell in
    // the grid's eight columns. The caption is unchanged either way.
    if (deletes) {
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(col::Tipo_evento).toString(), QStringLiteral("T0"));
        QCOMPARE(run.st.Num_evento, 0);
        for (int r = 0; r < kGridRows; ++r)
            for (int c = 0; c < 8; ++c) QVERIFY(run.cell(r, c).isEmpty());
    } else {
        QCOMPARE(rows.size(), 8);
        QCOMPARE(run.st.Num_evento, 8);
        QCOMPARE(run.cell(7, 5), QStringLiteral("ip2"));
    }
    QCOMPARE(run.win.windowTitle(), captionBefore);
}

void TstEventLog::deletionThenNextEvent() {
    test::DataFolder df;
    Run run(df);
    run.start(0);
    for (int e = 0; e < 4; ++e) run.connection(1, QStringLiteral("ip%1").arg(e));
    // After four events, deleteAll leaves the caption at the last number, 3.
    run.log.deleteAll();
    QCOMPARE(run.win.windowTitle(), test::texto::kCaption + QStringLiteral("3"));

    // The next event restarts at number 0 and is added after the kept first record, which still
    // reads 1. It shows in grid row 0.
    run.connection(3, QStringLiteral("depois"));
    const QList<QVariantMap> rows = df.rows(kEventosTable);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(indice(rows[0]), 1);  // the first record keeps what it held
    QCOMPARE(indice(rows[1]), 0);
    QCOMPARE(ip(rows[1]), QStringLiteral("depois"));
    QCOMPARE(run.cell(0, 0), QStringLiteral("0"));
    QCOMPARE(run.cell(0, 5), QStringLiteral("depois"));
    QCOMPARE(run.win.windowTitle(), test::texto::kCaption + QStringLiteral("0"));

    // The next start shows the first record in row 0 and the new ones after it.
    Run again(df);
    again.start(run.st.Num_evento);
    QCOMPARE(again.cell(0, 0), QStringLiteral("1"));
    QCOMPARE(again.cell(1, 5), QStringLiteral("depois"));
}

// "Apagar" while another program holds the file: the deletion fails with its
// box, and the records that were waiting still reach the file once it is free.
void TstEventLog::refusedDeletionKeepsWaiting() {
    test::DataFolder df;
    Run run(df, QString());
    run.start(0);
    MessageRecorder boxes;
    ScopedMessageSink sink(&boxes);
    // With no busy timeout, a write to a locked file fails at once instead of retrying.
    run.db.setBusyTimeout(0);
    run.connection(1, QStringLiteral("a"));
    // A second connection holds the write lock, so b cannot reach the file and waits.
    auto lock = std::make_unique<test::OtherConnection>(df.db(), test::kWriteLock);
    QVERIFY(lock->ok());
    run.connection(1, QStringLiteral("b"));
    QCOMPARE(run.log.waiting(), 1);

    // The failed deletion throws StorageError and keeps the waiting record.
    QVERIFY_THROWS_EXCEPTION(StorageError, run.log.deleteAll());
    QCOMPARE(run.log.waiting(), 1);

    lock.reset();
    run.connection(1, QStringLiteral("c"));
    QCOMPARE(run.log.waiting(), 0);
    QStringList ips;
    for (const QVariantMap& row : df.rows(kEventosTable)) ips << ip(row);
    // The start record's empty IP comes first, then a, b and c in event order.
    QCOMPARE(ips, (QStringList{"", "a", "b", "c"}));
}

// The selection is the number minus one, which is -1 when the number is 0.
void TstEventLog::comingToFrontSelectsLatest_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("selected");
    QTest::newRow("none yet") << 0 << -1;
    QTest::newRow("after seven") << 7 << 6;
    QTest::newRow("row 1 itself") << 2 << 1;
    QTest::newRow("last row") << 200 << 199;
}

// Activation starts Timer1 at 500 ms. At 250 ms the selection is checked only if the timer has not
// fired yet, so a slow run cannot fail that check. Once the timer stops, the selection moves from
// row 40 to the latest record's row.
void TstEventLog::comingToFrontSelectsLatest() {
    QFETCH(int, number);
    QFETCH(int, selected);
    PainelState st;
    ReportWindow win(st);
    st.Num_evento = number;
    win.selectRow(40);
    win.show();
    QApplication::setActiveWindow(&win);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&win, &activate);
    QVERIFY(win.Timer1->isActive());
    QCOMPARE(win.Timer1->interval(), 500);
    QTest::qWait(250);
    if (win.Timer1->isActive()) QCOMPARE(win.selectedRow(), 40);  // nothing moves before the tick
    QTRY_VERIFY(!win.Timer1->isActive());
    QCOMPARE(win.selectedRow(), selected);
}

// Each unquoted zone field, a single t or a run such as tttt, is removed together with the space
// beside it. A t inside quotes, as in 'at', stays.
void TstEventLog::timeFormatWithoutZone_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("24 h with zone") << "HH:mm:ss t"
                                    << "HH:mm:ss";
    QTest::newRow("12 h with zone") << "h:mm:ss AP t"
                                    << "h:mm:ss AP";
    QTest::newRow("long zone name") << "HH:mm:ss tttt"
                                    << "HH:mm:ss";
    QTest::newRow("zone in front") << "t HH:mm:ss"
                                   << "HH:mm:ss";
    QTest::newRow("quoted t kept") << "HH'h'mm 'at' t"
                                   << "HH'h'mm 'at'";
    QTest::newRow("no zone") << "HH:mm:ss"
                             << "HH:mm:ss";
}

void TstEventLog::timeFormatWithoutZone() {
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(longTimeFormatWithoutZone(format), expected);
}

using Reading = QList<QDateTime>;  // clock readings, one record each

// Readings may go back in time, as in the third reading of the second row and the whole last row;
// milliseconds vary within a second.
void TstEventLog::regionalTextsFollowTheClock_data() {
    QTest::addColumn<Reading>("readings");
    const QDate day(2026, 12, 14);
    const auto at = [](QDate d, int h, int m, int s, int ms = 0) { return QDateTime(d, QTime(h, m, s, ms)); };
    QTest::newRow("same second") << Reading{at(day, 10, 0, 1, 5), at(day, 10, 0, 1, 990)};
    QTest::newRow("next second") << Reading{at(day, 10, 0, 1, 990), at(day, 10, 0, 2, 0), at(day, 10, 0, 1, 0)};
    QTest::newRow("day changes") << Reading{at(day, 23, 59, 59, 999), at(day.addDays(1), 0, 0, 0)};
    QTest::newRow("same time, next day") << Reading{at(day, 10, 0, 1), at(day.addDays(1), 10, 0, 1)};
    QTest::newRow("back a day") << Reading{at(day.addDays(1), 0, 0, 0), at(day, 23, 59, 59)};
}

// Each text is what the system's formats give for its own reading, however
// the readings before it went.
void TstEventLog::regionalTextsFollowTheClock() {
    // One RegionalTexts instance serves every reading, so text kept from an earlier reading would
    // show up as a mismatch. The expected texts use the system short date format and the long time
    // format without its zone.
    QFETCH(Reading, readings);
    const QLocale loc = QLocale::system();
    const QString longTime = longTimeFormatWithoutZone(loc.timeFormat(QLocale::LongFormat));
    RegionalTexts texts;
    for (const QDateTime& now : readings) {
        QCOMPARE(texts.date(now.date()), loc.toString(now.date(), QLocale::ShortFormat));
        QCOMPARE(texts.time(now.time()), loc.toString(now.time(), longTime));
    }
}

// A ring the panel did not create: a column's type changes what was bound, a
// trigger rewrites the row after the write, a generated column sits between
// the others. The grid shows each record as the file holds it, whether the
// record was added or overwrote one once the ring was full.
void TstEventLog::foreignRingShowsStoredRow_data() {
    // Columns: the table's create statement, an optional trigger, whether the IP column stores
    // numbers, and the Acao text expected for added and overwritten records, with %1 standing for
    // the record's number.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("numericIp");     // the IP column turns "042" into 42
    QTest::addColumn<QString>("acaoAdded");  // Obs of a record added, of one overwritten (%1: its number)
    QTest::addColumn<QString>("acaoOverwritten");
    const QString plain = QStringLiteral(
        "CREATE TABLE BD_Eventos (Indice INTEGER, Tipo_evento TEXT, \"Descrição\" TEXT, Data_evento TEXT, "
        "Hora_evento TEXT, Ip_causador %1, Ns_causador TEXT, Acao TEXT)");
    const QString rewrite = QStringLiteral(
        "CREATE TRIGGER revisa AFTER %1 ON BD_Eventos BEGIN "
        "UPDATE BD_Eventos SET Acao = 'revisto ' || new.Indice WHERE rowid = new.rowid; END");
    QTest::newRow("integer column") << plain.arg(QStringLiteral("INTEGER")) << QString() << true << QString()
                                    << QString();
    // No type word the engine knows: numeric, so "042" is stored as 42 there too.
    QTest::newRow("string column") << plain.arg(QStringLiteral("STRING")) << QString() << true << QString()
                                   << QString();
    QTest::newRow("trigger on insert") << plain.arg(QStringLiteral("TEXT")) << rewrite.arg(QStringLiteral("INSERT"))
                                       << false << QStringLiteral("revisto %1") << QString();
    QTest::newRow("trigger on update") << plain.arg(QStringLiteral("TEXT"))
                                       << rewrite.arg(QStringLiteral("UPDATE OF Ip_causador")) << false << QString()
                                       << QStringLiteral("revisto %1");
    QTest::newRow("generated column")
        << QStringLiteral(
               "CREATE TABLE BD_Eventos (Indice INTEGER, Dobro INTEGER AS (Indice * 2), Tipo_evento TEXT, "
               "\"Descrição\" TEXT, Data_evento TEXT, Hora_evento TEXT, Ip_causador TEXT, Ns_causador TEXT, Acao TEXT)")
        << QString() << false << QString() << QString();
}

void TstEventLog::foreignRingShowsStoredRow() {
    QFETCH(QString, table);
    QFETCH(QString, trigger);
    QFETCH(bool, numericIp);
    QFETCH(QString, acaoAdded);
    QFETCH(QString, acaoOverwritten);
    test::DataFolder df;
    // The stock table is replaced before the Run opens it, so prepareTable works on the foreign
    // schema.
    df.exec(QStringLiteral("DROP TABLE BD_Eventos"));
    df.exec(table);
    if (!trigger.isEmpty()) df.exec(trigger);
    Run run(df);
    run.start(0);
    const QStringList columns = {col::Indice,      col::Tipo_evento, col::Descricao,   col::Data_evento,
                                 col::Hora_evento, col::Ip_causador, col::Ns_causador, col::Acao};
    // The ring starts with one row: records 1 to 200 are added, later ones
    // overwrite the oldest.
    for (int i = 1; i <= kGridRows + 2; ++i) {
        // sent is the loop count with a leading 0, such as "05"; a numeric IP column holds it as
        // 5.
        const QString sent = QStringLiteral("0%1").arg(i);
        run.connection(1, sent);
        // Only i of 1 and 2, records added in rows 0 and 1, and the last two i, which overwrite
        // rows 0 and 1 after the wrap, are checked.
        if (i > 2 && i < kGridRows + 1) continue;
        const QString stored = numericIp ? QString::number(i) : sent;
        // The record just written sits in the grid row before Num_evento, or in the last row when
        // the number has just wrapped to 0.
        const int row = run.st.Num_evento == 0 ? kGridRows - 1 : run.st.Num_evento - 1;
        QVariantMap r;
        // The file row is found by its stored IP, which is unique per record; the last match is
        // kept.
        for (const QVariantMap& candidate : df.rows(kEventosTable))
            if (candidate.value(col::Ip_causador).toString() == stored) r = candidate;
        QVERIFY2(!r.isEmpty(), qPrintable(stored));
        // Cells are compared by column name, so the generated column in the table does not shift
        // any grid column.
        for (int c = 0; c < columns.size(); ++c) QCOMPARE(run.cell(row, c), r.value(columns[c]).toString());
        QCOMPARE(run.cell(row, 5), stored);
        const QString acao = i < kGridRows ? acaoAdded : acaoOverwritten;
        // With a trigger, Acao reads revisto and the record's number, which equals its grid row;
        // the second added record, for example, reads "revisto 1".
        QCOMPARE(run.cell(row, 7), acao.isEmpty() ? acao : acao.arg(row));
    }
    // The next start shows the same file the same way, in table order.
    Run next(df);
    next.start(run.st.Num_evento);
    const QList<QVariantMap> rows = df.rows(kEventosTable);
    QCOMPARE(rows.size(), kGridRows);
    for (int row = 0; row < kGridRows; ++row)
        for (int c = 0; c < columns.size(); ++c) QCOMPARE(next.cell(row, c), rows[row].value(columns[c]).toString());
}

// The operator's way through the report: F2 on the control tab shows it,
// "Apagar" asks the access password (answered with keys), "Sair" hides it.
void TstEventLog::operatorReportWindow_data() {
    // Columns: what is typed, the key that answers the dialog, and whether the deletion happens;
    // 1234 is the right entry in these rows.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("deletes");
    QTest::newRow("right, Enter") << QStringLiteral("1234") << int(Qt::Key_Return) << true;
    QTest::newRow("wrong, Enter") << QStringLiteral("4321") << int(Qt::Key_Return) << false;
    QTest::newRow("right, Escape") << QStringLiteral("1234") << int(Qt::Key_Escape) << false;
}

void TstEventLog::operatorReportWindow() {
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(bool, deletes);
    test::Simulator sim({QStringLiteral("0")});
    test::Rig rig({test::moduleAt(1, sim.port(0))});
    QWidget* win = rig.w.get();
    QVERIFY(test::showOnScreen(win));
    // Two events, by the operator's clicks: connected, then disconnected.
    const QPoint conecta = test::cellPoint(rig.panel(), win, 1, Cell::Connection);
    // Two clicks on the same connection cell give a connection and then a disconnection: two
    // events.
    test::clickAt(win, conecta);
    test::clickAt(win, conecta);
    QCOMPARE(rig.eventCount(), 2);
    const int rows = rig.folder.rowCount(kEventosTable);

    ReportWindow& report = rig.w->reportWindow();
    QVERIFY(!report.isVisible());
    // F2 goes to the focused widget when there is one, as an operator's key press would.
    QTest::keyClick(win->focusWidget() ? win->focusWidget() : win, Qt::Key_F2);
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    QCOMPARE(report.StringGrid1->text(0, 2), QStringLiteral("Conectado a Casa"));
    QCOMPARE(report.StringGrid1->text(1, 2), QStringLiteral("Desconectado de Casa"));

    QString focus;
    // Set up before the click, because the typing must reach the dialog that Button1 opens. focus
    // receives the name of the widget that had the keyboard focus, which must be Edit1.
    test::answerWithKeys(typed, Qt::Key(key), &focus);
    // Confirms that nothing covers Button1 at its middle, so the click below lands on it.
    QCOMPARE(test::widgetAt(&report, test::middleOf(report.Button1))->objectName(), report.Button1->objectName());
    test::clickAt(&report, test::middleOf(report.Button1));
    QCOMPARE(focus, QStringLiteral("Edit1"));
    QVERIFY(!report.senhaApaga()->isVisible());
    QVERIFY(rig.messages.entries.empty());  // no message either way
    // A deletion keeps the table's first record (not shown again until the next start).
    QCOMPARE(rig.folder.rowCount(kEventosTable), deletes ? 1 : rows);
    if (deletes) {
        QCOMPARE(rig.st().Num_evento, 0);
        // After a deletion, grid row 0 is empty in every column.
        for (int c = 0; c < 8; ++c) QVERIFY(report.StringGrid1->text(0, c).isEmpty());
    } else {
        QCOMPARE(rig.st().Num_evento, 2);
        QCOMPARE(report.StringGrid1->text(1, 2), QStringLiteral("Desconectado de Casa"));
    }

    // Sair, Button3, hides the report.
    test::clickAt(&report, test::middleOf(report.Button3));
    QVERIFY(!report.isVisible());
}

QTEST_MAIN(TstEventLog)
#include "tst_eventlog.moc"
