#include "panel/cellpainting.h"

#include "link/panelview.h"

#include <QImage>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <optional>

namespace r2t6 {

namespace {
constexpr int kIconSize = 22;
constexpr int kCheckSize = 14;

// What the page shows behind a list box of cells, painted once and kept: the
// widgets under the box (the window, the tab widget, the page) each drawn
// without their children, exactly as the screen composes them. Drawn again
// only when the box moves or changes size within the window, the window is
// activated or left, or the look changes (style, palette, font). Kept as one
// colour when it is all one colour, as a picture otherwise.
class Backdrop {
public:
    void invalidate() { valid_ = false; }

    void paint(QPainter& g, const QRegion& region, QWidget* viewport) {
        update(viewport);
        // In place of whatever the viewport showed before, never over it.
        g.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : region) {
            if (image_.isNull()) {
                g.fillRect(r, colour_);
                continue;
            }
            const qreal dpr = image_.devicePixelRatio();
            g.drawImage(QRectF(r), image_, QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
        }
    }

private:
    struct Key {
        QPoint inWindow;
        QSize size;
        QSize windowSize;
        qreal dpr = 0;
        bool active = false;
        bool operator==(const Key&) const = default;
    };

    void update(QWidget* viewport) {
        QWidget* const window = viewport->window();
        const Key key{viewport->mapTo(window, QPoint()), viewport->size(), window->size(),
                      viewport->devicePixelRatioF(), window->isActiveWindow()};
        if (valid_ && key == key_) return;
        valid_ = true;
        key_ = key;
        image_ = QImage();
        colour_ = QColor();
        // Strip by strip, so that a page of one colour never needs a picture
        // of the whole box, not even for a moment.
        constexpr int kStrip = 32;
        std::optional<QRgb> colour;
        for (int y = 0; y < key.size.height(); y += kStrip) {
            const QRect strip(0, y, key.size.width(), std::min(kStrip, key.size.height() - y));
            const std::optional<QRgb> c = oneColour(pageUnder(viewport, strip, key.dpr));
            if (!c || (colour && *c != *colour)) {
                image_ = pageUnder(viewport, viewport->rect(), key.dpr);
                return;
            }
            colour = c;
        }
        if (colour) colour_ = QColor::fromRgba(*colour);
    }

    // What the widgets under the viewport paint in its `area`, each without its
    // children, from the window down.
    static QImage pageUnder(QWidget* viewport, const QRect& area, qreal dpr) {
        QImage image((QSizeF(area.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        QList<QWidget*> under;
        for (QWidget* w = viewport->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
            under.prepend(w);
        for (QWidget* w : under) {
            if (!w->isVisible()) continue;
            const QRegion source(QRect(viewport->mapTo(w, area.topLeft()), area.size()));
            w->render(&image, QPoint(), source, w->isWindow() ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
        }
        return image;
    }

    static std::optional<QRgb> oneColour(const QImage& image) {
        if (image.isNull()) return std::nullopt;
        const QRgb first = reinterpret_cast<const QRgb*>(image.constScanLine(0))[0];
        if (qAlpha(first) != 255) return std::nullopt;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (line[x] != first) return std::nullopt;
        }
        return first;
    }

    bool valid_ = false;
    Key key_;
    QImage image_;
    QColor colour_;
};

// A list box whose cells keep their size whatever they show, and whose
// viewport paints the page behind the cells itself: a changed text, colour,
// lamp or check mark repaints that cell on the viewport and nothing under it.
// A plain list view lays out all its items again after any data change, which
// repaints the whole box, and a transparent one makes the window, the tab
// widget and the page behind it repaint the same area first.
class CellBox : public QListWidget {
public:
    explicit CellBox(QWidget* parent) : QListWidget(parent) { viewport()->setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    }
    void paintEvent(QPaintEvent* e) override {
        {
            QPainter g(viewport());
            backdrop_.paint(g, e->region(), viewport());
        }
        QListWidget::paintEvent(e);
    }
    // The page behind stays where it is while the cells scroll: no copying of
    // what was painted, all of it again.
    void scrollContentsBy(int dx, int dy) override {
        QListWidget::scrollContentsBy(dx, dy);
        viewport()->update();
    }
    void changeEvent(QEvent* e) override {
        const QEvent::Type t = e->type();
        if (t == QEvent::StyleChange || t == QEvent::PaletteChange || t == QEvent::FontChange) {
            backdrop_.invalidate();
            viewport()->update();
        }
        QListWidget::changeEvent(e);
    }

private:
    Backdrop backdrop_;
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
        g->drawPixmap(icon, atIconSize(pm, *g));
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
    texts_.draw(*g, textRect, text);
    g->restore();
}

struct KeptTexts::Laid {
    QTextLayout layout;
    qreal yOffset = 0;  // of the lines' block within the rectangle
    bool clip = false;  // the lines reach outside the rectangle
    Laid(const QString& text, const QFont& font) : layout(text, font) {}
};

KeptTexts::KeptTexts() = default;
KeptTexts::~KeptTexts() = default;

void KeptTexts::draw(QPainter& g, const QRect& r, const QString& text) {
    constexpr int kFlags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap;
    if (text.isEmpty() || g.pen().style() == Qt::NoPen) return;
    const QFont& font = g.font();
    // Right-to-left alignment, text of several length variants and decorated
    // fonts take steps of drawText's own that a kept layout cannot repeat.
    if (g.layoutDirection() == Qt::RightToLeft || text.contains(QChar(0x9c)) || font.underline() || font.overline() ||
        font.strikeOut()) {
        g.drawText(r, kFlags, text);
        return;
    }
    Key key{text, font, g.device() ? g.device()->logicalDpiY() : 0, r.size(), g.layoutDirection()};
    auto it = kept_.constFind(key);
    if (it == kept_.cend()) {
        // The steps of drawText for these flags: carriage returns and tabs as
        // spaces, line feeds as line separators, lines on whole pixels one
        // under the other until the rectangle is full, the block centred.
        QString shown = text;
        for (QChar& c : shown) {
            if (c == u'\r' || c == u'\t')
                c = u' ';
            else if (c == u'\n')
                c = QChar::LineSeparator;
        }
        auto laid = std::make_shared<Laid>(shown, font);
        QTextOption option;
        option.setTextDirection(g.layoutDirection());
        option.setAlignment(Qt::AlignLeft);
        laid->layout.setTextOption(option);
        laid->layout.setCacheEnabled(true);
        const QRectF rf(r);
        const QFontMetricsF fm(font);
        const qreal leading = fm.leading();
        qreal height = -leading;
        qreal width = 0;
        laid->layout.beginLayout();
        for (QTextLine line = laid->layout.createLine(); line.isValid(); line = laid->layout.createLine()) {
            line.setLineWidth(std::max<qreal>(0, rf.width()));
            height = std::ceil(height + leading);
            line.setPosition(QPointF(0, height));
            height += line.ascent() + line.descent();
            width = std::max(width, line.naturalTextWidth());
            if (height >= rf.height()) break;
        }
        laid->layout.endLayout();
        laid->yOffset = (rf.height() - height) / 2;
        laid->clip = !QRectF(QPointF(0, 0), rf.size()).contains(QRectF(0, laid->yOffset, width, height));
        // The texts of a panel's cells are a few hundred at most; a font or
        // size change leaves the old ones behind.
        if (kept_.size() >= 512) kept_.clear();
        it = kept_.insert(key, std::move(laid));
    }
    const Laid& laid = **it;
    if (laid.clip) {
        g.save();
        g.setClipRect(QRectF(r), Qt::IntersectClip);
    }
    const QPointF at(qreal(r.x()), qreal(r.y()) + laid.yOffset);
    for (int i = 0; i < laid.layout.lineCount(); ++i) laid.layout.lineAt(i).draw(&g, at);
    if (laid.clip) g.restore();
}

const QPixmap& CellDelegate::atIconSize(const QPixmap& picture, const QPainter& g) const {
    // A lamp file's picture need not be the icon's size, and scaling it took a
    // third of a cell's painting. On whole pixels the scaled picture is the same
    // wherever the cell lies, so it is scaled once, the way the cell would,
    // and kept; other transforms draw from the picture itself.
    const QTransform t = g.deviceTransform();
    const bool wholePixels = t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
                             t.dy() == std::floor(t.dy()) && picture.devicePixelRatio() == 1;
    if (picture.size() == QSize(kIconSize, kIconSize) || !wholePixels) return picture;
    if (const auto it = scaled_.constFind(picture.cacheKey()); it != scaled_.cend()) return *it;
    // Replaced lamp files leave their pictures behind: a handful is all a panel shows.
    if (scaled_.size() >= 16) scaled_.clear();
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(g.renderHints());
    p.drawPixmap(QRect(0, 0, kIconSize, kIconSize), picture);
    p.end();
    return *scaled_.insert(picture.cacheKey(), QPixmap::fromImage(image));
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
    // Its own background is the page's (see CellBox), never a fill of its own.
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
