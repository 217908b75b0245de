/*
 * Builds the control panel's two list boxes, ten columns above and five below, with one column per
 * position: a connection cell, then input cells, then output cells. Impl keeps each cell's item,
 * lamp, colour and picture key, so setters reach an item only on a real change. Mouse filters on
 * both viewports tell a cell from the gap beside it, and only a press and release on one cell emit
 * connectionClicked or outputClicked. fillAtStartup and refresh show the module records through
 * walkRecords and gather their problems as messages; applyLayout shows or hides positions by a
 * stored quantity.
 */
#include "panel/controlpanel.h"

#include "panel/lampfiles.h"
#include "storage/modulerecords.h"
#include "storage/table.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <array>

namespace r2t6 {

namespace {
// Vertical layout in pixels: the upper box covers y 8 to 308, and the lower box starts 12 below
// it, at 320, and is 296 tall.
constexpr int kSupTop = 8;
constexpr int kSupHeight = 300;
constexpr int kBandGap = 12;
constexpr int kInfHeight = 296;
constexpr int kSlotsPerPosition = 1 + 2 * kItems;  // connection, inputs 1..4, outputs 1..4

// Slot of a cell within its position: the connection is 0, input n is n, and output n is kItems +
// n, so output 2 is slot 6 when kItems is 4. Callers check validCell first; -1 is reached only by
// a Cell value outside the three.
int slotOf(Cell cell, int n) {
    switch (cell) {
        case Cell::Connection:
            return 0;
        case Cell::Input:
            return n;
        case Cell::Output:
            return kItems + n;
    }
    return -1;
}

// A connection cell accepts any n, while inputs and outputs need n from 1 to kItems; every cell
// lookup in Impl goes through this test, so bad arguments give null rather than an index out of
// range.
bool validCell(int p, Cell cell, int n) {
    return isPosition(p) &&
           (cell == Cell::Connection || ((cell == Cell::Input || cell == Cell::Output) && n >= 1 && n <= kItems));
}

QString cellName(int p, Cell cell, int n) {
    switch (cell) {
        case Cell::Connection:
            return connectionCellName(p);
        case Cell::Input:
            return inputCellName(p, n);
        case Cell::Output:
            return outputCellName(p, n);
    }
    return {};
}

// Position of the current record; 0 leaves the record out of the panel.
int recordPosition(const Table& t) { return positionFromText(t.asText(col::Posicao_tela)); }
}  // namespace

// What a module record shows at its position.
struct ControlPanel::RecordCells {
    QString local;
    // Indexed by item number from 1, so index 0 stays unused.
    std::array<QString, kItems + 1> inputs, outputs;
    std::array<bool, kItems + 1> pulse{};
    std::array<int, kItems + 1> pulseTime{};
};

// Reads the whole record first, so a value that cannot be read leaves its position untouched.
ControlPanel::RecordCells ControlPanel::readRecord(const Table& t) {
    RecordCells r;
    r.local = t.asText(col::Local);
    for (int n = 1; n <= kItems; ++n) {
        r.inputs[n] = t.asText(col::inputName(n));
        r.outputs[n] = t.asText(col::outputName(n));
        r.pulse[n] = t.asBool(col::outputPulse(n));
        r.pulseTime[n] = t.asInt(col::outputPulseTime(n));
    }
    return r;
}

struct ControlPanel::Impl {
    // The panel's own record of what a cell shows, compared before anything reaches the item.
    // pixmapKey is the cache key of the picture last set, so a lamp picture that is replaced under
    // the same Lamp still counts as a change.
    struct CellState {
        QListWidgetItem* item = nullptr;
        Lamp lamp = Lamp::InputOff;
        Argb color = cor::SteelBlue;
        qint64 pixmapKey = 0;
    };

    Impl(const QString& dataFolder, QObject* owner, LampDrawing builtIn)
        : lamps(dataFolder, owner, std::move(builtIn)) {}

    LampFiles lamps;
    CellDelegate* delegate = nullptr;
    // Indexed [position][slot]; row 0 is unused because positions start at 1.
    std::array<std::array<CellState, kSlotsPerPosition>, kPositions + 1> cells;

    CellState* cell(int p, Cell c, int n) { return validCell(p, c, n) ? &cells[p][slotOf(c, n)] : nullptr; }
    const CellState* cell(int p, Cell c, int n) const { return validCell(p, c, n) ? &cells[p][slotOf(c, n)] : nullptr; }
};

ControlPanel::ControlPanel(const QString& dataFolder, QWidget* parent, LampDrawing builtIn)
    : QWidget(parent), d(std::make_unique<Impl>(dataFolder, this, std::move(builtIn))) {
    setObjectName(QStringLiteral("Controlar"));
    // One delegate, owned by the panel, paints both boxes, so its kept texts and scaled lamps are
    // shared between them.
    d->delegate = new CellDelegate(this);
    sup_ = makeCellBox(QStringLiteral("ListBoxBotoesSup"), d->delegate, this);
    inf_ = makeCellBox(QStringLiteral("ListBoxBotoesInf"), d->delegate, this);

    const QPixmap plug = plugIcon();
    const QPixmap pale = paleLamp();
    const QBrush steel(QColor::fromRgba(cor::SteelBlue));
    // Items are added position by position in slot order. With top-to-bottom flow and wrapping,
    // the 300-pixel box holds nine 31-pixel cells, so each position fills one column; for example
    // s = 6 gives the output with n = 2.
    auto build = [&](ListBox which, QListWidget* box, int columns) {
        for (int column = 1; column <= columns; ++column) {
            const int p = positionAt(which, column);
            for (int s = 0; s < kSlotsPerPosition; ++s) {
                const Cell c = s == 0 ? Cell::Connection : (s <= kItems ? Cell::Input : Cell::Output);
                const int n = s == 0 ? 0 : (s <= kItems ? s : s - kItems);
                auto* it = new QListWidgetItem(box);
                // One column pitch wide: the delegate paints only the left kCellWidth, and the
                // rest is the gap between columns.
                it->setSizeHint(QSize(kColumnPitch, kCellHeight));
                it->setData(PositionRole, p);
                it->setData(CellRole, int(c));
                it->setData(NumberRole, n);
                it->setData(NameRole, cellName(p, c, n));
                it->setData(CheckRole, false);
                it->setForeground(steel);
                it->setData(Qt::DecorationRole, c == Cell::Connection ? plug : pale);
                // Input cells only show; the others answer a click.
                it->setFlags(c == Cell::Input ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                // Stored at the same [p][s] that slotOf computes for this cell, so later lookups
                // find this item.
                Impl::CellState& st = d->cells[p][s];
                st.item = it;
                st.lamp = c == Cell::Output ? Lamp::OutputOff : Lamp::InputOff;
            }
        }
    };
    build(ListBox::Sup, sup_, 10);
    build(ListBox::Inf, inf_, 5);

    // One handler for the 15 connection cells and the 60 output cells.
    auto clicked = [this](QListWidgetItem* it) {
        // The view reports a click on the whole item, gap included, and keeps the
        // item pressed before when a press lands in a gap: only a press and a
        // release on this same cell act.
        if (it != pressedCell_ || it != releasedCell_) return;
        // Input cells reach this point too, but neither branch below takes them, so they emit
        // nothing.
        const int p = it->data(PositionRole).toInt();
        const Cell c = Cell(it->data(CellRole).toInt());
        if (c == Cell::Connection) emit connectionClicked(p);
        if (c == Cell::Output) emit outputClicked(p, it->data(NumberRole).toInt());
    };
    // Both boxes share one handler and the members pressedCell_ and releasedCell_, which
    // eventFilter sets.
    connect(sup_, &QListWidget::itemClicked, this, clicked);
    connect(inf_, &QListWidget::itemClicked, this, clicked);
    // A viewport's filter runs before the view handles the mouse event, so releasedCell_ is
    // already set when the view emits itemClicked on the release.
    sup_->viewport()->installEventFilter(this);
    inf_->viewport()->installEventFilter(this);
    placeBoxes();
}

ControlPanel::~ControlPanel() = default;

void ControlPanel::placeBoxes() {
    // Both boxes take the panel's full width and keep fixed heights, so a resize changes only
    // their width.
    sup_->setGeometry(0, kSupTop, width(), kSupHeight);
    inf_->setGeometry(0, kSupTop + kSupHeight + kBandGap, width(), kInfHeight);
}

void ControlPanel::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeBoxes();
}

bool ControlPanel::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type type = e->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, e);
    // Only the two viewports are examined; events for any other watched object pass straight
    // through.
    QListWidget* box = watched == sup_->viewport() ? sup_ : (watched == inf_->viewport() ? inf_ : nullptr);
    if (!box) return QWidget::eventFilter(watched, e);
    // Each item is a column pitch wide; its cell is the left kCellWidth of it.
    const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
    const QModelIndex index = box->indexAt(at);
    // With a pitch of 194 and a cell width of 184, a click at x 380 lands in the item whose left
    // edge is 194: 380 − 194 = 186 ≥ 184, so it falls in the gap.
    const bool inGap = index.isValid() && at.x() - box->visualRect(index).left() >= kCellWidth;
    // Null in the gap or where there is no item, and a null never equals a clicked item.
    QListWidgetItem* const cell = inGap ? nullptr : box->itemAt(at);
    if (type == QEvent::MouseButtonRelease) {
        // Let the view finish its press; the click handler looks at where it ended.
        releasedCell_ = cell;
        return QWidget::eventFilter(watched, e);
    }
    // A double click also counts as a press here.
    pressedCell_ = cell;
    // A press in the gap neither selects nor starts a click.
    return inGap || QWidget::eventFilter(watched, e);
}

// Null for a number that is not a position.
QListWidget* ControlPanel::listBoxOf(int p) const {
    if (!isPosition(p)) return nullptr;
    return placeOf(p).box == ListBox::Inf ? inf_ : sup_;
}

QListWidgetItem* ControlPanel::item(int p, Cell cell, int n) const {
    const Impl::CellState* c = d->cell(p, cell, n);
    return c ? c->item : nullptr;
}

// A linear search over every item, upper box first; the first cell with that name is returned.
QListWidgetItem* ControlPanel::findCell(const QString& name) const {
    for (QListWidget* box : {sup_, inf_})
        for (int i = 0; i < box->count(); ++i)
            if (box->item(i)->data(NameRole).toString() == name) return box->item(i);
    return nullptr;
}

// In the coordinates of the cell's list box: the item's visual rectangle cut to the painted cell
// width and shifted by the viewport's offset within the box.
QRect ControlPanel::cellRect(int p, Cell cell, int n) const {
    QListWidgetItem* it = item(p, cell, n);
    if (!it) return {};
    QRect r = it->listWidget()->visualItemRect(it);
    r.setWidth(kCellWidth);
    return r.translated(it->listWidget()->viewport()->pos());
}

QString ControlPanel::text(int p, Cell cell, int n) const {
    QListWidgetItem* it = item(p, cell, n);
    return it ? it->text() : QString();
}

void ControlPanel::setText(int p, Cell cell, int n, const QString& text) {
    QListWidgetItem* it = item(p, cell, n);
    // An unchanged text is not set again, so the view gets no data change and does not repaint the
    // cell.
    if (it && it->text() != text) it->setText(text);
}

namespace {
qint64 pictureKey(const QPixmap& pm) { return pm.isNull() ? -1 : pm.cacheKey(); }
}  // namespace

void ControlPanel::setTextColor(int p, Cell cell, int n, Argb argb) {
    // A colour change alone: with no lamp, the helper changes only the foreground.
    setTextColorAndLamp(p, cell, n, argb, std::nullopt);
}

void ControlPanel::setLamp(int p, Cell cell, int n, Lamp lamp) {
    const Impl::CellState* c = d->cell(p, cell, n);
    // Passing the stored colour makes the colour step a no-op, so only the lamp can change.
    if (c) setTextColorAndLamp(p, cell, n, c->color, lamp);
}

void ControlPanel::setTextColorAndLamp(int p, Cell cell, int n, Argb argb, Lamp lamp) {
    setTextColorAndLamp(p, cell, n, argb, std::optional<Lamp>(lamp));
}

// The poll tick sets every colour and lamp on every reply; only a real change
// reaches the item, and a change of both reaches it as one: the colour goes in
// unannounced and the lamp's change tells the view, which finds the cell and
// marks it for painting once instead of twice. The item changes as a whole
// before it is painted, never by halves.
void ControlPanel::setTextColorAndLamp(int p, Cell cell, int n, Argb argb, std::optional<Lamp> lamp) {
    Impl::CellState* c = d->cell(p, cell, n);
    if (!c) return;
    // Connection cells never take a lamp picture: pm stays null, lit stays false, and only the
    // colour can change.
    const QPixmap* pm = lamp && cell != Cell::Connection ? &d->lamps.pixmap(*lamp) : nullptr;
    // Lit when the lamp differs, or when the lamp is the same but its picture now has a different
    // cache key.
    const bool lit = pm && (c->lamp != *lamp || c->pixmapKey != pictureKey(*pm));
    if (c->color != argb) {
        c->color = argb;
        std::optional<QSignalBlocker> quiet;
        // The blocker lasts only to the end of this block, so the setData below is announced and
        // repaints the cell with both changes.
        if (lit) quiet.emplace(c->item->listWidget()->model());
        c->item->setForeground(QBrush(QColor::fromRgba(argb)));
    }
    if (!lit) return;
    c->lamp = *lamp;
    c->pixmapKey = pictureKey(*pm);
    c->item->setData(Qt::DecorationRole, *pm);
}

void ControlPanel::setCheck(int p, int n, bool checked) {
    QListWidgetItem* it = item(p, Cell::Output, n);
    // Check marks exist only on output cells, and an unchanged mark is not set again.
    if (it && it->data(CheckRole).toBool() != checked) it->setData(CheckRole, checked);
}

void ControlPanel::clearSelection(int p) {
    // Clears the selection of the whole box that holds p; with single selection, that is whichever
    // cell in the box was selected.
    if (QListWidget* box = listBoxOf(p)) box->clearSelection();
}

bool ControlPanel::checked(int p, int n) const {
    QListWidgetItem* it = item(p, Cell::Output, n);
    return it && it->data(CheckRole).toBool();
}

Argb ControlPanel::textColor(int p, Cell cell, int n) const {
    const Impl::CellState* c = d->cell(p, cell, n);
    // Steel blue and InputOff are also the answers for invalid arguments.
    return c ? c->color : cor::SteelBlue;
}

Lamp ControlPanel::lamp(int p, Cell cell, int n) const {
    const Impl::CellState* c = d->cell(p, cell, n);
    return c ? c->lamp : Lamp::InputOff;
}

QPixmap ControlPanel::picture(int p, Cell cell, int n) const {
    QListWidgetItem* it = item(p, cell, n);
    return it ? it->data(Qt::DecorationRole).value<QPixmap>() : QPixmap();
}

void ControlPanel::clearAllCells() {
    for (int p = 1; p <= kPositions; ++p) clearPosition(p);
}

// Only texts and check marks are emptied; colours, lamps and the PainelState arrays stay as they
// were.
void ControlPanel::clearPosition(int p) {
    setConnectionText(p, QString());
    for (int n = 1; n <= kItems; ++n) {
        setText(p, Cell::Input, n, QString());
        setText(p, Cell::Output, n, QString());
        setCheck(p, n, false);
    }
}

// Pulse flags and times go into st indexed [n][p], and each pulse flag also sets its output's
// check mark. The connection text is left to the callers.
void ControlPanel::showRecord(int p, const RecordCells& r, PainelState& st) {
    for (int n = 1; n <= kItems; ++n) {
        setText(p, Cell::Input, n, r.inputs[n]);
        setText(p, Cell::Output, n, r.outputs[n]);
        st.Bp[n][p] = r.pulse[n];
        setCheck(p, n, r.pulse[n]);
        st.Bp_tmp[n][p] = r.pulseTime[n];
    }
}

void ControlPanel::walkRecords(Table& valores, const std::function<void(int, const RecordCells&)>& show,
                               QStringList& problems) {
    valores.refresh();
    // Lets records that share a position be counted and reported once the table has been walked.
    std::array<QStringList, kPositions + 1> holders;  // the records at each position, in table order
    forEachModuleRecord(valores, [&](Table& t) {
        const QString local = t.asText(col::Local);
        const int p = recordPosition(t);
        // A record without a valid position is reported and skipped; returning true continues the
        // walk.
        if (!p) {
            problems << QStringLiteral("\"%1\": a posição \"%2\" não é um número de 1 a 15.")
                            .arg(local, t.asText(col::Posicao_tela));
            return true;
        }
        // One record that cannot be read is named and left out; the others are shown.
        try {
            // The local is added only after show returns, so a record whose read throws is not
            // counted at its position. A later record at the same position writes over the earlier
            // one's cells.
            show(p, readRecord(t));
            holders[p] << local;
        } catch (const StorageError& e) {
            // Position shown with two digits, so 7 appears as "07".
            problems << QStringLiteral("\"%1\" (posição %2): %3")
                            .arg(local, QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0')), e.text());
        }
        return true;
    });
    for (int p = 1; p <= kPositions; ++p)
        if (holders[p].size() > 1)
            problems << QStringLiteral("A posição %1 tem mais de um cadastro: \"%2\"; o painel mostra o último.")
                            .arg(p, 2, 10, QLatin1Char('0'))
                            .arg(holders[p].join(QStringLiteral("\", \"")));
}

QString ControlPanel::fillAtStartup(Table& valores, PainelState& st) {
    // Every lamp file looked at now: one that cannot be read is told of at
    // start-up, not first when an input becomes active.
    for (Lamp l : {Lamp::InputOn, Lamp::InputOff, Lamp::OutputOn, Lamp::OutputOff}) d->lamps.pixmap(l);
    QStringList problems;
    walkRecords(
        valores,
        [&](int p, const RecordCells& r) {
            // Only start-up sets the selected location; refresh leaves Local_Selecionado as it is.
            st.Local_Selecionado[p] = r.local;
            setConnectionText(p, cellWithState(r.local, estado::Desconectado));
            showRecord(p, r, st);
        },
        problems);
    if (problems.isEmpty()) return QString();
    // Empty when there were no problems; otherwise the problem lines are joined by carriage
    // returns.
    return QStringLiteral(
               "Cadastros de módulos com problema no banco de dados:\r\r%1\r\rCorrija-os na aba "
               "CONFIGURAR.")
        .arg(problems.join(QLatin1Char('\r')));
}

void ControlPanel::refresh(Table& valores, PainelState& st, const std::function<bool(int)>& isConnected) {
    for (int p = 1; p <= kPositions; ++p) {
        // Connected positions keep their texts; every other position is emptied and its inputs and
        // outputs are shown with false.
        if (isConnected(p)) continue;
        clearPosition(p);
        for (int n = 1; n <= kItems; ++n) {
            showInput(p, n, false);
            showOutput(p, n, false);
        }
    }
    QStringList named;  // at start-up already: the tab refresh passes them over without a box
    walkRecords(
        valores,
        [&](int p, const RecordCells& r) {
            // Connected positions keep their connection text but still get the record's input and
            // output texts and pulse settings.
            if (!isConnected(p)) setConnectionText(p, cellWithState(r.local, estado::Desconectado));
            showRecord(p, r, st);
        },
        named);
}

void ControlPanel::setPositionHidden(int p, bool hidden) {
    // p must be a position from 1 to kPositions; it is not checked here.
    for (int s = 0; s < kSlotsPerPosition; ++s) d->cells[p][s].item->setHidden(hidden);
}

// Positions 1 to q + 1 (at most 5) are shown. The lower box is visible from q = 5, and positions
// 11 to 15 and the scroll bars only from q = 6. For example, q = 3 shows positions 1 to 4 with no
// lower box. Positions 6 to 10 are never touched here.
void ControlPanel::applyLayout(int q) {
    // No item chosen (a stored quantity of 0): the layout stays as it is.
    if (q < 0) return;
    sup_->scrollToItem(item(1, Cell::Connection));
    for (int p : {1, 2, 3, 4, 5, 11, 12, 13, 14, 15}) setPositionHidden(p, true);
    for (int p = 1; p <= 5 && p <= q + 1; ++p) setPositionHidden(p, false);
    const bool wide = q >= 6;
    const Qt::ScrollBarPolicy bars = wide ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    sup_->setHorizontalScrollBarPolicy(bars);
    sup_->setVerticalScrollBarPolicy(bars);
    inf_->setVisible(q >= 5);
    if (wide)
        for (int p = 11; p <= kPositions; ++p) setPositionHidden(p, false);
    // Lets layouts ask for minimumSizeHint again after positions or the lower box changed.
    updateGeometry();
}

QSize ControlPanel::minimumSizeHint() const {
    constexpr int kColumnsSideBySide = 5;
    int columns = 0;
    for (int p = 1; p <= kPositions; ++p)
        if (placeOf(p).box == ListBox::Sup && positionVisible(p)) ++columns;
    // Counts visible upper positions, kept between 1 and 5. Three columns need 2 × 194 + 184 = 572
    // pixels, since the last column needs no gap.
    columns = std::clamp(columns, 1, kColumnsSideBySide);
    const int rows = kSlotsPerPosition * kCellHeight;
    // 308 pixels without the lower box; with it, 8 + 300 + 12 + 9 × 31 = 599, when a position has
    // nine slots.
    const int height = inf_->isHidden() ? kSupTop + kSupHeight : kSupTop + kSupHeight + kBandGap + rows;
    return {(columns - 1) * kColumnPitch + kCellWidth, height};
}

// applyLayout sets both policies together, so the horizontal one stands for both.
bool ControlPanel::scrollBarsShown() const { return sup_->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff; }

bool ControlPanel::positionVisible(int p) const {
    QListWidgetItem* it = item(p, Cell::Connection);
    // Visible means neither the box nor the item is explicitly hidden, whether or not the panel
    // itself is on screen.
    return it && !it->listWidget()->isHidden() && !it->isHidden();
}

}  // namespace r2t6
