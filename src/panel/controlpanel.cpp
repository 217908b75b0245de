#include "panel/controlpanel.h"

#include "panel/filestamp.h"
#include "storage/table.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <array>

namespace r2t6 {

namespace {
// Item data: where a cell belongs, its documented name, and its check mark.
enum Role {
    PositionRole = Qt::UserRole + 1,
    CellRole,
    NumberRole,
    NameRole,  // Conecta01, EntradaA1, SaidaP4, ...
    CheckRole,
};

constexpr int kSupTop = 8;
constexpr int kSupHeight = 300;
constexpr int kBandGap = 12;
constexpr int kInfHeight = 296;
constexpr int kIconSize = 22;
constexpr int kCheckSize = 14;
constexpr int kSlotsPerPosition = 1 + 2 * kItems;  // connection, inputs 1..4, outputs 1..4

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

bool validCell(int p, Cell cell, int n) {
    return isPosition(p) && (cell == Cell::Connection || (n >= 1 && n <= kItems));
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

// The plug shown on every connection cell; drawn here once.
QPixmap plugIcon() {
    QPixmap pm(kIconSize, kIconSize);
    pm.fill(Qt::transparent);
    QPainter g(&pm);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor body = QColor::fromRgba(cor::SteelBlue);
    g.setPen(QPen(body.darker(150), 1.2));
    g.setBrush(body);
    g.drawRect(QRectF(7, 1, 2, 6));  // prongs
    g.drawRect(QRectF(13, 1, 2, 6));
    g.drawRoundedRect(QRectF(4, 6, 14, 9), 3, 3);  // body
    g.setBrush(Qt::NoBrush);
    g.setPen(QPen(body.darker(150), 2.0, Qt::SolidLine, Qt::RoundCap));
    QPainterPath cable(QPointF(11, 15));
    cable.cubicTo(QPointF(11, 19), QPointF(16, 18), QPointF(17, 21));
    g.drawPath(cable);
    return pm;
}

// The pale, unlit lamp the cells show until a lamp is first loaded from its file.
QPixmap paleLamp() {
    QPixmap pm(kIconSize, kIconSize);
    pm.fill(Qt::transparent);
    QPainter g(&pm);
    g.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(kIconSize / 2.0, kIconSize / 2.0);
    QRadialGradient grad(centre - QPointF(3, 3), kIconSize / 2.0);
    grad.setColorAt(0.0, QColor(245, 245, 245));
    grad.setColorAt(1.0, QColor(200, 200, 205));
    g.setPen(QPen(QColor(170, 170, 175), 1.0));
    g.setBrush(grad);
    g.drawEllipse(centre, kIconSize / 2.0 - 2, kIconSize / 2.0 - 2);
    return pm;
}

// Paints a cell in the left kCellWidth of its item, so columns keep a gap
// without any gap between the rows.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* g, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QRect r = option.rect;
        r.setWidth(kCellWidth);
        g->save();
        g->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_Selected) {
            QColor sel = option.palette.color(QPalette::Highlight);
            sel.setAlpha(70);
            g->fillRect(r, sel);
        }
        const QRect icon(r.left() + 4, r.top() + (r.height() - kIconSize) / 2, kIconSize, kIconSize);
        const QPixmap pm = index.data(Qt::DecorationRole).value<QPixmap>();
        if (!pm.isNull()) {
            g->setRenderHint(QPainter::SmoothPixmapTransform);
            g->drawPixmap(icon, pm);
        }
        const QColor ink = index.data(Qt::ForegroundRole).value<QBrush>().color();
        int textRight = r.right() - 4;
        if (index.data(CheckRole).toBool()) {
            const QRectF box(r.right() - 4 - kCheckSize, r.top() + (r.height() - kCheckSize) / 2.0, kCheckSize,
                             kCheckSize);
            QPainterPath tick(QPointF(box.left() + 2, box.center().y()));
            tick.lineTo(box.left() + kCheckSize * 0.42, box.bottom() - 2);
            tick.lineTo(box.right() - 1, box.top() + 2);
            g->setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            g->drawPath(tick);
            textRight = int(box.left()) - 4;
        }
        // The connection cell separates location and state with a carriage return.
        QString text = index.data(Qt::DisplayRole).toString();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        const QRect textRect(icon.right() + 6, r.top(), textRight - icon.right() - 6, r.height());
        g->setPen(ink);
        g->setFont(option.font);
        g->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text);
        g->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {kColumnPitch, kCellHeight};
    }
};

// A list box whose cells keep their size whatever they show: a changed text,
// colour, lamp or check mark repaints that cell alone. A plain list view lays
// out all its items again after any data change, which repaints the whole box
// and, the box being transparent, the window behind it.
class CellBox : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    }
};

void configureBox(QListWidget* box, const QString& name, QAbstractItemDelegate* delegate) {
    box->setObjectName(name);
    box->setViewMode(QListView::ListMode);
    box->setFlow(QListView::TopToBottom);
    box->setWrapping(true);
    box->setResizeMode(QListView::Adjust);
    box->setMovement(QListView::Static);
    box->setUniformItemSizes(true);
    box->setSpacing(0);
    box->setFrameShape(QFrame::NoFrame);
    box->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setSelectionMode(QAbstractItemView::SingleSelection);
    box->setEditTriggers(QAbstractItemView::NoEditTriggers);
    box->setFocusPolicy(Qt::NoFocus);
    box->setItemDelegate(delegate);
    // Transparent: the tab page shows through.
    box->setAutoFillBackground(false);
    box->viewport()->setAutoFillBackground(false);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::AlternateBase, Qt::transparent);
    box->setPalette(pal);
    QFont f = box->font();
    f.setPixelSize(11);
    f.setBold(true);
    box->setFont(f);
}

// Position of the current record; 0 leaves the record out of the panel.
int recordPosition(const Table& t) { return positionFromText(t.asText(QStringLiteral("Posicao_tela"))); }
}  // namespace

// What a module record shows at its position.
struct ControlPanel::RecordCells {
    QString local;
    std::array<QString, kItems + 1> inputs, outputs;
    std::array<bool, kItems + 1> pulse{};
    std::array<int, kItems + 1> pulseTime{};
};

// Reads the whole record first, so a value that cannot be read leaves its position untouched.
ControlPanel::RecordCells ControlPanel::readRecord(const Table& t) {
    RecordCells r;
    r.local = t.asText(QStringLiteral("Local"));
    for (int n = 1; n <= kItems; ++n) {
        r.inputs[n] = t.asText(QStringLiteral("E%1n").arg(n));
        r.outputs[n] = t.asText(QStringLiteral("BT%1n").arg(n));
        r.pulse[n] = t.asBool(QStringLiteral("BT%1p").arg(n));
        r.pulseTime[n] = t.asInt(QStringLiteral("BT%1t").arg(n));
    }
    return r;
}

struct ControlPanel::Impl {
    struct LampFile {
        QPixmap pixmap;
        QString name;
        std::filesystem::path path;
        FileStamp seen;
        bool read = false;
        bool lookAgain = true;   // the folder told of a change since the file was last looked at
        bool readAgain = false;  // the file itself told of a change: its stamp may not show it
    };
    struct CellState {
        QListWidgetItem* item = nullptr;
        Lamp lamp = Lamp::InputOff;
        Argb color = cor::SteelBlue;
        qint64 pixmapKey = 0;
    };

    QString folder;
    CellDelegate* delegate = nullptr;
    std::array<std::array<CellState, kSlotsPerPosition>, kPositions + 1> cells;
    std::array<LampFile, 4> lamps;
    // Tells of files created, replaced, rewritten or removed in the data folder;
    // null where no watch could be set, and then every use looks at the file.
    QFileSystemWatcher* watcher = nullptr;

    CellState* cell(int p, Cell c, int n) { return validCell(p, c, n) ? &cells[p][slotOf(c, n)] : nullptr; }
    const CellState* cell(int p, Cell c, int n) const { return validCell(p, c, n) ? &cells[p][slotOf(c, n)] : nullptr; }

    // Watches the data folder and the lamp files in it. The folder tells of
    // files created, renamed over or removed; a file's own watch tells of a
    // rewrite in place, which the folder does not report.
    void watchLamps(QObject* owner) {
        for (int l = 0; l < int(lamps.size()); ++l) {
            lamps[l].name = lampPath(folder, Lamp(l));
            lamps[l].path = std::filesystem::path(lamps[l].name.toStdU16String());
        }
        watcher = new QFileSystemWatcher(owner);
        if (!watcher->addPath(folder)) {
            stopWatching();
            return;
        }
        watchFiles();
        QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, owner, [this] { folderChanged(); });
        QObject::connect(watcher, &QFileSystemWatcher::fileChanged, owner, [this](const QString& path) {
            // Rewritten within the same tick of the file system's clock, at the
            // same size, a file keeps its stamp: read it again whatever it says.
            for (LampFile& f : lamps)
                if (f.name == path) f.readAgain = true;
            folderChanged();
        });
    }
    void stopWatching() {
        watcher->deleteLater();  // may be the sender of the signal being handled
        watcher = nullptr;
    }
    // A file replaced or removed loses its watch; one that is there again gets it back.
    void watchFiles() {
        const QStringList watched = watcher->files();
        for (const LampFile& f : lamps)
            if (!watched.contains(f.name) && QFileInfo::exists(f.name)) watcher->addPath(f.name);
    }
    void folderChanged() {
        for (LampFile& f : lamps) f.lookAgain = true;
        if (!watcher) return;
        // The folder itself removed or replaced: back to looking at the files on every use.
        if (!watcher->directories().contains(folder) && !watcher->addPath(folder)) {
            stopWatching();
            return;
        }
        watchFiles();
    }

    // The picture of a lamp file. The decoded picture is kept; the file is
    // looked at again when the folder told of a change since the last look (or
    // on every use when it cannot be watched), so a replaced file shows at the
    // next lamp change. A file replaced, rewritten or removed since it was read
    // changes its number, modification time or size.
    const QPixmap& lampPixmap(Lamp lamp) {
        LampFile& f = lamps[int(lamp)];
        if (!f.read || f.lookAgain || !watcher) {
            f.lookAgain = false;
            const FileStamp now = fileStamp(f.path);
            if (!f.read || f.readAgain || now != f.seen) {
                // Decoded here, not through QPixmap(name): Qt's pixmap cache
                // would hand back the old picture for a file of the same size
                // replaced within the same second. A file that cannot be read
                // gives no picture.
                f.pixmap = QPixmap::fromImage(QImage(f.name));
                f.seen = now;
                f.read = true;
                f.readAgain = false;
            }
        }
        return f.pixmap;
    }
};

ControlPanel::ControlPanel(const QString& dataFolder, QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("Controlar"));
    d->folder = dataFolder;
    d->watchLamps(this);
    d->delegate = new CellDelegate(this);
    sup_ = new CellBox(this);
    inf_ = new CellBox(this);
    configureBox(sup_, QStringLiteral("ListBoxBotoesSup"), d->delegate);
    configureBox(inf_, QStringLiteral("ListBoxBotoesInf"), d->delegate);

    const QPixmap plug = plugIcon();
    const QPixmap pale = paleLamp();
    const QBrush steel(QColor::fromRgba(cor::SteelBlue));
    auto build = [&](ListBox which, QListWidget* box, int columns) {
        for (int column = 1; column <= columns; ++column) {
            const int p = positionAt(which, column);
            for (int s = 0; s < kSlotsPerPosition; ++s) {
                const Cell c = s == 0 ? Cell::Connection : (s <= kItems ? Cell::Input : Cell::Output);
                const int n = s == 0 ? 0 : (s <= kItems ? s : s - kItems);
                auto* it = new QListWidgetItem(box);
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
        const int p = it->data(PositionRole).toInt();
        const Cell c = Cell(it->data(CellRole).toInt());
        if (c == Cell::Connection) emit connectionClicked(p);
        if (c == Cell::Output) emit outputClicked(p, it->data(NumberRole).toInt());
    };
    connect(sup_, &QListWidget::itemClicked, this, clicked);
    connect(inf_, &QListWidget::itemClicked, this, clicked);
    sup_->viewport()->installEventFilter(this);
    inf_->viewport()->installEventFilter(this);
    placeBoxes();
}

ControlPanel::~ControlPanel() = default;

void ControlPanel::placeBoxes() {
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
    QListWidget* box = watched == sup_->viewport() ? sup_ : (watched == inf_->viewport() ? inf_ : nullptr);
    if (!box) return QWidget::eventFilter(watched, e);
    // Each item is a column pitch wide; its cell is the left kCellWidth of it.
    const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
    const QModelIndex index = box->indexAt(at);
    const bool inGap = index.isValid() && at.x() - box->visualRect(index).left() >= kCellWidth;
    QListWidgetItem* const cell = inGap ? nullptr : box->itemAt(at);
    if (type == QEvent::MouseButtonRelease) {
        // Let the view finish its press; the click handler looks at where it ended.
        releasedCell_ = cell;
        return QWidget::eventFilter(watched, e);
    }
    pressedCell_ = cell;
    // A press in the gap neither selects nor starts a click.
    return inGap || QWidget::eventFilter(watched, e);
}

QListWidget* ControlPanel::listBoxOf(int p) const {
    if (!isPosition(p)) return nullptr;
    return placeOf(p).box == ListBox::Inf ? inf_ : sup_;
}

QListWidgetItem* ControlPanel::item(int p, Cell cell, int n) const {
    const Impl::CellState* c = d->cell(p, cell, n);
    return c ? c->item : nullptr;
}

QListWidgetItem* ControlPanel::findCell(const QString& name) const {
    for (QListWidget* box : {sup_, inf_})
        for (int i = 0; i < box->count(); ++i)
            if (box->item(i)->data(NameRole).toString() == name) return box->item(i);
    return nullptr;
}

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
    if (it && it->text() != text) it->setText(text);
}

void ControlPanel::setTextColor(int p, Cell cell, int n, Argb argb) {
    Impl::CellState* c = d->cell(p, cell, n);
    if (!c || c->color == argb) return;
    c->color = argb;
    c->item->setForeground(QBrush(QColor::fromRgba(argb)));
}

void ControlPanel::setLamp(int p, Cell cell, int n, Lamp lamp) {
    Impl::CellState* c = d->cell(p, cell, n);
    if (!c || cell == Cell::Connection) return;
    const QPixmap& pm = d->lampPixmap(lamp);
    const qint64 key = pm.isNull() ? -1 : pm.cacheKey();
    // The poll tick sets every lamp on every reply; only a real change repaints.
    if (c->lamp == lamp && c->pixmapKey == key) return;
    c->lamp = lamp;
    c->pixmapKey = key;
    c->item->setData(Qt::DecorationRole, pm);
}

void ControlPanel::setCheck(int p, int n, bool checked) {
    QListWidgetItem* it = item(p, Cell::Output, n);
    if (it && it->data(CheckRole).toBool() != checked) it->setData(CheckRole, checked);
}

void ControlPanel::clearSelection(int p) {
    if (QListWidget* box = listBoxOf(p)) box->clearSelection();
}

bool ControlPanel::checked(int p, int n) const {
    QListWidgetItem* it = item(p, Cell::Output, n);
    return it && it->data(CheckRole).toBool();
}

Argb ControlPanel::textColor(int p, Cell cell, int n) const {
    const Impl::CellState* c = d->cell(p, cell, n);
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

void ControlPanel::clearPosition(int p) {
    setConnectionText(p, QString());
    for (int n = 1; n <= kItems; ++n) {
        setText(p, Cell::Input, n, QString());
        setText(p, Cell::Output, n, QString());
        setCheck(p, n, false);
    }
}

void ControlPanel::showRecord(int p, const RecordCells& r, PainelState& st) {
    for (int n = 1; n <= kItems; ++n) {
        setText(p, Cell::Input, n, r.inputs[n]);
        setText(p, Cell::Output, n, r.outputs[n]);
        st.Bp[n][p] = r.pulse[n];
        setCheck(p, n, r.pulse[n]);
        st.Bp_tmp[n][p] = r.pulseTime[n];
    }
}

void ControlPanel::walkRecords(Table& valores, const std::function<void(int, const RecordCells&)>& show) {
    valores.refresh();
    valores.first();
    for (valores.next(); !valores.eof(); valores.next()) {
        const int p = recordPosition(valores);
        if (p == 0) continue;
        show(p, readRecord(valores));
    }
}

void ControlPanel::fillAtStartup(Table& valores, PainelState& st) {
    walkRecords(valores, [&](int p, const RecordCells& r) {
        st.Local_Selecionado[p] = r.local;
        setConnectionText(p, cellWithState(r.local, estado::Desconectado));
        showRecord(p, r, st);
    });
}

void ControlPanel::refresh(Table& valores, PainelState& st, const std::function<bool(int)>& isConnected) {
    for (int p = 1; p <= kPositions; ++p) {
        if (isConnected(p)) continue;
        clearPosition(p);
        for (int n = 1; n <= kItems; ++n) {
            showInput(p, n, false);
            showOutput(p, n, false);
        }
    }
    walkRecords(valores, [&](int p, const RecordCells& r) {
        if (!isConnected(p)) setConnectionText(p, cellWithState(r.local, estado::Desconectado));
        showRecord(p, r, st);
    });
}

void ControlPanel::setPositionHidden(int p, bool hidden) {
    for (int s = 0; s < kSlotsPerPosition; ++s) d->cells[p][s].item->setHidden(hidden);
}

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
}

bool ControlPanel::scrollBarsShown() const { return sup_->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff; }

bool ControlPanel::positionVisible(int p) const {
    QListWidgetItem* it = item(p, Cell::Connection);
    return it && !it->listWidget()->isHidden() && !it->isHidden();
}

}  // namespace r2t6
