#include "app/mainwindow.h"

#include "app/endinggate.h"
#include "app/modalfocus.h"
#include "app/screenfit.h"
#include "config/configtab.h"
#include "core/dispatch.h"
#include "core/messages.h"
#include "dialogs/accesspassworddialog.h"
#include "dialogs/helpwindow.h"
#include "link/linkcontroller.h"
#include "panel/connectpassworddialog.h"
#include "panel/controlpanel.h"
#include "panel/historywindow.h"
#include "panel/reportwindow.h"
#include "provisioning/provisioning.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollArea>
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
const QColor kRoyalBlue(0x41, 0x69, 0xE1);

// A tab page that scrolls where the window cannot show all of it (a laptop at
// 150 %); where it can, the page gets the whole area as it would without it,
// and paints the same: no frame, nothing filled.
QScrollArea* scrollingPage(QWidget* content, const QString& name) {
    auto* area = new QScrollArea;
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    // Scrolling is for the mouse; keyboard focus keeps its chain through the
    // page's own fields, as without the area, which would show no focus.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turns it on
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

// A stored size no screen of this desktop could show even at 100 % (or none
// at all) is not a size the panel ever stored; a size merely larger than the
// available area is, from another screen or scaling, and is fitted instead.
bool plausibleSize(const QSize& size, const QScreen* screen) {
    if (size.width() <= 0 || size.height() <= 0) return false;
    if (!screen) return true;
    const QSizeF most = QSizeF(screen->virtualSize()) * screen->devicePixelRatio();
    return size.width() <= most.width() && size.height() <= most.height();
}

}  // namespace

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
    Rectangle1 = new HeaderBand(this);
    Label4 = Rectangle1->Label4;
    ComboBox2 = Rectangle1->ComboBox2;
    Image1 = Rectangle1->Image1;
    LabelMarca = Rectangle1->LabelMarca;
    LabelMarcaPainel = Rectangle1->LabelMarcaPainel;
    connect(Rectangle1, &HeaderBand::quantityChosen, this, [this] { guarded([this] { ComboBox2ClosePopup(); }); });
    connect(Rectangle1, &HeaderBand::exitClicked, this, [this] { guarded([this] { Image1Click(); }); });
    layout->addWidget(Rectangle1);

    TabControl1 = new QTabWidget(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    panel_ = new ControlPanel(app_->dataFolder(), TabControl1, drawLampPicture);
    panel_->setObjectName(QStringLiteral("Controlar"));
    config_ = new ConfigTab(st_, configWindow(), this, TabControl1);
    config_->setObjectName(QStringLiteral("Configurar"));
    controlPage_ = scrollingPage(panel_, QStringLiteral("ControlarArea"));
    configPage_ = scrollingPage(config_, QStringLiteral("ConfigurarArea"));
    TabControl1->addTab(controlPage_, QStringLiteral("CONTROLAR"));
    TabControl1->addTab(configPage_, QStringLiteral("CONFIGURAR"));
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
    history_ = new HistoryWindow(this);
    connectDialog_ = new ConnectPasswordDialog(this);
    help_ = new HelpWindow(this);

    // Function keys work wherever the focus is inside this window.
    keys_ = new FunctionKeys(this, [this](int key) { guarded([this, key] { FormKeyUp(key); }); });
    qApp->installEventFilter(keys_);
    qApp->installEventFilter(new ModalFocusReturn(this));
    qApp->installEventFilter(new ScreenFit(this));
    // Installed last, so it sees the input first.
    qApp->installEventFilter(new InputWhileLeaving(this, [this] { return app_->leaving() || closeAllowed_; }));

    // FormCreate: the header band is 58 high at run time.
    Rectangle1->setFixedHeight(kHeaderHeight);
    resize(kDesignWidth, kDesignHeight);
}

TQLM_Mobile::~TQLM_Mobile() {
    qApp->removeEventFilter(keys_);
    // The history file goes with the application object, which may go first.
    history_->setHistory(nullptr);
    // The link and the log refer to this window's panel and report window.
    app_->releaseViews();
}

ConfigWindow TQLM_Mobile::configWindow() {
    ConfigWindow w;
    w.table = [this]() -> Table& { return valores(); };
    w.databaseFile = app_->databaseFile();
    w.size = [this] { return size(); };
    w.showForEditing = [this] {
        if (const int tab = TabControl1->indexOf(configPage_); tab >= 0) TabControl1->setCurrentIndex(tab);
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
        setSizeCentered(kConfigWidth, kConfigHeight, -20);
    };
    w.lockQuantity = [this] { ComboBox2->setEnabled(false); };
    w.endProgram = [this] {
        app_->beginLeaving();
        TimerFechar->start(1000);
    };
    w.showHelp = [this] { help_->showHelp(); };
    w.disconnectAll = [this] { return app_->disconnectAll(); };
    w.backToControl = [this] {
        setSizeCentered(st_.Largura_form, st_.Altura_form, +10);
        slideBackToControlar();
    };
    return w;
}

void TQLM_Mobile::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Rectangle1->fit(width());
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
    guarded([this] {
        TabControl1->setCurrentIndex(0);
        config_->hideValueControls(true);
        const Startup s = app_->start(*panel_, *report_, *connectDialog_);
        history_->setHistory(app_->history());
        if (LinkController* link = app_->link()) link->onRecordLoaded = [this] { config_->enableRecordImages(); };
        showStartup(s);
        if (!s.recordProblems.isEmpty()) ShowMsg(s.recordProblems);
        if (!s.failure) return;
        // A failing step ends start-up with its message; the window stays up with
        // what was done so far, at its design size until the stored one is restored.
        if (!sizeRestored_) placeAtDesignSize();
        std::rethrow_exception(s.failure);
    });
}

void TQLM_Mobile::placeAtDesignSize() { setSizeCentered(kDesignWidth, kDesignHeight, 0); }

void TQLM_Mobile::showStartup(const Startup& s) {
    if (!s.settingsRead) return;  // stopped before the settings row: FormShow places the window
    resize(width(), kStartHeight);
    Rectangle1->showQuantity(s.quantity, width());
    if (!s.settingsPresent) {
        // Nothing to restore: keep the design size and tell how to repair the file.
        placeAtDesignSize();
        // Never the tool's --force: it erases every module and record.
        ShowMsg(QStringLiteral("O banco de dados %1 não tem a linha de configurações.\rFeche o painel e restaure uma "
                               "cópia de segurança do arquivo.")
                    .arg(QDir::toNativeSeparators(app_->databaseFile())));
    } else if (s.size && !plausibleSize(*s.size, screen())) {
        // Damaged: the design size, centred, and the window shows at all.
        placeAtDesignSize();
        sizeRestored_ = true;
        st_.Largura_form = width();
    } else if (s.size) {
        // Centred as stored, fitted to the screen; a wide one then maximised,
        // with that place kept for F3.
        setSizeCentered(s.size->width(), s.size->height(), -20);
        sizeRestored_ = true;
        st_.Largura_form = width();
        if (s.size->width() > kMaximiseAbove) showMaximized();
    }
}

bool TQLM_Mobile::controlTabSelected() const { return TabControl1->currentIndex() == 0; }

void TQLM_Mobile::setSizeCentered(int w, int h, int dy) {
    if (isMaximized() || isMinimized()) showNormal();
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect desk = s ? s->geometry() : QRect(0, 0, 1920, 1080);
    // Integer division truncates toward zero, as the placement rule wants;
    // where that place or size leaves the available area, the nearest that does
    // not. From the screen's own corner: a second monitor (or one left of the
    // main one, at negative x) keeps the window.
    placeOnScreen(this, desk.topLeft() + QPoint((desk.width() - w) / 2, (desk.height() - h) / 2 + dy), QSize(w, h));
}

void TQLM_Mobile::resizeOnScreen(int w, int h) {
    if (isMaximized()) return;
    placeOnScreen(this, pos(), QSize(w, h));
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
        case Qt::Key_F6:
            if (controlTabSelected()) {
                QWidget* window = key == Qt::Key_F2 ? static_cast<QWidget*>(report_) : history_;
                window->show();
                window->raise();
                window->activateWindow();
            }
            break;
        case Qt::Key_F3:
            if (controlTabSelected()) {
                showNormal();
                keepOnScreen(this);
            }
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

void TQLM_Mobile::pageChanged(int index) {
    if (index < 0) return;
    if (TabControl1->widget(index) == configPage_) {
        // ConfigurarClick sets configuration mode before it opens the page.
        if (st_.Em_configurar) return;
        // Any other way onto the page goes straight back, then takes the way
        // of a click: the access password first.
        TabControl1->setCurrentIndex(TabControl1->indexOf(controlPage_));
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

void TQLM_Mobile::ControlarClick() {
    st_.Em_configurar = false;
    TabControl1->setCurrentIndex(TabControl1->indexOf(controlPage_));
    ComboBox2->setEnabled(true);
    resizeOnScreen(st_.Largura_form > 0 ? st_.Largura_form : width(), height());
    config_->resetForControlar();
    app_->refreshPanel(*panel_);
}

void TQLM_Mobile::ComboBox2ClosePopup() {
    const int q = ComboBox2->currentIndex();
    // With no item chosen there is nothing to lay out; the panel stays as it is.
    if (q < 0) return;
    panel_->applyLayout(q);
    const QuantitySize s = quantitySize(q);
    st_.Largura_form = s.width;
    st_.Altura_form = s.height;
    resizeOnScreen(s.width, s.height);
}

void TQLM_Mobile::Image1Click() {
    if (TimerFechar->isActive() || closeAllowed_ || app_->ending()) return;  // already on its way out
    // A failure of the first click ends it with its message, and the panel
    // stays open; the next click (or close) goes on and ends the program
    // whatever fails.
    app_->beginLeaving();
    struct StayUnlessDone {
        PanelApp& app;
        bool done = false;
        ~StayUnlessDone() {
            if (!done) app.stayOpen();
        }
    } stay{*app_};
    const QStringList failures = app_->requestExit();
    stay.done = true;
    if (!failures.isEmpty()) ErrorMsg(failures.join(QStringLiteral("\r")));
    TimerFechar->start();
}

WindowSettings TQLM_Mobile::windowSettings() const { return {ComboBox2->currentIndex(), width(), height()}; }

void TQLM_Mobile::closeWindows() {
    closeAllowed_ = true;
    // No box outlives the window: nobody would answer it, and the process
    // would wait for it.
    EndingGate::closeOpenWindows();
    report_->close();
    history_->close();
    help_->close();
    close();
}

void TQLM_Mobile::TimerFecharTimer() {
    TimerFechar->stop();
    if (app_->ending()) return;
    const QStringList failures = app_->closingTick(windowSettings());
    // The operator reads what went wrong before the window goes away.
    if (!failures.isEmpty()) ErrorMsg(failures.join(QStringLiteral("\r")));
    closeWindows();
}

void TQLM_Mobile::endFromOutside(bool closeTheWindows) {
    if (app_->ending()) return;
    TimerFechar->stop();
    app_->endFromOutside(windowSettings());
    if (closeTheWindows) closeWindows();
}

void TQLM_Mobile::beginLeaving() {
    app_->beginLeaving();
    TimerFechar->stop();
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
