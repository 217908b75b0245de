// The cells of the "CONTROLAR" tab: where they are, how the module records fill
// them, which positions the quantity selector lays out, and the lamp pictures.

#include "core/messages.h"
#include "panel/controlpanel.h"
#include "panel/lampfiles.h"
#include "provisioning/provisioning.h"
#include "storage/modulerecords.h"
#include "storage/table.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

using namespace r2t6;
// Registers Lamp with the meta-type system so it can be a QTest data column and be read back with
// QFETCH in replacedLampFileShows.
Q_DECLARE_METATYPE(r2t6::Lamp)

namespace {
const QString kValores = kValoresTable;

// Builds a module record whose texts carry the local name and a 1-based slot, so a cell reading
// "Primeiro S3" shows which record and which output filled it. Pulse flags are set on 0-based n 1
// and 3, which are outputs 2 and 4, and times run 10, 20, 30, 40. For example, n = 1 gives btn[1]
// = "X S2", btp[1] = true and btt[1] = 20.
test::ModuleRecord module(const QString& local, const QString& posicao) {
    test::ModuleRecord m;
    m.local = local;
    m.posicao = posicao;
    for (int n = 0; n < 4; ++n) {
        m.en[n] = QStringLiteral("%1 E%2").arg(local).arg(n + 1);
        m.btn[n] = QStringLiteral("%1 S%2").arg(local).arg(n + 1);
        m.btp[n] = n % 2 == 1;  // outputs 2 and 4 pulse
        m.btt[n] = 10 * (n + 1);
    }
    return m;
}

// A panel on a real database file, shown wide enough for all ten upper columns.
struct Panel {
    // Members are built in declaration order, so df exists before db(df.db()) opens its file and
    // before panel takes df.path() as its lamp folder. The 2100-pixel width holds ten columns of
    // 194 pixels (1940). Showing the panel and waiting for exposure gives visualItemRect and the
    // clicks real geometry.
    Panel() : db(df.db()), valores(db, kValores), panel(df.path()) {
        valores.open();
        panel.resize(2100, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
    }
    // Clearing first wipes whatever a test wrote into cells beforehand, such as "sobra" at
    // position 12 in startupFill, so only the records decide what is shown.
    void start() {
        panel.clearAllCells();
        panel.fillAtStartup(valores, st);
    }
    // Samples the middle pixel of a cell's picture. A null picture yields an invalid QColor, so
    // comparing with QColor() detects a cell that shows no picture at all.
    QColor centre(int p, Cell cell, int n) const {
        const QImage img = panel.picture(p, cell, n).toImage();
        return img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
    }
    // Reads the lamp file itself from the data folder and samples the same middle pixel, so a cell
    // can be matched to the file it should be showing.
    QColor fileCentre(Lamp lamp) const {
        const QImage img(lampPath(df.path(), lamp));
        return img.pixelColor(img.width() / 2, img.height() / 2);
    }
    // True when a position shows nothing from any record.
    bool blank(int p) const {
        // The connection text, the eight input and output texts and the four pulse checks must all
        // be empty or unset for the position to count as blank.
        if (!panel.connectionText(p).isEmpty()) return false;
        for (int n = 1; n <= 4; ++n)
            if (!panel.text(p, Cell::Input, n).isEmpty() || !panel.text(p, Cell::Output, n).isEmpty() ||
                panel.checked(p, n))
                return false;
        return true;
    }

    test::DataFolder df;
    Database db;
    Table valores;
    PainelState st;
    ControlPanel panel;
};

// Expected connection text of a record that is not connected; startupFill spells the same value
// out as "Primeiro\rDesconectado".
QString desconectado(const QString& local) { return cellWithState(local, estado::Desconectado); }
}  // namespace

class TstControlPanel : public QObject {
    Q_OBJECT
private slots:
    void cellGeometry_data();
    void cellGeometry();
    void cellsAndNames();
    void clicks_data();
    void clicks();
    void startupFill_data();
    void startupFill();
    void laterDuplicateWins();
    void recordsThatCannotBeShownAreNamed();
    void unreadableLampFileGivesTheBuiltInPicture_data();
    void unreadableLampFileGivesTheBuiltInPicture();
    void refreshKeepsConnectedPositions();
    void layout_data();
    void layout();
    void lampPictures();
    void replacedLampFileShows_data();
    void replacedLampFileShows();
    void lampsOfAFolderNotThereAtStart();
};

// Positions 1–5 and 11–15 share the upper box as columns 0–9, so 11 follows 5 directly, and 6–10
// sit in the lower box. The rows sample both ends of each range.
void TstControlPanel::cellGeometry_data() {
    QTest::addColumn<int>("p");
    QTest::addColumn<bool>("lower");
    QTest::addColumn<int>("column");  // 0-based column in its list box
    QTest::newRow("1") << 1 << false << 0;
    QTest::newRow("5") << 5 << false << 4;
    QTest::newRow("6") << 6 << true << 0;
    QTest::newRow("11") << 11 << false << 5;
    QTest::newRow("15") << 15 << false << 9;
}

void TstControlPanel::cellGeometry() {
    QFETCH(int, p);
    QFETCH(bool, lower);
    QFETCH(int, column);
    Panel f;
    QListWidget* box = f.panel.listBoxOf(p);
    QCOMPARE(box, lower ? f.panel.ListBoxBotoesInf() : f.panel.ListBoxBotoesSup());
    // The two boxes sit one above the other, each spanning the full 2100-pixel width.
    QCOMPARE(box->geometry(), lower ? QRect(0, 320, 2100, 296) : QRect(0, 8, 2100, 300));

    // Each position is one column of nine rows: the connection in row 0, inputs 1–4 in rows 1–4
    // and outputs 1–4 in rows 5–8.
    struct Row {
        Cell cell;
        int n;
        int row;
    };
    for (const Row& r : {Row{Cell::Connection, 0, 0}, Row{Cell::Input, 1, 1}, Row{Cell::Input, 4, 4},
                         Row{Cell::Output, 1, 5}, Row{Cell::Output, 4, 8}}) {
        QListWidgetItem* it = f.panel.item(p, r.cell, r.n);
        QVERIFY(it);
        // Items sit on a 194 × 31 pitch, but the cell's own rectangle is 184 wide, leaving a
        // 10-pixel gap on its right. For p = 11 and Output 4 this is QRect(970, 248, 184, 31).
        QCOMPARE(box->visualItemRect(it), QRect(column * 194, r.row * 31, 194, 31));
        QCOMPARE(f.panel.cellRect(p, r.cell, r.n), QRect(column * 194, r.row * 31, 184, 31));
    }
}

void TstControlPanel::cellsAndNames() {
    Panel f;
    // 15 positions × 9 cells = 135 items across the two boxes.
    QCOMPARE(f.panel.ListBoxBotoesSup()->count() + f.panel.ListBoxBotoesInf()->count(), 135);
    QCOMPARE(f.panel.ListBoxBotoesSup()->objectName(), QStringLiteral("ListBoxBotoesSup"));
    // Connection cells are named by two-digit position. Input and output cells use a letter: A–J
    // for positions 1–10, then L–P for 11–15, so K names nothing.
    QCOMPARE(f.panel.findCell(QStringLiteral("Conecta11")), f.panel.item(11, Cell::Connection));
    QCOMPARE(f.panel.findCell(QStringLiteral("EntradaL1")), f.panel.item(11, Cell::Input, 1));
    QCOMPARE(f.panel.findCell(QStringLiteral("SaidaP4")), f.panel.item(15, Cell::Output, 4));
    QCOMPARE(f.panel.findCell(QStringLiteral("SaidaF2")), f.panel.item(6, Cell::Output, 2));
    QVERIFY(!f.panel.findCell(QStringLiteral("EntradaK1")));
    // There is no position 16 and no fifth output, and item() gives null for both.
    QVERIFY(!f.panel.item(16, Cell::Connection));
    QVERIFY(!f.panel.item(1, Cell::Output, 5));
    // Only connection and output cells can be selected.
    QVERIFY(f.panel.item(3, Cell::Connection)->flags() & Qt::ItemIsSelectable);
    QVERIFY(f.panel.item(3, Cell::Output, 2)->flags() & Qt::ItemIsSelectable);
    QVERIFY(!(f.panel.item(3, Cell::Input, 2)->flags() & Qt::ItemIsSelectable));
    // Inputs and outputs share the SteelBlue text colour even though only outputs can be selected.
    QCOMPARE(f.panel.textColor(3, Cell::Input, 2), cor::SteelBlue);
    QCOMPARE(f.panel.item(3, Cell::Output, 2)->foreground().color().rgba(), cor::SteelBlue);
}

// Clicks cover both boxes and several columns. Within the 194-pixel item, x = 0..183 lies on the
// cell and 184..193 lies in the gap.
void TstControlPanel::clicks_data() {
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("x");  // from the left edge of the item, which is a column pitch wide
    QTest::addColumn<bool>("acts");
    QTest::newRow("Conecta01") << 1 << int(Cell::Connection) << 0 << 92 << true;
    QTest::newRow("Conecta06") << 6 << int(Cell::Connection) << 0 << 92 << true;
    QTest::newRow("SaidaL1") << 11 << int(Cell::Output) << 1 << 92 << true;
    QTest::newRow("SaidaP4") << 15 << int(Cell::Output) << 4 << 92 << true;
    QTest::newRow("EntradaB3") << 2 << int(Cell::Input) << 3 << 92 << false;
    QTest::newRow("Conecta01, first pixel") << 1 << int(Cell::Connection) << 0 << 0 << true;
    QTest::newRow("Conecta01, last pixel") << 1 << int(Cell::Connection) << 0 << 183 << true;
    QTest::newRow("gap right of Conecta01") << 1 << int(Cell::Connection) << 0 << 184 << false;
    QTest::newRow("gap right of Conecta03, last pixel") << 3 << int(Cell::Connection) << 0 << 193 << false;
    QTest::newRow("gap right of SaidaB2") << 2 << int(Cell::Output) << 2 << 189 << false;
    QTest::newRow("gap right of Conecta08") << 8 << int(Cell::Connection) << 0 << 188 << false;
    QTest::newRow("SaidaJ4, last pixel") << 10 << int(Cell::Output) << 4 << 183 << true;
}

void TstControlPanel::clicks() {
    QFETCH(int, p);
    QFETCH(int, cell);
    QFETCH(int, n);
    QFETCH(int, x);
    QFETCH(bool, acts);
    Panel f;
    QSignalSpy connection(&f.panel, &ControlPanel::connectionClicked);
    QSignalSpy output(&f.panel, &ControlPanel::outputClicked);
    QListWidget* box = f.panel.listBoxOf(p);
    // The cell kind travels through the data table as an int and is cast back here.
    const QRect item = box->visualItemRect(f.panel.item(p, Cell(cell), n));
    const QPoint at(item.left() + x, item.center().y());
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, at);
    // Only connection and output cells raise a signal, and input cells never do, even when the
    // click lands on them.
    const bool connects = acts && Cell(cell) == Cell::Connection;
    const bool outputs = acts && Cell(cell) == Cell::Output;
    QCOMPARE(connection.size(), connects ? 1 : 0);
    QCOMPARE(output.size(), outputs ? 1 : 0);
    if (connects) QCOMPARE(connection[0][0].toInt(), p);
    // outputClicked carries the position and the 1-based output number as its two arguments.
    if (outputs) QCOMPARE(output[0], (QVariantList{p, n}));
    // A click in the gap does not even select the cell on its left.
    if (!acts) QVERIFY(box->selectedItems().isEmpty());

    // Pressed in the cell, released in the gap: not a click on the cell either.
    if (Cell(cell) == Cell::Input || !acts) return;
    // The spies are emptied so the press-and-release below is counted on its own.
    connection.clear();
    output.clear();
    QTest::mousePress(box->viewport(), Qt::LeftButton, {}, at);
    // x = 186 lies in the gap (184..193) to the right of the cell that was pressed.
    QTest::mouseRelease(box->viewport(), Qt::LeftButton, {}, QPoint(item.left() + 186, at.y()));
    QCOMPARE(connection.size() + output.size(), 0);
}

// Only a whole decimal number from 1 to 15 places a record, with or without a leading zero. A
// sign, fraction, trailing text, empty value or a value out of range leaves the record out, shown
// here as p = 0.
void TstControlPanel::startupFill_data() {
    QTest::addColumn<QString>("posicao");
    QTest::addColumn<int>("p");  // 0: the record is left out
    QTest::newRow("two digits") << "07" << 7;
    QTest::newRow("one digit") << "7" << 7;
    QTest::newRow("fifteen") << "15" << 15;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("sixteen") << "16" << 0;
    QTest::newRow("negative") << "-3" << 0;
    QTest::newRow("text") << "abc" << 0;
    QTest::newRow("trailing text") << "7a" << 0;
    QTest::newRow("fraction") << "7.5" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TstControlPanel::startupFill() {
    QFETCH(QString, posicao);
    QFETCH(int, p);
    Panel f;
    // The second record at 03 is added after the one under test, so a left-out record can be seen
    // not to stop the records that follow it.
    f.df.addModule(module(QStringLiteral("Primeiro"), posicao));
    f.df.addModule(module(QStringLiteral("Depois"), QStringLiteral("03")));
    // Leftovers at position 12 that the start-up fill must clear.
    f.panel.setText(12, Cell::Input, 2, QStringLiteral("sobra"));
    f.panel.setCheck(12, 1, true);
    f.start();

    // The walk goes on after the record under test.
    QCOMPARE(f.panel.connectionText(3), desconectado(QStringLiteral("Depois")));
    QCOMPARE(f.st.Local_Selecionado[3], QStringLiteral("Depois"));
    for (int q = 1; q <= kPositions; ++q) {
        if (q == 3 || q == p) continue;
        QVERIFY2(f.blank(q), qPrintable(QStringLiteral("position %1").arg(q)));
        QVERIFY(f.st.Local_Selecionado[q].isEmpty());
        for (int n = 1; n <= 4; ++n) {
            // Positions without a record must leave the pulse flags false and the times zero in
            // the shared state as well as on screen.
            QVERIFY(!f.st.Bp[n][q]);
            QCOMPARE(f.st.Bp_tmp[n][q], 0);
        }
    }
    if (p == 0) return;
    QCOMPARE(f.panel.connectionText(p), QStringLiteral("Primeiro\rDesconectado"));
    QCOMPARE(f.st.Local_Selecionado[p], QStringLiteral("Primeiro"));
    for (int n = 1; n <= 4; ++n) {
        QCOMPARE(f.panel.text(p, Cell::Input, n), QStringLiteral("Primeiro E%1").arg(n));
        QCOMPARE(f.panel.text(p, Cell::Output, n), QStringLiteral("Primeiro S%1").arg(n));
        // Even 1-based outputs are checked, matching the module's pulse flags on 0-based odd
        // slots. Times are 10 × n, for example 30 for output 3.
        QCOMPARE(f.panel.checked(p, n), n % 2 == 0);
        QCOMPARE(f.st.Bp[n][p], n % 2 == 0);
        QCOMPARE(f.st.Bp_tmp[n][p], 10 * n);
    }
}

// "04" and "4" name the same position. The second record replaces the first completely, so the
// first record's all-pulse flags do not survive into output 1.
void TstControlPanel::laterDuplicateWins() {
    Panel f;
    test::ModuleRecord first = module(QStringLiteral("Primeiro"), QStringLiteral("04"));
    first.btp = {true, true, true, true};
    f.df.addModule(first);
    f.df.addModule(module(QStringLiteral("Segundo"), QStringLiteral("4")));
    f.start();
    QCOMPARE(f.panel.connectionText(4), desconectado(QStringLiteral("Segundo")));
    QCOMPARE(f.st.Local_Selecionado[4], QStringLiteral("Segundo"));
    QCOMPARE(f.panel.text(4, Cell::Output, 1), QStringLiteral("Segundo S1"));
    QVERIFY(!f.panel.checked(4, 1));
    QVERIFY(!f.st.Bp[1][4]);
    QCOMPARE(f.st.Bp_tmp[3][4], 30);
}

// One box at start-up names every record left off the panel and every
// position taken twice; the sound records are all shown.
void TstControlPanel::recordsThatCannotBeShownAreNamed() {
    // Each record is set up to trigger a different case. Ruim gets a non-integer time, Fora is out
    // of range, Depois is sound, and Repetido shares position 01 with Bom.
    Panel f;
    f.df.addModule(module(QStringLiteral("Bom"), QStringLiteral("01")));
    f.df.addModule(module(QStringLiteral("Ruim"), QStringLiteral("02")));
    f.df.addModule(module(QStringLiteral("Fora"), QStringLiteral("16")));
    f.df.addModule(module(QStringLiteral("Depois"), QStringLiteral("03")));
    f.df.addModule(module(QStringLiteral("Repetido"), QStringLiteral("1")));
    f.df.exec(QStringLiteral("UPDATE Bd_Valores SET BT1t = 'abc' WHERE Local = 'Ruim'"));
    f.panel.clearAllCells();
    // fillAtStartup returns the text of the single box rather than showing it here, so the test
    // can read it.
    const QString said = f.panel.fillAtStartup(f.valores, f.st);
    for (const QString& part :
         {QStringLiteral("\"Ruim\" (posição 02): 'abc' não é um valor inteiro válido para o campo BT1t"),
          QStringLiteral("\"Fora\": a posição \"16\" não é um número de 1 a 15."),
          QStringLiteral("A posição 01 tem mais de um cadastro: \"Bom\", \"Repetido\"")})
        QVERIFY2(said.contains(part), qPrintable(said));
    QVERIFY(!said.contains(QStringLiteral("Depois")));
    QVERIFY(f.blank(2));
    QCOMPARE(f.panel.connectionText(3), desconectado(QStringLiteral("Depois")));
    // Repetido is both named as a duplicate and shown at position 1, because the later record wins
    // as in laterDuplicateWins.
    QCOMPARE(f.panel.connectionText(1), desconectado(QStringLiteral("Repetido")));
    QVERIFY(f.panel.fillAtStartup(f.valores, f.st).contains(QStringLiteral("Ruim")));  // told again at a new start

    f.df.exec(QStringLiteral("DELETE FROM Bd_Valores WHERE Local IN ('Ruim', 'Fora', 'Repetido')"));
    // With only sound records left, the returned text is an empty QString.
    QCOMPARE(f.panel.fillAtStartup(f.valores, f.st), QString());
}

// A lamp file missing or damaged shows the built-in lamp, and one box names the file.
void TstControlPanel::unreadableLampFileGivesTheBuiltInPicture_data() {
    QTest::addColumn<bool>("present");
    QTest::newRow("missing") << false;
    QTest::newRow("not a picture") << true;
}
void TstControlPanel::unreadableLampFileGivesTheBuiltInPicture() {
    QFETCH(bool, present);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // All lamp files are written first and the InputOn file is then removed, so only that lamp is
    // missing or, when present is true, holds bytes that are not a picture.
    writeLampPictures(folder);
    const QString name = lampPath(folder, Lamp::InputOn);
    QVERIFY(QFile::remove(name));
    if (present) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("não é uma imagem");
    }
    // Messages go to the recorder while the sink is in scope, so the test can count them.
    MessageRecorder messages;
    ScopedMessageSink sink(&messages);
    QObject owner;
    // drawLampPicture is passed as the fallback drawer, and the comparison below expects its
    // output in place of the bad file.
    LampFiles lamps(folder, &owner, drawLampPicture);
    // Asking three times checks that the fallback is given on each call while, as the check below
    // requires, only one message is recorded. Both sides are converted to ARGB32 so the comparison
    // is by pixels, not by format.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(lamps.pixmap(Lamp::InputOn).toImage().convertToFormat(QImage::Format_ARGB32),
                 drawLampPicture(Lamp::InputOn).convertToFormat(QImage::Format_ARGB32));
    QVERIFY(!lamps.pixmap(Lamp::InputOff).isNull());
    QCOMPARE(messages.entries.size(), size_t(1));
    // The message names the file in native separators, for example with backslashes on Windows.
    QVERIFY2(messages.entries[0].text.contains(QDir::toNativeSeparators(name)), qPrintable(messages.entries[0].text));
}

void TstControlPanel::refreshKeepsConnectedPositions() {
    Panel f;
    f.df.addModule(module(QStringLiteral("Dois"), QStringLiteral("02")));
    f.df.addModule(module(QStringLiteral("Cinco"), QStringLiteral("05")));
    f.df.addModule(module(QStringLiteral("Nove"), QStringLiteral("09")));
    f.start();
    // Position 9 is connected and polled; 2 was lit earlier; 5 failed to connect.
    f.panel.setConnectionText(9, cellWithState(QStringLiteral("Nove"), estado::Conectado));
    f.panel.setConnectionText(5, cellWithState(QStringLiteral("Cinco"), estado::FalhaConexao));
    for (int p : {2, 9})
        for (int n = 1; n <= 4; ++n) {
            f.panel.showInput(p, n, true);
            f.panel.showOutput(p, n, true);
        }
    // A value different from the record's name, used below to show that the refresh leaves the
    // shared selection untouched.
    f.st.Local_Selecionado[5] = QStringLiteral("Antigo");

    // The record of 2 is deleted and output 1 of 9 renamed and made a pulse output.
    f.df.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = 'Dois'").arg(kValoresTable, col::Local));
    f.df.exec(QStringLiteral("UPDATE %1 SET %2 = 'Portão', %3 = 1, %4 = 25 WHERE %5 = 'Nove'")
                  .arg(kValoresTable, col::outputName(1), col::outputPulse(1), col::outputPulseTime(1), col::Local));
    // The predicate tells refresh which positions are connected, and here only position 9 is.
    f.panel.refresh(f.valores, f.st, [](int p) { return p == 9; });

    // Position 2 is not connected and its record is gone, so it is blanked. Its lamps return to
    // unlit with the file pictures, and its input text turns Silver.
    QVERIFY(f.blank(2));
    for (int n = 1; n <= 4; ++n) {
        QCOMPARE(f.panel.lamp(2, Cell::Input, n), Lamp::InputOff);
        QCOMPARE(f.panel.lamp(2, Cell::Output, n), Lamp::OutputOff);
        QCOMPARE(f.centre(2, Cell::Input, n), f.fileCentre(Lamp::InputOff));
        QCOMPARE(f.centre(2, Cell::Output, n), f.fileCentre(Lamp::OutputOff));
        QCOMPARE(f.panel.textColor(2, Cell::Input, n), cor::Silver);
    }
    QCOMPARE(f.st.Local_Selecionado[2], QStringLiteral("Dois"));  // the refresh never clears it

    // Position 5 is not connected, so it is refilled from its record, and the FalhaConexao text
    // goes back to Desconectado.
    QCOMPARE(f.panel.connectionText(5), desconectado(QStringLiteral("Cinco")));
    QCOMPARE(f.st.Local_Selecionado[5], QStringLiteral("Antigo"));
    QCOMPARE(f.panel.text(5, Cell::Input, 1), QStringLiteral("Cinco E1"));
    QCOMPARE(f.panel.lamp(5, Cell::Input, 1), Lamp::InputOff);

    // Position 9 keeps its connection text and lit lamps, yet picks up the renamed output, the
    // pulse flag and the 25 time from the record.
    QCOMPARE(f.panel.connectionText(9), QStringLiteral("Nove\rConectado"));
    QCOMPARE(f.panel.text(9, Cell::Output, 1), QStringLiteral("Portão"));
    QVERIFY(f.panel.checked(9, 1));
    QVERIFY(f.st.Bp[1][9]);
    QCOMPARE(f.st.Bp_tmp[1][9], 25);
    for (int n = 1; n <= 4; ++n) {
        QCOMPARE(f.panel.lamp(9, Cell::Input, n), Lamp::InputOn);
        QCOMPARE(f.panel.lamp(9, Cell::Output, n), Lamp::OutputOn);
        QCOMPARE(f.panel.textColor(9, Cell::Output, n), cor::SteelBlue);
    }
}

// q is the quantity selector's index. 0–4 show the first q + 1 positions, 5 shows ten, and 6 shows
// all fifteen with scroll bars. Each row runs after two different earlier layouts to show that the
// result does not depend on them.
void TstControlPanel::layout_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("q");
    QTest::addColumn<QList<int>>("visible");
    QTest::addColumn<bool>("bars");

    const QList<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int before : {0, 6}) {
        const QByteArray after = before == 0 ? " after 01" : " after >10";
        auto row = [&](const char* item) -> QTestData& {
            return QTest::newRow((QByteArray(item) + after).constData());
        };
        row("01") << before << 0 << QList<int>{1} << false;
        row("02") << before << 1 << QList<int>{1, 2} << false;
        row("03") << before << 2 << QList<int>{1, 2, 3} << false;
        row("04") << before << 3 << QList<int>{1, 2, 3, 4} << false;
        row("05") << before << 4 << QList<int>{1, 2, 3, 4, 5} << false;
        row(">5") << before << 5 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << false;
        row(">10") << before << 6 << all << true;
    }
    // No item chosen: the layout stays as it was.
    QTest::newRow("none after 02") << 1 << -1 << QList<int>{1, 2} << false;
    QTest::newRow("none after >10") << 6 << -1 << all << true;
    QTest::newRow("none at start") << -1 << -1 << all << false;
}

void TstControlPanel::layout() {
    QFETCH(int, before);
    QFETCH(int, q);
    QFETCH(QList<int>, visible);
    QFETCH(bool, bars);
    Panel f;
    // The earlier layout is applied first, then the one under test.
    f.panel.applyLayout(before);
    f.panel.applyLayout(q);
    for (int p = 1; p <= kPositions; ++p)
        QVERIFY2(f.panel.positionVisible(p) == visible.contains(p), qPrintable(QStringLiteral("position %1").arg(p)));
    // The lower box holds positions 6–10, so it is visible exactly when 6 is.
    QCOMPARE(f.panel.ListBoxBotoesInf()->isVisible(), visible.contains(6));
    QCOMPARE(f.panel.scrollBarsShown(), bars);
    // Visible columns stay in their places: 11 follows 5 directly.
    if (visible.contains(11)) QCOMPARE(f.panel.cellRect(11, Cell::Connection).topLeft(), QPoint(5 * 194, 0));
}

void TstControlPanel::lampPictures() {
    Panel f;
    // Before any lamp is loaded the cells show a built-in unlit lamp.
    QVERIFY(!f.panel.picture(1, Cell::Input, 1).isNull());
    QVERIFY(f.centre(1, Cell::Input, 1) != f.fileCentre(Lamp::InputOn));
    QCOMPARE(f.panel.lamp(1, Cell::Output, 2), Lamp::OutputOff);

    // dataChanged on the upper box's model counts redraws of its items.
    QSignalSpy changes(f.panel.ListBoxBotoesSup()->model(), &QAbstractItemModel::dataChanged);
    f.panel.showInput(1, 1, true);
    QCOMPARE(f.centre(1, Cell::Input, 1), f.fileCentre(Lamp::InputOn));
    QCOMPARE(f.panel.textColor(1, Cell::Input, 1), cor::SteelBlue);
    const int afterFirst = int(changes.size());
    QVERIFY(afterFirst >= 1);
    // The poll tick sets the same lamp again and again: nothing is redrawn.
    for (int i = 0; i < 5; ++i) f.panel.showInput(1, 1, true);
    QCOMPARE(int(changes.size()), afterFirst);

    // Output lamps are their own files.
    f.panel.showOutput(1, 2, true);
    QCOMPARE(f.panel.lamp(1, Cell::Output, 2), Lamp::OutputOn);
    QCOMPARE(f.centre(1, Cell::Output, 2), f.fileCentre(Lamp::OutputOn));
    // The connection cell keeps its plug.
    const QImage plug = f.panel.picture(1, Cell::Connection).toImage();
    // A lamp set on a connection cell is ignored, so its picture stays the plug captured above.
    f.panel.setLamp(1, Cell::Connection, 0, Lamp::InputOn);
    QCOMPARE(f.panel.picture(1, Cell::Connection).toImage(), plug);
}

namespace {
// A solid 24 × 24 image whose middle pixel is c, for comparison with centre().
QImage plain(const QColor& c) {
    QImage img(24, 24, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// Puts a new picture in place of a lamp file, the way `how` names.
bool putPicture(const QString& path, const QColor& c, const QString& how) {
    // Each mode reaches the file a different way, and together they exercise a file watcher that
    // must keep up with in-place writes, replacement by rename, and delete-then-create.
    if (how == u"renamed over") {
        // Written beside it, then renamed over it: the file gets a new number.
        const QString beside = path + QStringLiteral(".new");
        if (!plain(c).save(beside, "PNG")) return false;
        std::error_code err;
        // The error_code overload reports failure through err instead of throwing.
        std::filesystem::rename(beside.toStdString(), path.toStdString(), err);
        return !err;
    }
    // The && limits the removal to that one mode. "rewritten in place" falls through to a plain
    // save over the existing file.
    if (how == u"removed, then written again" && !QFile::remove(path)) return false;
    return plain(c).save(path, "PNG");
}
}  // namespace

// Two lamps, one input lit and one output unlit, crossed with three ways of replacing the file
// give six rows.
void TstControlPanel::replacedLampFileShows_data() {
    QTest::addColumn<Lamp>("lamp");
    QTest::addColumn<QString>("how");
    for (const QString& how : {QStringLiteral("rewritten in place"), QStringLiteral("renamed over"),
                               QStringLiteral("removed, then written again")}) {
        QTest::addRow("input lit, %s", qPrintable(how)) << Lamp::InputOn << how;
        QTest::addRow("output unlit, %s", qPrintable(how)) << Lamp::OutputOff << how;
    }
}

void TstControlPanel::replacedLampFileShows() {
    QFETCH(Lamp, lamp);
    QFETCH(QString, how);
    Panel f;
    // The lamp decides which cell kind and which lit state the shown() helper must set to make
    // that same lamp appear.
    const bool input = lamp == Lamp::InputOn || lamp == Lamp::InputOff;
    const bool lit = lamp == Lamp::InputOn || lamp == Lamp::OutputOn;
    const Cell cell = input ? Cell::Input : Cell::Output;
    // A lamp change on a cell (the poll tick sets all eight on every reply) and what the cell shows after it.
    auto shown = [&](int p) {
        if (input)
            f.panel.showInput(p, 2, lit);
        else
            f.panel.showOutput(p, 2, lit);
        return f.centre(p, cell, 2);
    };
    QCOMPARE(shown(1), f.fileCentre(lamp));
    const QString path = lampPath(f.df.path(), lamp);

    // Shown at a lamp change once the program has heard of the change, on
    // every cell that uses the file; twice, so the watch follows a new file
    // (the same size both times, written within moments: the file's stamp
    // need not change).
    for (const QColor& c : {QColor(220, 0, 0), QColor(0, 0, 200)}) {
        // QTRY_COMPARE retries because the watcher reports the change asynchronously. Position 3
        // is then compared at once, since it reads the same already-updated file.
        QVERIFY(putPicture(path, c, how));
        QTRY_COMPARE(shown(1), c);
        QCOMPARE(shown(3), c);
    }
    // An input lamp of another file keeps its own picture.
    f.panel.showInput(4, 1, !(input && lit));
    QVERIFY(f.centre(4, Cell::Input, 1) != QColor(0, 0, 200));
    // A file removed shows no picture at the next change.
    QVERIFY(QFile::remove(path));
    // Once the file is removed the cell ends up with a null picture, which centre() turns into an
    // invalid QColor.
    QTRY_COMPARE(shown(1), QColor());
}

void TstControlPanel::lampsOfAFolderNotThereAtStart() {
    // No watch can be set on a folder that is not there: every lamp change
    // looks at its file, so pictures put there later show at once (each of
    // another size: a rewrite within one tick of the file system's clock
    // keeps the modification time).
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/later/");
    // The panel is built on a folder that does not exist yet.
    ControlPanel panel(folder);
    panel.showInput(1, 1, true);
    // With no file there, the test expects a null picture rather than a drawn fallback.
    QVERIFY(panel.picture(1, Cell::Input, 1).isNull());
    QVERIFY(QDir().mkpath(folder));
    // The sides are 20 and then 24, so the second file differs in size from the first.
    int side = 20;
    for (const QColor& c : {QColor(220, 0, 0), QColor(0, 0, 200)}) {
        QImage img(side, side, QImage::Format_ARGB32);
        img.fill(c);
        side += 4;
        QVERIFY(img.save(lampPath(folder, Lamp::InputOn), "PNG"));
        // The picture is read straight after the lamp change, with no retry, so the new file must
        // be picked up on that change.
        panel.showInput(1, 1, true);
        const QImage shown = panel.picture(1, Cell::Input, 1).toImage();
        QVERIFY(!shown.isNull());
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), c);
    }
}

// Creates the application object the widgets need and runs every private slot, each data row in
// turn.
QTEST_MAIN(TstControlPanel)
#include "tst_controlpanel.moc"
