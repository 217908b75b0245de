#include "app/mainwindow.h"

#include "app/modalfocus.h"
#include "config/configtab.h"
#include "core/datafolder.h"
#include "core/dispatch.h"
#include "core/messages.h"
#include "dialogs/accesspassworddialog.h"
#include "dialogs/helpwindow.h"
#include "eventlog/eventlog.h"
#include "link/linkcontroller.h"
#include "link/tone.h"
#include "panel/connectpassworddialog.h"
#include "panel/controlpanel.h"
#include "panel/outputs.h"
#include "panel/reportwindow.h"
#include "storage/modulerecords.h"
#include "storage/table.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSpacerItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace r2t6 {

namespace {

constexpr int kHeaderHeight = 58;
constexpr int kTabHeight = 49;
constexpr int kBottomMargin = 15;
constexpr int kMaximiseAbove = 1024;  // a stored width above this starts maximised
constexpr int kStartHeight = 450;
constexpr int kConfigWidth = 580;  // the window while the configuration tab is in front
constexpr int kConfigHeight = 540;
constexpr int kDesignWidth = 1451;
constexpr int kDesignHeight = 863;
constexpr int kBrandGap = 24;  // between the brand and "Qtde:"
const QColor kRoyalBlue(0x41, 0x69, 0xE1);

// The exit image: a clickable picture at the right of the header band.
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

TQLM_Mobile::TQLM_Mobile(PanelApp& app, QWidget* parent) : TQLM_Mobile(nullptr, &app, parent) {}

TQLM_Mobile::TQLM_Mobile(const QString& dataFolder, std::unique_ptr<ToneOutput> tone, QWidget* parent)
    : TQLM_Mobile(std::make_unique<PanelApp>(dataFolder, std::move(tone)), nullptr, parent) {}

TQLM_Mobile::TQLM_Mobile(std::unique_ptr<PanelApp> owned, PanelApp* app, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ownApp_(std::move(owned)),
      app_(app ? app : ownApp_.get()),
      st_(app_->state()) {
    setObjectName(QStringLiteral("QLM_Mobile"));
    setWindowTitle(QStringLiteral("Painel de Controle R2T6 - Servidor"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kRoyalBlue);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, kBottomMargin);
    layout->setSpacing(0);
    // The sizes of the quantity selector ("01" is 300 × 450) are below what the
    // header band and the configuration page would ask for: the window's size
    // is set by the program, never held up by what its layouts would like.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    buildHeader();
    layout->addWidget(Rectangle1);

    TabControl1 = new QTabWidget(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    panel_ = new ControlPanel(app_->dataFolder(), TabControl1);
    panel_->setObjectName(QStringLiteral("Controlar"));
    config_ = new ConfigTab(st_, configWindow(), this, TabControl1);
    config_->setObjectName(QStringLiteral("Configurar"));
    TabControl1->addTab(panel_, QStringLiteral("CONTROLAR"));
    TabControl1->addTab(config_, QStringLiteral("CONFIGURAR"));
    layout->addWidget(TabControl1, 1);
    // Every change of page, whatever caused it (click, wheel, arrow keys,
    // Ctrl+Tab, code), passes through pageChanged; a click on the tab that is
    // already selected changes nothing and is handled here.
    connect(TabControl1, &QTabWidget::currentChanged, this, &TQLM_Mobile::pageChanged);
    connect(TabControl1->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        if (index != TabControl1->currentIndex()) return;
        QTimer::singleShot(0, this, [this, index] {
            if (index == 0) guarded([this] { ControlarClick(); });
            if (index == 1) guarded([this] { config_->ConfigurarClick(); });
        });
    });

    TimerFechar = new QTimer(this);
    TimerFechar->setObjectName(QStringLiteral("TimerFechar"));
    TimerFechar->setInterval(1000);
    TimerFechar->setSingleShot(true);
    connect(TimerFechar, &QTimer::timeout, this, [this] { guarded([this] { TimerFecharTimer(); }); });

    // The other windows, in their order of creation; all live until the end.
    report_ = new ReportWindow(st_, this);
    connectDialog_ = new ConnectPasswordDialog(this);
    help_ = new HelpWindow(this);

    connect(panel_, &ControlPanel::connectionClicked, this, [this](int p) {
        guarded([this, p] {
            if (app_->link()) app_->link()->connectClick(p);
        });
    });
    connect(panel_, &ControlPanel::outputClicked, this, [this](int p, int n) {
        guarded([this, p, n] {
            if (app_->outputs()) app_->outputs()->outputClick(p, n);
        });
    });

    // Function keys work wherever the focus is inside this window.
    qApp->installEventFilter(this);
    qApp->installEventFilter(new ModalFocusReturn(this));

    // FormCreate: the header band is 58 high at run time.
    Rectangle1->setFixedHeight(kHeaderHeight);
    resize(kDesignWidth, kDesignHeight);
}

TQLM_Mobile::~TQLM_Mobile() {
    qApp->removeEventFilter(this);
    // The link and the log refer to this window's panel and report window.
    app_->releaseViews();
}

void TQLM_Mobile::buildHeader() {
    Rectangle1 = new QFrame(this);
    Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    auto* h = new QHBoxLayout(Rectangle1);
    h->setContentsMargins(12, 4, 10, 4);
    h->setSpacing(8);

    LabelMarca = new QLabel(QStringLiteral("R2T6"), Rectangle1);
    LabelMarca->setObjectName(QStringLiteral("LabelMarca"));
    LabelMarca->setStyleSheet(QStringLiteral("color: white; font: bold 22px;"));
    LabelMarcaPainel = new QLabel(QStringLiteral("Painel de Controle"), Rectangle1);
    LabelMarcaPainel->setObjectName(QStringLiteral("LabelMarcaPainel"));
    LabelMarcaPainel->setStyleSheet(QStringLiteral("color: #dce6ff; font: 14px;"));
    h->addWidget(LabelMarca);
    h->addWidget(LabelMarcaPainel);
    brandGap_ = new QSpacerItem(kBrandGap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    h->addSpacerItem(brandGap_);

    Label4 = new QLabel(QStringLiteral("Qtde:"), Rectangle1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setStyleSheet(QStringLiteral("color: white; font: bold 14px;"));
    ComboBox2 = new QComboBox(Rectangle1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems({QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04"),
                         QStringLiteral("05"), QStringLiteral(">5"), QStringLiteral(">10")});
    ComboBox2->setCurrentIndex(-1);
    ComboBox2->setMinimumWidth(70);
    // What the operator clicks keeps its whole size; the brand gives way (fitHeader).
    for (QWidget* part : {static_cast<QWidget*>(Label4), static_cast<QWidget*>(ComboBox2)})
        part->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The list closes before Qt sets the chosen item, so the layout follows the
    // choice itself (click or Enter in the list); a list closed without a choice
    // (Escape, a click elsewhere) changes nothing.
    connect(ComboBox2, &QComboBox::activated, this, [this] { guarded([this] { ComboBox2ClosePopup(); }); });
    // Hidden in the design; start-up shows them.
    Label4->hide();
    ComboBox2->hide();
    h->addWidget(Label4);
    h->addWidget(ComboBox2);
    h->addStretch(1);

    auto* exit = new ClickableLabel(Rectangle1);
    Image1 = exit;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(drawExitPicture());
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->setToolTip(QStringLiteral("Sair"));
    Image1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(exit, &ClickableLabel::clicked, this, [this] { guarded([this] { Image1Click(); }); });
    h->addWidget(Image1);
}

ConfigWindow TQLM_Mobile::configWindow() {
    ConfigWindow w;
    w.table = [this]() -> Table& { return valores(); };
    w.databaseFile = app_->databaseFile();
    w.size = [this] { return size(); };
    w.showForEditing = [this] {
        if (const int tab = TabControl1->indexOf(config_); tab >= 0) TabControl1->setCurrentIndex(tab);
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
        setSizeCentered(kConfigWidth, kConfigHeight, -20);
    };
    w.lockQuantity = [this] { ComboBox2->setEnabled(false); };
    w.endProgram = [this] { TimerFechar->start(1000); };
    w.showHelp = [this] { help_->showHelp(); };
    w.disconnectAll = [this] { return disconnectAllModules(); };
    w.backToControl = [this] {
        setSizeCentered(st_.Largura_form, st_.Altura_form, +10);
        slideBackToControlar();
    };
    return w;
}

void TQLM_Mobile::openTables() {
    app_->open(*panel_, *report_, *connectDialog_);
    report_->setEventLog(app_->eventLog());
    app_->link()->onRecordLoaded = [this] { config_->enableRecordImages(); };
}

void TQLM_Mobile::fitHeader() {
    // The narrow sizes of the quantity selector ("01" is 300 wide) leave no room
    // for the brand: it goes, its second label first, rather than being cut or
    // pushing "Qtde:", the selector and the exit image over each other.
    const auto wide = [](QWidget* w) {
        w->ensurePolished();  // the style sheet's font decides the width
        return std::max(w->sizeHint().width(), w->minimumWidth());
    };
    const QMargins m = Rectangle1->layout()->contentsMargins();
    const int spacing = Rectangle1->layout()->spacing();
    int needed = m.left() + m.right() + wide(Image1);
    if (!Label4->isHidden()) needed += spacing + wide(Label4) + spacing + wide(ComboBox2);
    const int room = width();  // the band spans the window
    const int brand = wide(LabelMarca) + spacing + kBrandGap;
    const int brandPanel = spacing + wide(LabelMarcaPainel);
    const bool showBrand = needed + brand <= room;
    const bool showPanel = showBrand && needed + brand + brandPanel <= room;
    if (LabelMarca->isHidden() == !showBrand && LabelMarcaPainel->isHidden() == !showPanel) return;
    LabelMarca->setVisible(showBrand);
    LabelMarcaPainel->setVisible(showPanel);
    brandGap_->changeSize(showBrand ? kBrandGap : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    Rectangle1->layout()->invalidate();
    Rectangle1->layout()->activate();
}

void TQLM_Mobile::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    fitHeader();
    // The two tabs share the width of the window, half each.
    const int tabWidth = std::max(60, TabControl1->width() / 2 - 2);
    TabControl1->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab { width: %1px; height: %2px; font: bold 14px; }").arg(tabWidth).arg(kTabHeight));
}

void TQLM_Mobile::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    FormShow();
}

void TQLM_Mobile::FormShow() {
    if (shown_) return;
    shown_ = true;  // runs once, also when a step fails
    // A failing step ends start-up with its message; the window stays up with
    // what was done so far, at its design size until the stored one is restored.
    guarded([this] {
        try {
            showSteps();
        } catch (...) {
            if (!sizeRestored_) placeAtDesignSize();
            throw;
        }
    });
}

void TQLM_Mobile::placeAtDesignSize() { setSizeCentered(kDesignWidth, kDesignHeight, 0); }

void TQLM_Mobile::showSteps() {
    TabControl1->setCurrentIndex(0);
    config_->hideValueControls(true);
    openTables();

    EventLog& log = *app_->eventLog();
    log.prepareTable();
    log.fillGrid();

    resize(width(), kStartHeight);

    const StoredSettings stored = app_->readSettings();
    Label4->show();
    ComboBox2->show();
    fitHeader();
    // Only preselects; the layout changes when the operator closes the list.
    const int quantity = stored.quantity;
    ComboBox2->setCurrentIndex(quantity >= 1 && quantity <= ComboBox2->count() ? quantity - 1 : -1);

    if (!stored.present) {
        // Nothing to restore: keep the design size and tell how to repair the file.
        placeAtDesignSize();
        ShowMsg(QStringLiteral("O banco de dados %1 não tem a linha de configurações.\rPara recriá-lo execute: "
                               "painel-r2t6-init --force")
                    .arg(app_->databaseFile()));
    } else {
        resize(app_->restoreEventNumberAndSize());
        sizeRestored_ = true;
        st_.Largura_form = width();
        if (width() > kMaximiseAbove)
            showMaximized();
        else
            setSizeCentered(width(), height(), -20);
    }

    log.placeWritePosition();
    panel_->clearAllCells();
    panel_->fillAtStartup(app_->valores(), st_);
}

bool TQLM_Mobile::controlTabSelected() const { return TabControl1->currentIndex() == 0; }

bool TQLM_Mobile::maximized() const { return isMaximized(); }

void TQLM_Mobile::setSizeCentered(int w, int h, int dy) {
    if (isMaximized() || isMinimized()) showNormal();
    resize(w, h);
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect desk = s ? s->geometry() : QRect(0, 0, 1920, 1080);
    // Integer division truncates toward zero, as the placement rule wants.
    move((desk.width() - width()) / 2, (desk.height() - height()) / 2 + dy);
}

void TQLM_Mobile::slideBackToControlar() {
    TabControl1->setCurrentIndex(0);
    // The control page slides in from the left, where its tab is.
    auto* slide = new QPropertyAnimation(panel_, "pos", panel_);
    const QPoint home = panel_->pos();
    slide->setDuration(200);
    slide->setStartValue(home - QPoint(panel_->width(), 0));
    slide->setEndValue(home);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void TQLM_Mobile::FormKeyUp(int key) {
    switch (key) {
        case Qt::Key_F1:
            help_->showHelp();
            break;
        case Qt::Key_F2:
            if (controlTabSelected()) {
                report_->show();
                report_->raise();
                report_->activateWindow();
            }
            break;
        case Qt::Key_F3:
            if (controlTabSelected()) showNormal();
            break;
        case Qt::Key_F4:
            if (controlTabSelected()) showMaximized();
            break;
        case Qt::Key_F5:
            if (controlTabSelected()) showMinimized();
            break;
        default:
            break;
    }
}

void TQLM_Mobile::keyReleaseEvent(QKeyEvent* e) {
    if (e->isAutoRepeat()) return;
    guarded([&] { FormKeyUp(e->key()); });
}

bool TQLM_Mobile::eventFilter(QObject* watched, QEvent* event) {
    // Key releases anywhere inside this window reach FormKeyUp, whatever has the focus.
    if (event->type() == QEvent::KeyRelease && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        auto* k = static_cast<QKeyEvent*>(event);
        if (w->window() == this && k->key() >= Qt::Key_F1 && k->key() <= Qt::Key_F5) {
            if (!k->isAutoRepeat()) guarded([&] { FormKeyUp(k->key()); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TQLM_Mobile::pageChanged(int index) {
    if (index < 0) return;
    if (TabControl1->widget(index) == config_) {
        // ConfigurarClick sets configuration mode before it opens the page.
        if (st_.Em_configurar) return;
        // Any other way onto the page goes straight back, then takes the way
        // of a click: the access password first.
        TabControl1->setCurrentIndex(TabControl1->indexOf(panel_));
        QTimer::singleShot(0, this, [this] { guarded([this] { config_->ConfigurarClick(); }); });
        return;
    }
    // Left while in configuration mode (the access dialog's way back clears it
    // first): the same as a click on "CONTROLAR", so no stale mode remains.
    if (!st_.Em_configurar) return;
    if (config_->accessDialog().isVisible()) {
        config_->accessDialog().reject();
        return;
    }
    guarded([this] { ControlarClick(); });
}

bool TQLM_Mobile::disconnectAllModules() {
    return app_->link() && app_->link()->disconnectAll();  // no link: start-up never got as far
}

void TQLM_Mobile::ControlarClick() {
    st_.Em_configurar = false;
    TabControl1->setCurrentIndex(TabControl1->indexOf(panel_));
    ComboBox2->setEnabled(true);
    if (!isMaximized()) resize(st_.Largura_form > 0 ? st_.Largura_form : width(), height());
    config_->resetForControlar();
    LinkController* link = app_->link();
    if (!link) return;
    // The refresh shows a reset link as disconnected: it is closed and recorded
    // first, so no timer goes on polling a link the panel shows closed.
    for (int p = 1; p <= kPositions; ++p) link->closeIfReset(p);
    panel_->refresh(app_->valores(), st_, [link](int p) { return link->isConnected(p); });
}

void TQLM_Mobile::ComboBox2ClosePopup() {
    const int q = ComboBox2->currentIndex();
    // With no item chosen there is nothing to lay out; the panel stays as it is.
    if (q < 0) return;
    panel_->applyLayout(q);
    const QuantitySize s = quantitySize(q);
    st_.Largura_form = s.width;
    st_.Altura_form = s.height;
    if (!isMaximized()) resize(s.width, s.height);
}

void TQLM_Mobile::Image1Click() {
    if (TimerFechar->isActive() || closeAllowed_ || ending_) return;  // already on its way out
    // A storage failure while recording a disconnection ends the first click
    // with its message; the operator still asked to leave, so the next click
    // (or close) goes on with the rest and ends the program whatever fails.
    const bool again = exitRequested_;
    exitRequested_ = true;
    QStringList failures;
    app_->disconnectForExit(again ? &failures : nullptr);
    if (!failures.isEmpty()) ErrorMsg(failures.join(QStringLiteral("\r")));
    TimerFechar->start();
}

WindowSettings TQLM_Mobile::windowSettings() const { return {ComboBox2->currentIndex(), width(), height()}; }

void TQLM_Mobile::closeWindows() {
    closeAllowed_ = true;
    report_->close();
    help_->close();
    close();
}

void TQLM_Mobile::TimerFecharTimer() {
    TimerFechar->stop();
    if (ending_) return;
    ending_ = true;
    const QStringList failures = app_->closingTick(windowSettings());
    // The operator reads what went wrong before the window goes away.
    if (!failures.isEmpty()) ErrorMsg(failures.join(QStringLiteral("\r")));
    closeWindows();
}

void TQLM_Mobile::endFromOutside(bool closeTheWindows) {
    if (ending_) return;
    ending_ = true;
    TimerFechar->stop();
    app_->endFromOutside(windowSettings());
    if (closeTheWindows) closeWindows();
}

void TQLM_Mobile::closeEvent(QCloseEvent* e) {
    if (closeAllowed_) {
        QWidget::closeEvent(e);
        return;
    }
    // The window has no close box; a close from the window system takes the
    // same way out as the exit image, so modules are disconnected and recorded.
    e->ignore();
    guarded([this] { Image1Click(); });
}

}  // namespace r2t6

#include "mainwindow.moc"
