// What a poll tick repaints on a shown panel with every column in view: a reply
// that changed nothing repaints nothing, a changed lamp repaints its own cell
// on its list box and nothing under it, and the hidden report window never paints while its grid
// and caption keep up.

#include "link/linkharness.h"
#include "support/operatortexts.h"

#include "panel/reportwindow.h"

#include <QComboBox>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

using namespace r2t6;
using namespace r2t6::test;

namespace {

// Every paint event in the application, with the region it asked for.
class PaintLog : public QObject {
public:
    PaintLog() { qApp->installEventFilter(this); }
    ~PaintLog() override { qApp->removeEventFilter(this); }
    struct Paint {
        QWidget* widget;
        QRegion region;
    };
    QList<Paint> paints;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            paints.push_back({static_cast<QWidget*>(watched), static_cast<QPaintEvent*>(event)->region()});
        return false;
    }
    int count(const QWidget* w) const {
        int n = 0;
        for (const Paint& p : paints) n += p.widget == w ? 1 : 0;
        return n;
    }
    QString describe() const {
        QStringList out;
        for (const Paint& p : paints) {
            const QRect b = p.region.boundingRect();
            out << QStringLiteral("%1 %2,%3 %4x%5")
                       .arg(p.widget->objectName().isEmpty() ? QString::fromLatin1(p.widget->metaObject()->className())
                                                             : p.widget->objectName())
                       .arg(b.x())
                       .arg(b.y())
                       .arg(b.width())
                       .arg(b.height());
        }
        return out.join(QStringLiteral("; "));
    }
};

// The whole panel shown as on an operator's screen: ">10", all fifteen
// columns in view, modules at the given positions connected, timers stopped
// (the test drives the ticks).
struct ShownRig : Rig {
    explicit ShownRig(const QList<test::ModuleRecord>& modules) : Rig(modules) {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->ComboBox2->setCurrentIndex(6);
        w->ComboBox2ClosePopup();
        w->resize(2000, 870);
        spin(50);
    }
    // One tick of p once the module's reply is in, then the paints it caused.
    void tickAndPaint(int p) {
        tick(p, 40);
        spin(60);
    }
};

// A window whose every pixel tells where it is, so that a backdrop shifted,
// stale or of the wrong colour shows in the cells' gaps.
class PatternWindow : public QWidget {
public:
    static QRgb at(QPoint p) { return qRgb(p.x() % 251, p.y() % 241, (p.x() * 7 + p.y() * 13) % 256); }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter g(this);
        for (const QRect& r : e->region())
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) g.fillRect(x, y, 1, 1, QColor(at({x, y})));
    }
};

// Where the cells of a box leave the page showing (each cell's gap, a hidden
// cell whole), in the viewport's coordinates, as far as they are in view.
QList<QRect> pageShowing(QListWidget* box) {
    QList<QRect> out;
    for (int i = 0; i < box->count(); ++i) {
        QListWidgetItem* it = box->item(i);
        const QRect r = box->visualItemRect(it);
        const QRect part =
            it->isHidden() ? r : QRect(r.left() + kCellWidth, r.top(), kColumnPitch - kCellWidth, r.height());
        if (const QRect v = part & box->viewport()->rect(); !v.isEmpty()) out << v;
    }
    return out;
}

// The first pixel of those areas that differs from the window's own, or an empty string.
QString pageMismatch(QWidget* window, QListWidget* box) {
    const QImage shot = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    for (const QRect& r : pageShowing(box))
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QPoint w = box->viewport()->mapTo(window, QPoint(x, y));
                if (shot.pixel(w) != PatternWindow::at(w))
                    return QStringLiteral("at %1,%2: %3 instead of %4")
                        .arg(w.x())
                        .arg(w.y())
                        .arg(shot.pixel(w), 0, 16)
                        .arg(PatternWindow::at(w), 0, 16);
            }
    return {};
}

// A lamp picture whose every pixel differs, half transparent at the edges, of `size`.
QPixmap patternLamp(int size, int seed) {
    QImage img(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int edge = std::min({x, y, size - 1 - x, size - 1 - y});
            img.setPixel(x, y,
                         qRgba((x * 37 + seed) % 256, (y * 53 + seed) % 256, (x * y + seed) % 256,
                               edge < 3 ? 60 + 60 * edge : 255));
        }
    return QPixmap::fromImage(img);
}

}  // namespace

class TstPanelRepaint : public QObject {
    Q_OBJECT
private slots:
    void unchangedReplyRepaintsNothing_data();
    void unchangedReplyRepaintsNothing();
    void changedLampRepaintsOnlyItsCell_data();
    void changedLampRepaintsOnlyItsCell();
    void colourAloneRepaintsItsCell();
    void hiddenReportWindowDoesNotPaint();
    void cellBoxShowsThePageBehindIt();
    void lampPictureDrawnAsScaledInPlace_data();
    void lampPictureDrawnAsScaledInPlace();
    void cellTextDrawnAsDrawTextDraws_data();
    void cellTextDrawnAsDrawTextDraws();
};

void TstPanelRepaint::unchangedReplyRepaintsNothing_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<QString>("relays");
    QTest::newRow("upper box, first column, all lit") << 1 << "1111"
                                                      << "1111";
    QTest::newRow("lower box, mixed") << 6 << "1010"
                                      << "0110";
    QTest::newRow("upper box, last column, all unlit") << 15 << "0000"
                                                       << "0000";
}

void TstPanelRepaint::unchangedReplyRepaintsNothing() {
    QFETCH(int, position);
    QFETCH(QString, inputs);
    QFETCH(QString, relays);
    Simulator sim({QStringLiteral("0")});
    QVERIFY(sim.command(QStringLiteral("inputs 0 ") + inputs));
    QVERIFY(sim.command(QStringLiteral("relays 0 ") + relays));
    ShownRig rig({moduleAt(position, sim.port(0))});
    rig.connectQuiet(position);
    QListWidget* box = rig.panel().listBoxOf(position);
    QVERIFY(box->isVisible());
    // The operator's click left the connection cell selected; the first reply clears it.
    box->setCurrentItem(rig.panel().item(position, Cell::Connection));
    rig.tickAndPaint(position);
    rig.tickAndPaint(position);
    QVERIFY(box->selectedItems().isEmpty());
    const int recorded = rig.eventCount();
    spin(150);  // the paints of the first reply are done
    const int asked = sim.received(0).size();

    PaintLog log;
    for (int t = 0; t < 3; ++t) rig.tickAndPaint(position);
    QVERIFY2(sim.waitReceived(0, asked + 1), "a reply was taken in and answered while counting");
    QCOMPARE(rig.eventCount(), recorded);
    QVERIFY2(log.count(rig.panel().ListBoxBotoesSup()->viewport()) == 0 &&
                 log.count(rig.panel().ListBoxBotoesInf()->viewport()) == 0,
             qPrintable(log.describe()));
    // Nothing else in the window either.
    QVERIFY2(log.paints.isEmpty(), qPrintable(log.describe()));
    // The lamps still show the reply.
    for (int n = 1; n <= 4; ++n) {
        QCOMPARE(rig.panel().lamp(position, Cell::Input, n), inputs[n - 1] == u'1' ? Lamp::InputOn : Lamp::InputOff);
        QCOMPARE(rig.panel().lamp(position, Cell::Output, n), relays[n - 1] == u'1' ? Lamp::OutputOn : Lamp::OutputOff);
    }
}

void TstPanelRepaint::changedLampRepaintsOnlyItsCell_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("command");  // what changes at the module
    QTest::addColumn<int>("cell");         // Cell
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("lamp");  // Lamp shown afterwards
    QTest::newRow("input 1 lights, upper box") << 2 << "inputs 0 1000" << int(Cell::Input) << 1 << int(Lamp::InputOn);
    QTest::newRow("input 4 lights, last column")
        << 15 << "inputs 0 0001" << int(Cell::Input) << 4 << int(Lamp::InputOn);
    QTest::newRow("relay 3 on, lower box") << 8 << "relays 0 0010" << int(Cell::Output) << 3 << int(Lamp::OutputOn);
}

void TstPanelRepaint::changedLampRepaintsOnlyItsCell() {
    QFETCH(int, position);
    QFETCH(QString, command);
    QFETCH(int, cell);
    QFETCH(int, n);
    QFETCH(int, lamp);
    Simulator sim({QStringLiteral("0")});
    ShownRig rig({moduleAt(position, sim.port(0))});
    rig.connectQuiet(position);
    rig.tickAndPaint(position);
    rig.tickAndPaint(position);
    QVERIFY(sim.command(command));
    rig.tickAndPaint(position);  // the reply in flight still has the old state
    spin(150);

    PaintLog log;
    for (int t = 0; t < 10 && rig.panel().lamp(position, Cell(cell), n) != Lamp(lamp); ++t) rig.tickAndPaint(position);
    QCOMPARE(rig.panel().lamp(position, Cell(cell), n), Lamp(lamp));
    QCOMPARE(rig.panel().textColor(position, Cell(cell), n), cor::SteelBlue);

    // The changed cell is painted by its list box alone, inside the cell:
    // nothing under it (window, tab widget, page) paints the same pixels again.
    QListWidget* box = rig.panel().listBoxOf(position);
    QListWidgetItem* item = rig.panel().item(position, Cell(cell), n);
    const QRect cellRect = box->visualItemRect(item);
    QVERIFY2(log.count(box->viewport()) >= 1, "the changed cell is painted");
    qint64 pixels = 0;
    for (const PaintLog::Paint& p : log.paints) {
        QVERIFY2(p.widget == box->viewport(), qPrintable(log.describe()));
        QVERIFY2(cellRect.contains(p.region.boundingRect()), qPrintable(log.describe()));
        for (const QRect& r : p.region) pixels += qint64(r.width()) * r.height();
    }
    // Once, not once per lamp and colour set by the tick.
    QVERIFY2(pixels <= qint64(cellRect.width()) * cellRect.height(), qPrintable(log.describe()));
    // An input change is recorded: into the grid of the hidden report window, without painting it.
    if (Cell(cell) == Cell::Input) {
        const EventGrid* grid = rig.w->reportWindow().StringGrid1;
        QCOMPARE(grid->text(rig.st().Num_evento - 1, 2), QStringLiteral("Casa: E%1-ON").arg(n));
    }
}

// A reply that changes a cell's text colour and not its lamp (an output the
// operator's click left in black, on again at the module) still repaints the
// cell: the colour is not left to ride along with a lamp change.
void TstPanelRepaint::colourAloneRepaintsItsCell() {
    Simulator sim({QStringLiteral("0")});
    QVERIFY(sim.command(QStringLiteral("relays 0 0100")));
    ShownRig rig({moduleAt(3, sim.port(0))});
    rig.connectQuiet(3);
    rig.tickAndPaint(3);
    rig.tickAndPaint(3);
    QCOMPARE(rig.panel().lamp(3, Cell::Output, 2), Lamp::OutputOn);
    rig.panel().setTextColor(3, Cell::Output, 2, cor::Black);
    spin(150);

    PaintLog log;
    rig.tickAndPaint(3);
    QCOMPARE(rig.panel().textColor(3, Cell::Output, 2), cor::SteelBlue);
    QListWidget* box = rig.panel().listBoxOf(3);
    const QRect cellRect = box->visualItemRect(rig.panel().item(3, Cell::Output, 2));
    bool painted = false;
    for (const PaintLog::Paint& p : log.paints) painted |= p.widget == box->viewport() && p.region.intersects(cellRect);
    QVERIFY2(painted, qPrintable(log.describe()));
}

void TstPanelRepaint::hiddenReportWindowDoesNotPaint() {
    // A stream of input records while the report window is hidden: nothing of
    // it paints, yet shown afterwards it has the caption, the rows and the
    // selection of the latest event.
    Simulator sim({QStringLiteral("0")});
    ShownRig rig({moduleAt(4, sim.port(0))});
    ReportWindow& report = rig.w->reportWindow();
    QVERIFY(report.isHidden());
    rig.connectQuiet(4);
    PaintLog log;
    for (int k = 0; k < 6; ++k) {
        QVERIFY(sim.command(QStringLiteral("inputs 0 ") + (k % 2 ? QStringLiteral("0101") : QStringLiteral("1010"))));
        rig.tickAndPaint(4);
        rig.tickAndPaint(4);
    }
    for (const PaintLog::Paint& p : log.paints) QVERIFY2(p.widget->window() != &report, qPrintable(log.describe()));

    const int last = rig.st().Num_evento - 1;
    QVERIFY(last > 4);
    QCOMPARE(report.windowTitle(), test::texto::kCaption + QString::number(last));
    QCOMPARE(report.selectedRow(), last);
    QCOMPARE(report.StringGrid1->text(last, 0), QString::number(last));
    QString stored;
    for (const QVariantMap& r : rig.folder.rows(kEventosTable))
        if (r.value(col::Indice).toInt() == last) stored = r.value(col::Descricao).toString();
    QVERIFY(!stored.isEmpty());
    QCOMPARE(report.StringGrid1->text(last, 2), stored);

    // Shown: the latest row is in view and selected.
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    QCOMPARE(report.windowTitle(), test::texto::kCaption + QString::number(last));
    const QRect rowRect = report.StringGrid1->visualRect(report.StringGrid1->model()->index(last, 0));
    QVERIFY(report.StringGrid1->viewport()->rect().intersects(rowRect));
    QCOMPARE(report.selectedRow(), last);
}

// The cells paint the page behind them themselves: what shows between and
// around them is the page, pixel for pixel, when shown, after a changed cell,
// after the box scrolled and after the window was resized.
void TstPanelRepaint::cellBoxShowsThePageBehindIt() {
    PatternWindow window;
    CellDelegate delegate;
    QListWidget* box = makeCellBox(QStringLiteral("box"), &delegate, &window);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (int i = 0; i < 12; ++i) {
        auto* it = new QListWidgetItem(QStringLiteral("CELA %1").arg(i), box);
        it->setSizeHint(QSize(kColumnPitch, kCellHeight));
        it->setData(Qt::DecorationRole, paleLamp());
        it->setForeground(QColor(Qt::darkBlue));
    }
    box->item(4)->setHidden(true);
    box->setGeometry(17, 23, 500, 3 * kCellHeight + 40);  // three rows a column, columns beyond the width
    window.resize(560, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    spin(50);
    QCOMPARE(pageMismatch(&window, box), QString());

    PaintLog log;
    box->item(3)->setForeground(QColor(Qt::red));
    spin(50);
    QVERIFY2(!log.paints.isEmpty(), "the changed cell is painted");
    for (const PaintLog::Paint& p : log.paints) QVERIFY2(p.widget == box->viewport(), qPrintable(log.describe()));
    QCOMPARE(pageMismatch(&window, box), QString());

    box->horizontalScrollBar()->setValue(60);
    spin(50);
    QVERIFY(box->visualItemRect(box->item(0)).left() < 0);
    QCOMPARE(pageMismatch(&window, box), QString());

    box->move(40, 11);
    window.resize(600, 220);
    spin(50);
    box->viewport()->update();
    spin(50);
    QCOMPARE(pageMismatch(&window, box), QString());
}

void TstPanelRepaint::lampPictureDrawnAsScaledInPlace_data() {
    QTest::addColumn<int>("size");         // of the lamp file's picture; the icon is 22
    QTest::addColumn<QPoint>("cell");      // where the cell lies
    QTest::addColumn<QTransform>("view");  // the painter's, on top
    QTest::addColumn<bool>("replaced");    // a picture of the same size drawn first

    const QTransform none;
    QTest::newRow("lamp file, first cell") << 24 << QPoint(0, 0) << none << false;
    QTest::newRow("lamp file, a cell further on") << 24 << QPoint(3 * kColumnPitch, 5 * kCellHeight) << none << false;
    QTest::newRow("lamp file, odd place") << 24 << QPoint(7, 13) << none << false;
    QTest::newRow("lamp file replaced by another") << 24 << QPoint(kColumnPitch, 0) << none << true;
    QTest::newRow("larger picture") << 48 << QPoint(kColumnPitch, kCellHeight) << none << false;
    QTest::newRow("smaller picture") << 16 << QPoint(0, kCellHeight) << none << false;
    QTest::newRow("icon size") << 22 << QPoint(5, 9) << none << false;
    QTest::newRow("half a pixel off") << 24 << QPoint(kColumnPitch, 0) << QTransform::fromTranslate(0.5, 0.25) << false;
    QTest::newRow("scaled 150 %") << 24 << QPoint(kColumnPitch, kCellHeight) << QTransform::fromScale(1.5, 1.5)
                                  << false;
}

// The cell draws a lamp picture exactly as scaling it into the icon's place
// would, wherever the cell lies and whatever the painter does, and a picture
// that replaced another shows itself.
void TstPanelRepaint::lampPictureDrawnAsScaledInPlace() {
    QFETCH(int, size);
    QFETCH(QPoint, cell);
    QFETCH(QTransform, view);
    QFETCH(bool, replaced);

    QListWidget box;
    auto* item = new QListWidgetItem(QString(), &box);
    item->setForeground(QColor(Qt::darkBlue));
    CellDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(cell, QSize(kColumnPitch, kCellHeight));
    option.font = box.font();
    const QPixmap lamp = patternLamp(size, 11);

    auto background = [] {
        QImage img(4 * kColumnPitch, 8 * kCellHeight, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, PatternWindow::at({x, y}));
        return img;
    };
    auto drawn = [&](const QPixmap& picture) {
        QImage img = background();
        item->setData(Qt::DecorationRole, picture);
        QPainter g(&img);
        g.setTransform(view);
        delegate.paint(&g, option, box.model()->index(0, 0));
        return img;
    };
    if (replaced) drawn(patternLamp(size, 99));
    const QImage got = drawn(lamp);

    QImage want = background();
    {
        QPainter g(&want);
        g.setTransform(view);
        g.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        g.drawPixmap(lampRect(option.rect), lamp);
    }
    QCOMPARE(got, want);
    // And again, as the next paint of the cell finds it.
    QCOMPARE(drawn(lamp), want);
}

void TstPanelRepaint::cellTextDrawnAsDrawTextDraws_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QSize>("size");       // of the text's rectangle
    QTest::addColumn<QTransform>("view");  // the painter's
    QTest::addColumn<int>("direction");    // Qt::LayoutDirection

    QFont cell;
    cell.setPixelSize(11);
    cell.setBold(true);
    QFont points(QStringLiteral("DejaVu Serif"));
    points.setPointSizeF(9.5);
    QFont underlined = cell;
    underlined.setUnderline(true);
    const QSize one(150, 31);
    const QTransform none;
    const int ltr = Qt::LeftToRight;
    QTest::newRow("input name") << QStringLiteral("Portão da frente") << cell << one << none << ltr;
    QTest::newRow("name that wraps") << QStringLiteral("Depósito de materiais e ferramentas") << cell << one << none
                                     << ltr;
    QTest::newRow("three lines cut at the bottom")
        << QStringLiteral("Almoxarifado central do segundo andar, sala dos fundos") << cell << one << none << ltr;
    QTest::newRow("lines well past the bottom")
        << QStringLiteral(
               "Almoxarifado central do segundo andar, sala dos fundos, junto à escada de emergência do bloco B")
        << cell << one << none << ltr;
    QTest::newRow("a word wider than the cell")
        << QStringLiteral("Sala_de_máquinas_do_subsolo_número_dois") << cell << one << none << ltr;
    QTest::newRow("connection cell, location and state")
        << QStringLiteral("Recepção\nDesconectado") << cell << one << none << ltr;
    QTest::newRow("carriage return and tab") << QStringLiteral("Sala\r1\tfundos") << cell << one << none << ltr;
    QTest::newRow("spaces only") << QStringLiteral("   ") << cell << one << none << ltr;
    QTest::newRow("narrow rectangle") << QStringLiteral("Portaria") << cell << QSize(9, 31) << none << ltr;
    QTest::newRow("point-size font") << QStringLiteral("Garagem coberta") << points << one << none << ltr;
    QTest::newRow("underlined font") << QStringLiteral("Garagem") << underlined << one << none << ltr;
    QTest::newRow("half a pixel off") << QStringLiteral("Portão da frente") << cell << one
                                      << QTransform::fromTranslate(0.5, 0.25) << ltr;
    QTest::newRow("scaled 150 %") << QStringLiteral("Depósito de materiais e ferramentas") << cell << one
                                  << QTransform::fromScale(1.5, 1.5) << ltr;
    QTest::newRow("right to left") << QStringLiteral("Portaria") << cell << one << none << int(Qt::RightToLeft);
    QTest::newRow("direction left to the text")
        << QStringLiteral("Portaria") << cell << one << none << int(Qt::LayoutDirectionAuto);
}

// A cell's text is drawn from a kept layout exactly as drawText draws it, the
// first time and again from what was kept, wherever the cell lies and in
// whatever ink.
void TstPanelRepaint::cellTextDrawnAsDrawTextDraws() {
    QFETCH(QString, text);
    QFETCH(QFont, font);
    QFETCH(QSize, size);
    QFETCH(QTransform, view);
    QFETCH(int, direction);

    KeptTexts kept;
    auto draw = [&](const QPoint& at, QRgb ink, bool fromKept) {
        QImage img(3 * kColumnPitch, 4 * kCellHeight, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, PatternWindow::at({x, y}));
        QPainter g(&img);
        g.setTransform(view);
        g.setRenderHint(QPainter::Antialiasing);
        g.setLayoutDirection(Qt::LayoutDirection(direction));
        g.setPen(QColor::fromRgba(ink));
        g.setFont(font);
        const QRect r(at, size);
        if (fromKept)
            kept.draw(g, r, text);
        else
            g.drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text);
        return img;
    };
    const struct {
        QPoint at;
        QRgb ink;
    } paints[] = {{{28, 0}, 0xff4682b4}, {{2 * kColumnPitch + 28, 3 * kCellHeight}, 0xffc0c0c0}, {{7, 13}, 0xff4682b4}};
    for (const auto& p : paints) {
        const QImage want = draw(p.at, p.ink, false);
        QCOMPARE(draw(p.at, p.ink, true), want);
    }
    QVERIFY(kept.size() <= 1);
}

QTEST_MAIN(TstPanelRepaint)
#include "tst_panelrepaint.moc"
