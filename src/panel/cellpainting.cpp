#include "panel/cellpainting.h"

#include "link/panelview.h"

#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace r2t6 {

namespace {
constexpr int kIconSize = 22;
constexpr int kCheckSize = 14;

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
}  // namespace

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

QRect lampRect(const QRect& cell) {
    return QRect(cell.left() + 4, cell.top() + (cell.height() - kIconSize) / 2, kIconSize, kIconSize);
}

void CellDelegate::paint(QPainter* g, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QRect r = option.rect;
    r.setWidth(kCellWidth);
    g->save();
    g->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_Selected) {
        QColor sel = option.palette.color(QPalette::Highlight);
        sel.setAlpha(70);
        g->fillRect(r, sel);
    }
    const QRect icon = lampRect(r);
    const QPixmap pm = index.data(Qt::DecorationRole).value<QPixmap>();
    if (!pm.isNull()) {
        g->setRenderHint(QPainter::SmoothPixmapTransform);
        g->drawPixmap(icon, pm);
    }
    const QColor ink = index.data(Qt::ForegroundRole).value<QBrush>().color();
    int textRight = r.right() - 4;
    if (index.data(CheckRole).toBool()) {
        const QRectF box(r.right() - 4 - kCheckSize, r.top() + (r.height() - kCheckSize) / 2.0, kCheckSize, kCheckSize);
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

QSize CellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {kColumnPitch, kCellHeight};
}

QListWidget* makeCellBox(const QString& name, QAbstractItemDelegate* delegate, QWidget* parent) {
    auto* box = new CellBox(parent);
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
    return box;
}

}  // namespace r2t6
