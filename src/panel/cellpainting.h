#pragma once
// How a cell of the control panel is painted: its item data, the icons drawn
// once, the delegate that paints a cell in the left of its column, and the
// list boxes that hold the cells.

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

class QListWidget;

namespace r2t6 {

constexpr int kCellWidth = 184;
constexpr int kCellHeight = 31;
constexpr int kColumnPitch = 194;  // 184 + a gap of 10
constexpr int kCellsPerColumn = 9;

// Item data: where a cell belongs, its documented name, and its check mark.
enum CellDataRole {
    PositionRole = Qt::UserRole + 1,
    CellRole,
    NumberRole,
    NameRole,  // Conecta01, EntradaA1, SaidaP4, ...
    CheckRole,
};

// The plug shown on every connection cell.
QPixmap plugIcon();
// The pale, unlit lamp the cells show until a lamp is first loaded from its file.
QPixmap paleLamp();

// Where a cell's lamp (or plug) is drawn, within the cell's rectangle.
QRect lampRect(const QRect& cell);

// Paints a cell in the left kCellWidth of its item, so columns keep a gap
// without any gap between the rows.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* g, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override;

private:
    const QPixmap& atIconSize(const QPixmap& picture, const QPainter& g) const;

    // Lamp pictures scaled to the icon, by the picture they were made from.
    mutable QHash<qint64, QPixmap> scaled_;
};

// A list box of cells in columns, painted by `delegate` over the page behind it.
QListWidget* makeCellBox(const QString& name, QAbstractItemDelegate* delegate, QWidget* parent);

}  // namespace r2t6
