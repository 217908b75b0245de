#pragma once
// TQLM_Mobile (instance QLM_Mobile): the main window. It shows what the
// application object (PanelApp) holds: the header band with the quantity
// selector and the exit image, the two tabs (the control panel and the
// configuration tab), the auxiliary windows, and it hears the function keys.
// User-interface thread only.

#include "app/headerband.h"
#include "app/panelapp.h"
#include "config/configtab.h"
#include "core/state.h"
#include "link/tone.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QScrollArea;
class QTabWidget;
class QTimer;

namespace r2t6 {

class Table;
class EventLog;
class LinkController;
class OutputActuator;
class ToneOutput;
class ControlPanel;
class ConfigTab;
class ReportWindow;
class HistoryWindow;
class HelpWindow;
class ConnectPasswordDialog;
class FunctionKeys;

class TQLM_Mobile : public QWidget {
    Q_OBJECT
public:
    // Shows `app`, which must outlive the window.
    explicit TQLM_Mobile(PanelApp& app, QWidget* parent = nullptr);
    // A window with an application object of its own on dataFolder (where Bd
    // and the lamp pictures are); tone: the alarm output (the system's when null).
    explicit TQLM_Mobile(const QString& dataFolder, std::unique_ptr<ToneOutput> tone = nullptr,
                         QWidget* parent = nullptr);
    ~TQLM_Mobile() override;

    PanelApp& app() { return *app_; }
    const QString& dataFolder() const { return app_->dataFolder(); }
    PainelState& state() { return st_; }
    Table& valores() { return app_->valores(); }  // Bd_Valores on the main connection
    Table& eventos() { return app_->eventos(); }  // BD_Eventos on the report's connection
    bool tablesOpen() const { return app_->tablesOpen(); }
    EventLog& eventLog() { return *app_->eventLog(); }
    LinkController& link() { return *app_->link(); }
    OutputActuator& outputs() { return *app_->outputs(); }
    ControlPanel& panel() { return *panel_; }
    ConfigTab& configTab() { return *config_; }
    ReportWindow& reportWindow() { return *report_; }
    HistoryWindow& historyWindow() { return *history_; }
    HelpWindow& helpWindow() { return *help_; }
    ConnectPasswordDialog& connectPasswordDialog() { return *connectDialog_; }

    HeaderBand* Rectangle1 = nullptr;  // header band; the parts below are its own
    QLabel* Label4 = nullptr;          // "Qtde:"
    QComboBox* ComboBox2 = nullptr;    // quantity selector
    QLabel* Image1 = nullptr;          // exit image
    QTabWidget* TabControl1 = nullptr;
    QTimer* TimerFechar = nullptr;
    // The brand at the left of the header band, shown where it fits whole.
    QLabel* LabelMarca = nullptr;
    QLabel* LabelMarcaPainel = nullptr;

    // Start-up: FormShow runs on the first show; tests may call it directly.
    void FormShow();
    void FormKeyUp(int key);
    void ControlarClick();
    void ComboBox2ClosePopup();
    void Image1Click();
    void TimerFecharTimer();
    // An ending from outside (a signal, the end of the session): the exit
    // image's sequence at once, without boxes and without the closing timer,
    // so it is over within about two seconds. What could not be stored is
    // written to the standard error. The windows are closed at the end unless
    // they can no longer be touched (the display is gone).
    void endFromOutside(bool closeTheWindows);
    // An ending from outside has been asked for: the closing tick is called off
    // and the operator's input starts nothing from here on.
    void beginLeaving();

    bool controlTabSelected() const;
    // Window placement helpers shared with the configuration tab:
    // left := (desktop width − width) div 2; top := (desktop height − height) div 2 + dy,
    // or the nearest size and place inside the screen's available area where that leaves it.
    void setSizeCentered(int width, int height, int dy);
    // Back to "CONTROLAR" with a slide, without rebuilding the panel.
    void slideBackToControlar();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    TQLM_Mobile(std::unique_ptr<PanelApp> owned, PanelApp* app, QWidget* parent);
    WindowSettings windowSettings() const;       // what the closing sequence stores of this window
    ConfigWindow configWindow();                 // what the configuration tab may ask of this window
    void showStartup(const Startup& s);          // what start-up reached: the selector, the size, the box
    void placeAtDesignSize();                    // 1451 × 863, centred on the screen
    void resizeOnScreen(int width, int height);  // where it is, fitted to the screen; not while maximised
    void pageChanged(int index);
    void closeWindows();

    std::unique_ptr<PanelApp> ownApp_;
    PanelApp* app_;
    PainelState& st_;
    ControlPanel* panel_ = nullptr;
    QScrollArea* controlPage_ = nullptr;  // the tab pages: the panel and the configuration tab, scrolling
    QScrollArea* configPage_ = nullptr;
    ConfigTab* config_ = nullptr;
    ReportWindow* report_ = nullptr;
    HistoryWindow* history_ = nullptr;
    HelpWindow* help_ = nullptr;
    ConnectPasswordDialog* connectDialog_ = nullptr;
    FunctionKeys* keys_ = nullptr;
    bool shown_ = false;
    bool sizeRestored_ = false;  // start-up got as far as the stored window size
    bool closeAllowed_ = false;  // set by the closing tick: only it ends the program
};

}  // namespace r2t6
