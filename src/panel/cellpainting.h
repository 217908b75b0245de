#pragma once
// How a cell of the control panel is painted: its item data, the icons drawn
// once, the delegate that paints a cell in the left of its column, and the
// list boxes that hold the cells.

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <memory>

class QListWidget;
class QTextLayout;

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

// A cell's text drawn the way QPainter::drawText(rect, Qt::AlignVCenter |
// Qt::AlignLeft | Qt::TextWordWrap, text) draws it, pixel for pixel, from a
// layout made once for each text, font and rectangle size and kept. Laying out
// and shaping the text took over half of a cell's painting, and a panel paints
// the same few texts again at every change of a lamp.
class KeptTexts {
public:
    KeptTexts();
    ~KeptTexts();
    KeptTexts(const KeptTexts&) = delete;
    KeptTexts& operator=(const KeptTexts&) = delete;

    // With the painter's pen and font.
    void draw(QPainter& g, const QRect& r, const QString& text);
    int size() const { return int(kept_.size()); }

private:
    struct Key {
        QString text;
        QFont font;
        int dpi = 0;
        QSize size;
        Qt::LayoutDirection direction = Qt::LayoutDirectionAuto;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& k, size_t seed = 0) {
            return qHashMulti(seed, k.text, k.font, k.dpi, k.size.width(), k.size.height(), int(k.direction));
        }
    };
    struct Laid;
    QHash<Key, std::shared_ptr<const Laid>> kept_;
};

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
    mutable KeptTexts texts_;
};

// A list box of cells in columns, painted by `delegate` over the page behind it.
QListWidget* makeCellBox(const QString& name, QAbstractItemDelegate* delegate, QWidget* parent);

}  // namespace r2t6
