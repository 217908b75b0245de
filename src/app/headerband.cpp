#include "app/headerband.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSpacerItem>

namespace r2t6 {

namespace {

constexpr int kBrandGap = 24;  // between the brand and "Qtde:"

// The exit image: a clickable picture at the right of the band.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (rect().contains(e->position().toPoint())) emit clicked();
    }
};

QPixmap drawExitPicture() {
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
    // A power symbol: an open ring with a bar through its gap.
    p.drawArc(QRectF(7, 8, 26, 26), 120 * 16, 300 * 16);
    p.drawLine(QPointF(20, 4), QPointF(20, 19));
    return pm;
}

}  // namespace

QuantitySize quantitySize(int q) {
    // "05" is 980 wide while ">5" and ">10" are 975: the two-band layouts are narrower.
    static constexpr QuantitySize sizes[] = {{300, 450}, {400, 450}, {592, 450}, {785, 450},
                                             {980, 450}, {975, 760}, {975, 760}};
    return (q >= 0 && q <= 6) ? sizes[q] : QuantitySize{0, 0};
}

HeaderBand::HeaderBand(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Rectangle1"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 4, 10, 4);
    h->setSpacing(8);

    LabelMarca = new QLabel(QStringLiteral("R2T6"), this);
    LabelMarca->setObjectName(QStringLiteral("LabelMarca"));
    LabelMarca->setStyleSheet(QStringLiteral("color: white; font: bold 22px;"));
    LabelMarcaPainel = new QLabel(QStringLiteral("Painel de Controle"), this);
    LabelMarcaPainel->setObjectName(QStringLiteral("LabelMarcaPainel"));
    LabelMarcaPainel->setStyleSheet(QStringLiteral("color: #dce6ff; font: 14px;"));
    h->addWidget(LabelMarca);
    h->addWidget(LabelMarcaPainel);
    brandGap_ = new QSpacerItem(kBrandGap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    h->addSpacerItem(brandGap_);

    Label4 = new QLabel(QStringLiteral("Qtde:"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setStyleSheet(QStringLiteral("color: white; font: bold 14px;"));
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems({QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04"),
                         QStringLiteral("05"), QStringLiteral(">5"), QStringLiteral(">10")});
    ComboBox2->setCurrentIndex(-1);
    ComboBox2->setMinimumWidth(70);
    // What the operator clicks keeps its whole size; the brand gives way (fit).
    for (QWidget* part : {static_cast<QWidget*>(Label4), static_cast<QWidget*>(ComboBox2)})
        part->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The list closes before Qt sets the chosen item, so the layout follows the
    // choice itself (click or Enter in the list); a list closed without a choice
    // (Escape, a click elsewhere) changes nothing.
    connect(ComboBox2, &QComboBox::activated, this, &HeaderBand::quantityChosen);
    // Hidden in the design; start-up shows them.
    Label4->hide();
    ComboBox2->hide();
    h->addWidget(Label4);
    h->addWidget(ComboBox2);
    h->addStretch(1);

    auto* exit = new ClickableLabel(this);
    Image1 = exit;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(drawExitPicture());
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->setToolTip(QStringLiteral("Sair"));
    Image1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(exit, &ClickableLabel::clicked, this, &HeaderBand::exitClicked);
    h->addWidget(Image1);
}

void HeaderBand::showQuantity(int quantity, int room) {
    Label4->show();
    ComboBox2->show();
    fit(room);
    // Only preselects; the layout changes when the operator closes the list.
    ComboBox2->setCurrentIndex(quantity >= 1 && quantity <= ComboBox2->count() ? quantity - 1 : -1);
}

void HeaderBand::fit(int room) {
    // The narrow sizes of the quantity selector ("01" is 300 wide) leave no room
    // for the brand: it goes, its second label first, rather than being cut or
    // pushing "Qtde:", the selector and the exit image over each other.
    const auto wide = [](QWidget* w) {
        w->ensurePolished();  // the style sheet's font decides the width
        return std::max(w->sizeHint().width(), w->minimumWidth());
    };
    const QMargins m = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    int needed = m.left() + m.right() + wide(Image1);
    if (!Label4->isHidden()) needed += spacing + wide(Label4) + spacing + wide(ComboBox2);
    const int brand = wide(LabelMarca) + spacing + kBrandGap;
    const int brandPanel = spacing + wide(LabelMarcaPainel);
    const bool showBrand = needed + brand <= room;
    const bool showPanel = showBrand && needed + brand + brandPanel <= room;
    if (LabelMarca->isHidden() == !showBrand && LabelMarcaPainel->isHidden() == !showPanel) return;
    LabelMarca->setVisible(showBrand);
    LabelMarcaPainel->setVisible(showPanel);
    brandGap_->changeSize(showBrand ? kBrandGap : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    layout()->invalidate();
    layout()->activate();
}

}  // namespace r2t6

#include "headerband.moc"
