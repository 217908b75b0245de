// The history window as the operator works it: a real history file in a temp
// folder, the period typed into the date fields, a location chosen in its
// list, "Filtrar" clicked or Enter pressed, the table scrolled with the wheel
// and the End key, "Exportar" writing into the documents folder. Checked
// against the events the file was made with, computed here on their own.

#include "core/errors.h"
#include "core/messages.h"
#include "history/historyfile.h"
#include "history/historywriter.h"
#include "panel/historywindow.h"
#include "storage/eventexport.h"
#include "support/operatorinput.h"

#include <sqlite3.h>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace r2t6;

namespace {

const QStringList kLocals = {QStringLiteral("Portaria"), QStringLiteral("Garagem"), QStringLiteral("Depósito")};
const QStringList kKinds = {QStringLiteral("Entrada"), QStringLiteral("Saída"), QStringLiteral("Conexão"),
                            QStringLiteral("Desconexão")};

// One event a minute from `first` 00:00 for `days` days, at the minute's
// start and its 30th second by turns (every hour begins with one), locations
// and kinds taking turns, as the recorder would have kept them.
std::vector<EventRecord> eventsOver(QDate first, int days) {
    std::vector<EventRecord> out;
    const QDateTime start(first, QTime(0, 0));
    for (int i = 0; i < days * 24 * 60; ++i) {
        const QDateTime at = start.addSecs(qint64(i) * 60 + (i % 2) * 30);
        const QString& local = kLocals[i % 3];
        const QString& kind = kKinds[i % 4];
        QString estado;
        if (kind == kKinds[0]) estado = local + QStringLiteral(": E%1-ON").arg(i / 4 % 4 + 1);
        if (kind == kKinds[1]) estado = local + QStringLiteral(": S%1 ligada").arg(i / 4 % 4 + 1);
        if (kind == kKinds[2]) estado = QStringLiteral("Conectado a ") + local;
        if (kind == kKinds[3]) estado = QStringLiteral("Desconectado de ") + local;
        EventRecord r;
        r.columns = {QString::number(i % 201 + 1),
                     kind,
                     estado,
                     at.toString(QStringLiteral("dd/MM/yyyy")),
                     at.toString(QStringLiteral("HH:mm:ss")),
                     QStringLiteral("127.0.0.%1").arg(i % 3 + 1),
                     QStringLiteral("1000%1").arg(i % 3 + 1),
                     i % 50 == 0 ? QStringLiteral("teste; com \"aspas\"") : QString()};
        r.local = local;
        r.utcMs = at.toMSecsSinceEpoch();
        r.offsetSeconds = at.offsetFromUtc();
        out.push_back(std::move(r));
    }
    return out;
}

// A history file in a temp folder holding `records`.
struct History {
    QTemporaryDir dir;
    std::unique_ptr<HistoryFile> file;
    explicit History(const std::vector<EventRecord>& records) {
        file = std::make_unique<HistoryFile>(dir.filePath(QStringLiteral("Historico")), HistoryFile::Mode::Write);
        appendEvents(*file, records);
    }
};

// What a filter should find, worked out from the records themselves, oldest first.
struct Wanted {
    QDateTime from, to;  // whole minutes as typed; `to` includes its minute
    QString local, kind, text;
};
std::vector<QStringList> expected(const std::vector<EventRecord>& records, const Wanted& w) {
    std::vector<QStringList> out;
    const QDateTime end = w.to.addSecs(60);
    for (const EventRecord& r : records) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(r.utcMs);
        if (at < w.from || at >= end) continue;
        if (!w.local.isEmpty() && r.local != w.local) continue;
        if (!w.kind.isEmpty() && r.columns[1] != w.kind) continue;
        if (!w.text.isEmpty() && !r.columns.join(QLatin1Char('\n')).contains(w.text, Qt::CaseInsensitive)) continue;
        out.push_back(r.columns);
    }
    return out;
}

// The rows the table shows, top to bottom.
std::vector<QStringList> shownRows(const QTableView* table) {
    std::vector<QStringList> out;
    const QAbstractItemModel* m = table->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c) row << m->index(r, c).data().toString();
        out.push_back(row);
    }
    return out;
}

std::vector<QStringList> reversed(std::vector<QStringList> rows) {
    std::reverse(rows.begin(), rows.end());
    return rows;
}

// A date field typed as the operator types it: a click on its day, then the
// keys (the date and hour as they are written, separators and all).
void typeKeys(QDateTimeEdit* edit, const QString& keys) {
    QWidget* window = edit->window();
    test::clickAt(window, edit->mapTo(window, QPoint(8, edit->height() / 2)));
    QTest::qWait(1);  // the operator's hand moves from the mouse to the keys
    QTest::keyClicks(QApplication::focusWidget(), keys);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}
void typeInto(QDateTimeEdit* edit, const QDateTime& at) {
    typeKeys(edit, at.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
}

// An item of a list chosen with the mouse: the list opened with a click, the item clicked.
void chooseWithMouse(QComboBox* box, const QString& text) {
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QVERIFY(QTest::qWaitFor([box] { return box->view()->isVisible(); }, 2000));
    // A release this soon after the opening click counts as that click's own.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QAbstractItemView* view = box->view();
    const int index = box->findText(text, Qt::MatchExactly);
    QVERIFY2(index >= 0, qPrintable(text));
    const QPoint at = view->visualRect(box->model()->index(index, 0)).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTRY_VERIFY(!view->isVisible());
}

// The same with the keyboard: the focus on the list's box, Home, then Down to the item.
void chooseWithKeys(QComboBox* box, const QString& text) {
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < box->count() && box->currentText() != text; ++i) QTest::keyClick(box, Qt::Key_Down);
}

// The wheel turned towards the operator, a notch at a time, until the table
// shows more rows than it had (at most `notches`).
void wheelDown(QTableView* table, int notches = 200) {
    QWidget* w = table->viewport();
    const int before = table->model()->rowCount();
    const QPoint at = w->rect().center();
    for (int i = 0; i < notches && table->model()->rowCount() == before; ++i) {
        QCoreApplication::processEvents();  // the table lays itself out between notches
        QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }
}

QString documents() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

Q_DECLARE_METATYPE(Wanted)

class HistoryWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    MessageRecorder boxes_;
    std::unique_ptr<ScopedMessageSink> sink_;

private slots:
    void initTestCase() {
        // The documents folder is the real one of a home of the test's own.
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
        QVERIFY(!QStandardPaths::isTestModeEnabled());
        QCOMPARE(documents(), home_.filePath(QStringLiteral("Documents")));
        sink_ = std::make_unique<ScopedMessageSink>(&boxes_);
    }
    void init() { boxes_.clear(); }
    // A date typed as it is written lands as written, whatever the field
    // showed: a day the month shown lacks, separators after filled parts.
    void typedDates_data() {
        QTest::addColumn<QDateTime>("before");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDateTime>("after");
        const auto at = [](int y, int m, int d, int h = 0, int min = 0) {
            return QDateTime(QDate(y, m, d), QTime(h, min));
        };
        const auto row = [](const char* name, const QDateTime& before, const QDateTime& typed) {
            QTest::newRow(name) << before << typed.toString(QStringLiteral("dd/MM/yyyy HH:mm")) << typed;
        };
        row("31 over February", at(2025, 2, 20, 23, 59), at(2024, 12, 31));
        row("30 over February", at(2025, 2, 20, 23, 59), at(2024, 11, 30));
        row("31 over April", at(2025, 4, 20), at(2024, 1, 31, 7, 5));
        row("30 over April", at(2025, 4, 20), at(2024, 4, 30, 23, 59));
        row("28 February over January 31", at(2025, 1, 31), at(2023, 2, 28, 12, 30));
        row("April over January 31", at(2025, 1, 31), at(2023, 4, 15));
        row("small day", at(2025, 4, 20), at(2024, 6, 5, 1, 1));
        // Only the day changed: the rest stays as shown.
        QTest::newRow("day alone in February") << at(2025, 2, 20, 10) << QStringLiteral("25") << at(2025, 2, 25, 10);
        QTest::newRow("day alone in April") << at(2025, 4, 20, 10) << QStringLiteral("30") << at(2025, 4, 30, 10);
    }
    void typedDates() {
        QFETCH(QDateTime, before);
        QFETCH(QString, keys);
        QFETCH(QDateTime, after);
        History h(eventsOver(QDate(2025, 3, 10), 1));
        HistoryWindow w;
        w.setHistory(h.file.get());
        QVERIFY(test::showOnScreen(&w));
        for (QDateTimeEdit* e : {w.EditDe, w.EditAte}) {
            e->setDateTime(before);
            typeKeys(e, keys);
            QCOMPARE(e->dateTime(), after);
        }
    }

    // A period typed in, a location chosen with the mouse, "Filtrar" clicked:
    // newest first, a page at a time as the table scrolls, and "Exportar"
    // writes exactly what the filter finds, oldest first.
    void filterScrollAndExport() {
        const auto records = eventsOver(QDate(2025, 3, 10), 4);
        History h(records);
        HistoryWindow w;
        w.setHistory(h.file.get());
        QVERIFY(test::showOnScreen(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Histórico de eventos"));

        const Wanted want{QDateTime(QDate(2025, 3, 11), QTime(8, 0)),
                          QDateTime(QDate(2025, 3, 11), QTime(18, 29)),
                          QStringLiteral("Portaria"),
                          {},
                          {}};
        typeInto(w.EditDe, want.from);
        typeInto(w.EditAte, want.to);
        QCOMPARE(w.EditDe->dateTime(), want.from);
        QCOMPARE(w.EditAte->dateTime(), want.to);
        chooseWithMouse(w.ComboLocal, want.local);
        QTest::mouseClick(w.ButtonFiltrar, Qt::LeftButton);

        const auto all = expected(records, want);
        QCOMPARE(int(all.size()), 210);  // 630 minutes, a third at Portaria, each hour's first among them
        const auto newestFirst = reversed(all);
        QCOMPARE(w.Grade->model()->rowCount(), HistoryRows::kPageRows);
        QVERIFY(
            std::equal(newestFirst.begin(), newestFirst.begin() + HistoryRows::kPageRows, shownRows(w.Grade).begin()));
        QCOMPARE(w.LabelSituacao->text(), QStringLiteral("200 eventos mostrados; role para ver mais"));

        // The wheel to the bottom brings the rest.
        wheelDown(w.Grade);
        QTRY_COMPARE(w.Grade->model()->rowCount(), 210);
        QVERIFY(shownRows(w.Grade) == newestFirst);
        QCOMPARE(w.LabelSituacao->text(), QStringLiteral("210 eventos"));

        QTest::mouseClick(w.ButtonExportar, Qt::LeftButton);
        QTRY_VERIFY(!w.exporting());
        const QStringList made = QDir(documents()).entryList({QStringLiteral("Historico R2T6 *.csv")}, QDir::Files);
        QCOMPARE(made.size(), 1);
        const QString path = QDir(documents()).filePath(made.first());
        QCOMPARE(readAll(path), eventsCsv(all));
        QCOMPARE(boxes_.texts(),
                 QStringList{QStringLiteral("210 eventos exportados para %1").arg(QDir::toNativeSeparators(path))});
        QCOMPARE(boxes_.entries[0].kind, MessageKind::Information);

        // A second export finds its name taken and takes the next one.
        boxes_.clear();
        QTest::mouseClick(w.ButtonExportar, Qt::LeftButton);
        QTRY_VERIFY(!w.exporting());
        const QStringList both = QDir(documents()).entryList({QStringLiteral("Historico R2T6 *.csv")}, QDir::Files);
        QCOMPARE(both.size(), 2);
        for (const QString& name : both) QCOMPARE(readAll(QDir(documents()).filePath(name)), eventsCsv(all));
        QVERIFY(QDir(documents()).removeRecursively() && QDir().mkpath(documents()));
        const QDateTime now = QDateTime::currentDateTime();
        const QString free = HistoryWindow::exportTarget(now);
        QCOMPARE(QFileInfo(free).fileName(),
                 QStringLiteral("Historico R2T6 %1.csv").arg(now.toString(QStringLiteral("yyyy-MM-dd HHmm"))));
        QVERIFY(QFile(free).open(QIODevice::WriteOnly));
        QCOMPARE(HistoryWindow::exportTarget(now), free.chopped(4) + QStringLiteral(" (2).csv"));
        QVERIFY(QDir(documents()).removeRecursively());

        // "Sair" hides the window; the file is left as it was.
        QTest::mouseClick(w.ButtonSair, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }

    // The filters, each set with the keys and applied with Enter in the text
    // field; every row found is read (End loads the pages) and compared.
    void filters_data() {
        QTest::addColumn<Wanted>("want");
        const QDate d(2025, 3, 12);
        // "Até 10:15" takes what happened in that minute, up to its last millisecond.
        QTest::newRow("one minute, both ends")
            << Wanted{QDateTime(d, QTime(10, 15)), QDateTime(d, QTime(10, 15)), {}, {}, {}};
        QTest::newRow("across midnight") << Wanted{
            QDateTime(d, QTime(23, 50)), QDateTime(d.addDays(1), QTime(0, 9)), {}, {}, {}};
        QTest::newRow("kind over a day") << Wanted{
            QDateTime(d, QTime(0, 0)), QDateTime(d, QTime(23, 59)), {}, QStringLiteral("Saída"), {}};
        QTest::newRow("location and kind") << Wanted{QDateTime(d, QTime(6, 0)),
                                                     QDateTime(d, QTime(11, 59)),
                                                     QStringLiteral("Depósito"),
                                                     QStringLiteral("Desconexão"),
                                                     {}};
        QTest::newRow("text, case aside")
            << Wanted{QDateTime(d, QTime(0, 0)), QDateTime(d, QTime(23, 59)), {}, {}, QStringLiteral("e3-on")};
        QTest::newRow("text with quotes") << Wanted{QDateTime(d.addDays(-2), QTime(0, 0)),
                                                    QDateTime(d.addDays(1), QTime(23, 59)),
                                                    {},
                                                    {},
                                                    QStringLiteral("\"aspas\"")};
        QTest::newRow("nothing in the period")
            << Wanted{QDateTime(d.addDays(30), QTime(0, 0)), QDateTime(d.addDays(30), QTime(23, 59)), {}, {}, {}};
    }
    void filters() {
        QFETCH(Wanted, want);
        const auto records = eventsOver(QDate(2025, 3, 10), 4);
        History h(records);
        HistoryWindow w;
        w.setHistory(h.file.get());
        QVERIFY(test::showOnScreen(&w));
        typeInto(w.EditDe, want.from);
        typeInto(w.EditAte, want.to);
        chooseWithKeys(w.ComboLocal, want.local.isEmpty() ? QStringLiteral("Todos os locais") : want.local);
        chooseWithKeys(w.ComboTipo, want.kind.isEmpty() ? QStringLiteral("Todos os tipos") : want.kind);
        QTest::mouseClick(w.EditTexto, Qt::LeftButton);
        QTest::keyClicks(w.EditTexto, want.text);
        QTest::keyClick(w.EditTexto, Qt::Key_Return);

        const auto newestFirst = reversed(expected(records, want));
        w.Grade->setFocus();
        for (int i = 0; i < 20 && w.rows().more(); ++i) QTest::keyClick(w.Grade, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(int(shownRows(w.Grade).size()), int(newestFirst.size()));
        QVERIFY(shownRows(w.Grade) == newestFirst);
        const QString n = QString::number(newestFirst.size());
        QCOMPARE(w.LabelSituacao->text(), newestFirst.empty()       ? QStringLiteral("Nenhum evento encontrado.")
                                          : newestFirst.size() == 1 ? QStringLiteral("1 evento")
                                                                    : n + QStringLiteral(" eventos"));
        QVERIFY(boxes_.entries.empty());
    }

    // Ten million events must scroll like a hundred: the first page of a day
    // comes at once out of a big file, and only that page is read.
    void bigHistoryReadsOnePage() {
        // 200 000 events, one every 43 s: about 2000 a day over 100 days.
        std::vector<EventRecord> records;
        records.reserve(200000);
        const QDateTime start(QDate(2025, 1, 1), QTime(0, 0));
        for (int i = 0; i < 200000; ++i) {
            const QDateTime at = start.addSecs(qint64(i) * 43);
            EventRecord r;
            r.columns = {QString::number(i % 201 + 1),
                         kKinds[i % 4],
                         kLocals[i % 3] + QStringLiteral(": E1-ON"),
                         at.toString(QStringLiteral("dd/MM/yyyy")),
                         at.toString(QStringLiteral("HH:mm:ss")),
                         QStringLiteral("127.0.0.1"),
                         QStringLiteral("10001"),
                         QString()};
            r.local = kLocals[i % 3];
            r.utcMs = at.toMSecsSinceEpoch();
            r.offsetSeconds = at.offsetFromUtc();
            records.push_back(std::move(r));
        }
        History h(records);
        records.clear();
        records.shrink_to_fit();

        HistoryWindow w;
        QElapsedTimer opening;
        opening.start();
        w.setHistory(h.file.get());
        QVERIFY(test::showOnScreen(&w));
        QTest::qWait(0);  // the search of the default period runs once the window is up
        qInfo("opening: %lld ms", opening.elapsed());
        QVERIFY2(opening.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(opening.elapsed())));

        const QDate day(2025, 2, 20);
        typeInto(w.EditDe, QDateTime(day, QTime(0, 0)));
        typeInto(w.EditAte, QDateTime(day, QTime(23, 59)));
        QElapsedTimer first;
        first.start();
        QTest::mouseClick(w.ButtonFiltrar, Qt::LeftButton);
        const qint64 ms = first.elapsed();
        qInfo("first page of a day: %lld ms", ms);
        QVERIFY2(ms < 200, qPrintable(QStringLiteral("%1 ms").arg(ms)));
        QCOMPARE(w.Grade->model()->rowCount(), HistoryRows::kPageRows);
        QVERIFY(w.rows().more());
        QCOMPARE(w.Grade->model()->index(0, 3).data().toString(), QStringLiteral("20/02/2025"));
        QVERIFY(w.Grade->model()->index(0, 4).data().toString() >= QStringLiteral("23:59:00"));

        // One turn of the wheel to the bottom: one page more, no more.
        wheelDown(w.Grade);
        QTRY_COMPARE(w.Grade->model()->rowCount(), 2 * HistoryRows::kPageRows);
        QTest::qWait(50);
        QCOMPARE(w.Grade->model()->rowCount(), 2 * HistoryRows::kPageRows);

        // The whole file exported: every event, oldest first, while a timer
        // standing for the poll ticks keeps its pace.
        typeInto(w.EditDe, QDateTime(QDate(2024, 12, 31), QTime(0, 0)));
        typeInto(w.EditAte, QDateTime(QDate(2025, 5, 1), QTime(0, 0)));
        QTest::mouseClick(w.ButtonFiltrar, Qt::LeftButton);
        QElapsedTimer since;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(10);
        connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, since.restart()); });
        since.start();
        tick.start();
        QTest::mouseClick(w.ButtonExportar, Qt::LeftButton);
        QVERIFY(w.exporting());
        QTRY_VERIFY_WITH_TIMEOUT(!w.exporting(), 60000);
        tick.stop();
        qInfo("export: longest pause of the ticks %lld ms", longest);
        QVERIFY2(longest < 300, qPrintable(QStringLiteral("%1 ms").arg(longest)));
        const QStringList made = QDir(documents()).entryList({QStringLiteral("Historico R2T6 *.csv")}, QDir::Files);
        QCOMPARE(made.size(), 1);
        QFile csv(QDir(documents()).filePath(made.first()));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readLine(), eventsCsv({}));
        QCOMPARE(csv.readLine().split(';').value(3), QByteArray("01/01/2025"));
        int lines = 2;
        QByteArray last;
        while (!csv.atEnd()) {
            last = csv.readLine();
            ++lines;
        }
        QCOMPARE(lines, 200000 + 1);
        QCOMPARE(last.split(';').value(3),
                 start.addSecs(199999LL * 43).toString(QStringLiteral("dd/MM/yyyy")).toUtf8());
        QCOMPARE(
            boxes_.texts(),
            QStringList{
                QStringLiteral("200000 eventos exportados para %1").arg(QDir::toNativeSeparators(csv.fileName()))});
        QVERIFY(QDir(documents()).removeRecursively());
    }

    // A history that could not be used: the window says so and offers nothing.
    void withoutHistory() {
        HistoryWindow w;
        w.setHistory(nullptr);
        QVERIFY(test::showOnScreen(&w));
        QVERIFY(w.LabelIndisponivel->isVisible());
        QCOMPARE(w.LabelIndisponivel->text(),
                 QStringLiteral("O histórico de eventos não está disponível; veja a mensagem mostrada na abertura "
                                "do painel."));
        for (QWidget* c : std::initializer_list<QWidget*>{w.EditDe, w.EditAte, w.ComboLocal, w.ComboTipo, w.EditTexto,
                                                          w.ButtonFiltrar, w.ButtonExportar})
            QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
        QVERIFY(w.ButtonSair->isEnabled());
        QTest::qWait(20);
        QVERIFY(boxes_.entries.empty());
    }

    // A query the file refuses is told in the error box; the window goes on
    // and the next search works. A documents folder that cannot be made is
    // told, naming it, and nothing is written.
    void failuresAreTold() {
        const auto records = eventsOver(QDate(2025, 3, 10), 1);
        History h(records);
        HistoryWindow w;
        w.setHistory(h.file.get());
        QVERIFY(test::showOnScreen(&w));
        typeInto(w.EditDe, QDateTime(QDate(2025, 3, 10), QTime(0, 0)));
        typeInto(w.EditAte, QDateTime(QDate(2025, 3, 10), QTime(23, 59)));
        QTest::qWait(20);
        boxes_.clear();

        const QByteArray path = h.file->path().toUtf8();
        const auto exec = [&path](const char* sql) {
            sqlite3* db = nullptr;
            sqlite3_open(path.constData(), &db);
            const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
            sqlite3_close(db);
            return rc;
        };
        QCOMPARE(exec("ALTER TABLE eventos RENAME TO guardados"), SQLITE_OK);
        QTest::mouseClick(w.ButtonFiltrar, Qt::LeftButton);
        QCOMPARE(boxes_.entries.size(), size_t(1));
        QCOMPARE(boxes_.entries[0].kind, MessageKind::Error);
        QCOMPARE(w.Grade->model()->rowCount(), 0);
        QVERIFY(w.ButtonFiltrar->isEnabled());

        QCOMPARE(exec("ALTER TABLE guardados RENAME TO eventos"), SQLITE_OK);
        boxes_.clear();
        QTest::mouseClick(w.ButtonFiltrar, Qt::LeftButton);
        QVERIFY(boxes_.entries.empty());
        QCOMPARE(w.Grade->model()->rowCount(), HistoryRows::kPageRows);

        // The next page refused as the table scrolls: told once, the rows read stay.
        QCOMPARE(exec("ALTER TABLE eventos RENAME TO guardados"), SQLITE_OK);
        wheelDown(w.Grade);
        QCOMPARE(boxes_.entries.size(), size_t(1));
        QCOMPARE(boxes_.entries[0].kind, MessageKind::Error);
        QVERIFY(w.Grade->model()->rowCount() >= HistoryRows::kPageRows);
        QVERIFY(!w.LabelSituacao->text().contains(QStringLiteral("role para ver mais")));
        QCOMPARE(exec("ALTER TABLE guardados RENAME TO eventos"), SQLITE_OK);
        boxes_.clear();

        // A period that ends before it begins is said so; the table stays.
        typeInto(w.EditDe, QDateTime(QDate(2025, 3, 10), QTime(12, 0)));
        typeInto(w.EditAte, QDateTime(QDate(2025, 3, 10), QTime(11, 59)));
        const int shown = w.Grade->model()->rowCount();
        QTest::mouseClick(w.ButtonFiltrar, Qt::LeftButton);
        QCOMPARE(boxes_.texts(),
                 QStringList{QStringLiteral("O início do período (De) é posterior ao fim (Até). Corrija o período.")});
        QCOMPARE(w.Grade->model()->rowCount(), shown);
        boxes_.clear();

        // A file where the documents folder should be.
        QVERIFY(QDir(documents()).removeRecursively());
        QFile blocker(documents());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTest::mouseClick(w.ButtonExportar, Qt::LeftButton);
        QCOMPARE(boxes_.entries.size(), size_t(1));
        QCOMPARE(boxes_.entries[0].kind, MessageKind::Error);
        QVERIFY2(boxes_.entries[0].text.contains(QDir::toNativeSeparators(documents())),
                 qPrintable(boxes_.entries[0].text));
        QVERIFY(QFile::remove(documents()));
    }
};

QTEST_MAIN(HistoryWindowTest)
#include "tst_historywindow.moc"
