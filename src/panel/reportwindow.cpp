/*
 * Shows a fixed grid of event rows that callers fill through setRow, with buttons to delete the
 * records and to close the window. EventGrid is a table view over its own model, Texts, which
 * holds every cell as a string in one flat vector of rows times columns and emits one change
 * notice per row update. ReportWindow works out its width from the column widths and centres
 * itself on the primary screen. While the window is hidden it holds back scrolling to the selected
 * row until showEvent. Each activation starts Timer1, which after half a second selects the row
 * before the current event number.
 */
#include "panel/reportwindow.h"

#include "core/dispatch.h"
#include "panel/deletepassworddialog.h"
#include "storage/table.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

namespace r2t6 {

namespace {
// Must match the number of entries in kGridColumns, since both the header list and the width loop
// walk that array.
constexpr int kColumns = 8;
constexpr int kRowHeight = 23;
// Delay between the window being activated and the selection moving to the latest event.
constexpr int kScrollDelayMs = 500;

struct GridColumn {
    const char16_t* header;
    int width;  // 0: the grid's default width
};
// A width of 0, as for IP, leaves the column at the view's default width; the grid's total width
// is then summed from the widths the columns actually have.
constexpr GridColumn kGridColumns[kColumns] = {{u"N", 30},    {u"Evento", 80}, {u"Estado", 200}, {u"Data", 80},
                                               {u"Hora", 80}, {u"IP", 0},      {u"ID", 60},      {u"Obs", 160}};

// Every button is 100 by 30 at the given position, named so it can be found by objectName.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, 100, 30);
    return b;
}
}  // namespace

class EventGrid::Texts : public QAbstractTableModel {
public:
    // The cell vector is sized once, so the row count and the headers stay fixed for the model's
    // life; for example, 3 rows with 8 headers give 24 cells.
    Texts(int rows, const QStringList& headers, QObject* parent)
        : QAbstractTableModel(parent), rows_(rows), headers_(headers), cells_(size_t(rows) * size_t(headers.size())) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(headers_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Only the display and edit roles carry text; every other role is empty, so the view falls
        // back to its defaults.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
        return at(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // Numbered rows, as a grid of items would name them; the row header is hidden.
        if (orientation == Qt::Vertical) {
            if (role == Qt::DisplayRole) return section + 1;
            if (role == Qt::TextAlignmentRole) return int(Qt::AlignVCenter);
            return {};
        }
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(headers_.value(section)) : QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    // Row-major lookup with no bounds check: with 8 columns, row 2 column 3 is cell 19.
    // EventGrid::text does the range check.
    const QString& at(int row, int column) const {
        return cells_[size_t(row) * size_t(columnCount()) + size_t(column)];
    }

    // One notice for the cells of the row that changed.
    void setRow(int row, const QStringList& columns) {
        // first and last mark the outermost changed columns. If columns 1 and 4 change, one notice
        // covers 1..4, including the unchanged 2 and 3. Entries missing from columns become empty
        // strings through value().
        int first = -1, last = -1;
        for (int c = 0; c < columnCount(); ++c) {
            QString& cell = cells_[size_t(row) * size_t(columnCount()) + size_t(c)];
            const QString text = columns.value(c);
            if (cell == text) continue;
            cell = text;
            if (first < 0) first = c;
            last = c;
        }
        if (first >= 0) emit dataChanged(index(row, first), index(row, last), {Qt::DisplayRole, Qt::EditRole});
    }

    void clearAll() {
        for (QString& cell : cells_) cell.clear();
        // One notice covers the whole grid rather than one per cell.
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1), {Qt::DisplayRole, Qt::EditRole});
    }

private:
    int rows_;
    QStringList headers_;
    std::vector<QString> cells_;
};

EventGrid::EventGrid(int rows, const QStringList& headers, QWidget* parent)
    : QTableView(parent), texts_(new Texts(rows, headers, this)) {
    // The model is a child of the grid, so it is destroyed with the grid.
    setModel(texts_);
}

EventGrid::~EventGrid() = default;
int EventGrid::rowCount() const { return texts_->rowCount(); }
int EventGrid::columnCount() const { return texts_->columnCount(); }

QString EventGrid::text(int row, int column) const {
    // Out-of-range coordinates give an empty string instead of indexing the vector.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
    return texts_->at(row, column);
}

void EventGrid::setRow(int row, const QStringList& columns) {
    // Rows outside the grid are ignored without any notice.
    if (row >= 0 && row < rowCount()) texts_->setRow(row, columns);
}

void EventGrid::clearAll() { texts_->clearAll(); }

ReportWindow::ReportWindow(PainelState& state, QWidget* parent) : QWidget(parent, Qt::Window), st_(state) {
    setObjectName(QStringLiteral("Form_Registros"));
    setWindowTitle(QStringLiteral("Relatorio de Eventos"));

    QStringList headers;
    for (const GridColumn& c : kGridColumns) headers << QString::fromUtf16(c.header);
    StringGrid1 = new EventGrid(kGridRows, headers, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    for (int c = 0; c < kColumns; ++c)
        if (kGridColumns[c].width > 0) StringGrid1->setColumnWidth(c, kGridColumns[c].width);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setMinimumSectionSize(kRowHeight);
    StringGrid1->verticalHeader()->setDefaultSectionSize(kRowHeight);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setAlternatingRowColors(true);
    StringGrid1->setShowGrid(true);
    StringGrid1->setWordWrap(false);
    // The selected row stays marked when the grid does not have the focus.
    QPalette pal = StringGrid1->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    StringGrid1->setPalette(pal);

    // Both frame edges plus the vertical scroll bar plus every column, so all columns fit without
    // horizontal scrolling.
    int gridWidth = 2 * StringGrid1->frameWidth() + StringGrid1->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < kColumns; ++c) gridWidth += StringGrid1->columnWidth(c);
    StringGrid1->setGeometry(10, 10, gridWidth, 460);

    Button1 = makeButton(this, "Button1", QStringLiteral("Apagar"), 10, 482);
    Button2 = makeButton(this, "Button2", QStringLiteral("Salvar"), 120, 482);
    Button2->setEnabled(false);
    // Right-aligned, so its right edge falls at gridWidth + 10, level with the grid's right edge.
    Button3 = makeButton(this, "Button3", QStringLiteral("Sair"), gridWidth + 10 - 100, 482);
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button3, &QPushButton::clicked, this, &QWidget::hide);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kScrollDelayMs);
    connect(Timer1, &QTimer::timeout, this, &ReportWindow::Timer1Timer);

    dialog_ = new DeletePasswordDialog(this);

    // Ten pixels of margin on each side of the grid; a height of 524 leaves room under the
    // buttons, which end at 512.
    setFixedSize(gridWidth + 20, 524);
    // Without a primary screen the window keeps the position the system gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

ReportWindow::~ReportWindow() = default;

void ReportWindow::setCaption(const QString& caption) { setWindowTitle(caption); }

void ReportWindow::setRow(int row, const QStringList& columns) { StringGrid1->setRow(row, columns); }

int ReportWindow::selectedRow() const {
    const QModelIndexList rows = StringGrid1->selectionModel()->selectedRows();
    // The view allows a single selection, so there is at most one row here; none gives -1.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ReportWindow::selectRow(int row) {
    // Any row outside the grid, including -1, clears both the current index and the selection.
    if (row < 0 || row >= kGridRows) {
        StringGrid1->selectionModel()->clearCurrentIndex();
        StringGrid1->clearSelection();
        return;
    }
    StringGrid1->selectRow(row);
    // A hidden grid is scrolled when it is shown: every event would otherwise move it unseen.
    if (StringGrid1->isVisible())
        StringGrid1->scrollTo(StringGrid1->model()->index(row, 0));
    else
        scrollPending_ = row;
}

void ReportWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // -1 means no scroll is waiting.
    if (scrollPending_ < 0) return;
    StringGrid1->scrollTo(StringGrid1->model()->index(scrollPending_, 0));
    scrollPending_ = -1;
}

void ReportWindow::clearAll() { StringGrid1->clearAll(); }

void ReportWindow::Button1Click() {
    // Start-up could not open the event table: there is nothing to delete.
    if (!log_) throw StorageError(QStringLiteral("Banco de dados não aberto: os registros não podem ser apagados."));
    // Only a password typed in this showing may delete.
    Apagar = false;
    Apagar = dialog_->askMatches(st_.SenhaSoftware);
    // An ending requested while the dialog was open, or in the pass that answered it, deletes nothing.
    if (!Apagar || !log_ || (leaving_ && leaving_())) return;
    log_->deleteAll();
}

void ReportWindow::Timer1Timer() {
    // With Num_evento 5 the selection ends on row 4. With Num_evento 0 the target is -1, and
    // selectRow clears the selection instead.
    if (selectedRow() != 1) selectRow(1);
    if (selectedRow() != st_.Num_evento - 1) selectRow(st_.Num_evento - 1);
    // Stopping after one pass makes each activation select the row at most once.
    Timer1->stop();
}

bool ReportWindow::event(QEvent* e) {
    // Each activation restarts the timer, so activations less than 500 ms apart push the selection
    // back.
    if (e->type() == QEvent::WindowActivate) Timer1->start();
    return QWidget::event(e);
}

}  // namespace r2t6
