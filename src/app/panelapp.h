#pragma once
// The application object: owns the runtime state, the two connections to Bd,
// the tables, the event log, the module link and the output actuator,
// start-up's storage work, the settings row and the closing sequence. It is
// built before any window; the main window shows what it holds.
// User-interface thread only.

#include "core/state.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>

namespace r2t6 {

class Database;
class Table;
class EventLog;
class EventView;
class LinkController;
class ConnectPasswordAsker;
class OutputActuator;
class PanelView;
class ToneOutput;
class ControlPanel;
class ReportWindow;
class ConnectPasswordDialog;
class HistoryFile;
class HistoryWriter;
class HistoryRetention;

// What the window stores in the settings row when the panel closes.
struct WindowSettings {
    int quantityItem = -1;  // the quantity selector's index; -1 when none is chosen
    int width = 0;
    int height = 0;
};

// What start-up reached, in its order: the window shows it, also when a later
// step failed.
struct Startup {
    bool settingsRead = false;     // the settings row was looked for
    bool settingsPresent = false;  // the first row of Bd_Valores exists
    int quantity = 0;              // Qtde_modulos
    std::optional<QSize> size;     // the stored window size, once restored
    std::exception_ptr failure;    // the step that stopped start-up; null when all ran
    QString recordProblems;        // the module records left off the panel, for one box; empty when none
};

class PanelApp {
public:
    // dataFolder: where Bd and the lamp pictures are; tone: the alarm output
    // (the system's tone when null).
    explicit PanelApp(const QString& dataFolder, std::unique_ptr<ToneOutput> tone = nullptr);
    ~PanelApp();
    PanelApp(const PanelApp&) = delete;
    PanelApp& operator=(const PanelApp&) = delete;

    const QString& dataFolder() const { return folder_; }
    QString databaseFile() const;
    PainelState& state() { return st_; }
    ToneOutput& tone() { return *tone_; }

    // Opens Bd twice (the main connection and the report's) with both tables,
    // then builds the event log, the link and the outputs on the views the
    // window shows. Throws StorageError, telling how to prepare the folder.
    void open(PanelView& panel, EventView& report, ConnectPasswordAsker& asker);
    bool tablesOpen() const;
    Table& valores();                               // Bd_Valores on the main connection; throws while not open
    Table& eventos();                               // BD_Eventos on the report's connection; throws while not open
    EventLog* eventLog() { return log_.get(); }     // null until open() got that far
    LinkController* link() { return link_.get(); }  // null until open() got that far
    OutputActuator* outputs() { return outputs_.get(); }
    // The history file, once start-up opened it; null when it cannot be used
    // (the operator has been told once) or start-up never got there.
    HistoryFile* history() { return history_.get(); }
    HistoryWriter* historyWriter() { return historyWriter_.get(); }
    // Opens (or creates) the history, copies into it the ring's records it
    // lacks and hands it the records from now on. A history that cannot be
    // used gets one box and nothing else: the panel goes on without it.
    void openHistory();

    // Start-up's storage and panel work on the window's views, once: the
    // panel's clicks bound to the link and the outputs, open(), the
    // event table prepared and shown in the report's grid, the settings row
    // read (the quantity and SenhaSoftware, then, when the row is there, the
    // event number Num_evento and the stored window size), the log's write
    // position placed and the panel filled with the module records. Stops at
    // the first failing step and returns it with what was reached.
    Startup start(ControlPanel& panel, ReportWindow& report, ConnectPasswordDialog& asker);

    // The tab refresh on the way back to "CONTROLAR": a reset link is closed
    // and recorded first, so no timer goes on polling a link the panel then
    // shows disconnected. Nothing to do when start-up never got to the link.
    void refreshPanel(ControlPanel& panel);
    // Runs the close sequence of every connected position; whether there was one.
    bool disconnectAll();

    // The exit image's disconnections: every open link closed and recorded. A
    // storage failure ends the first request with its message (thrown); the
    // operator still asked to leave, so a later request goes on with the rest
    // whatever fails and returns what failed.
    QStringList requestExit();
    void disconnectForExit(QStringList* failures);  // failures added when given, else thrown
    // From the first exit click or ending from outside, the operator's clicks
    // on the panel start nothing new. A first exit click whose disconnections
    // failed leaves the panel open, and calls stayOpen().
    void beginLeaving() { leaving_ = true; }
    void stayOpen() { leaving_ = false; }
    bool leaving() const { return leaving_ || ending_; }
    // The closing tick or an ending from outside has begun: it runs once.
    bool ending() const { return ending_; }
    // The closing tick's work: waiting records get one more chance (for up to
    // busyWaitMs), the settings row, the log folded back, the link stopped,
    // the tables closed. The parts stay alive (a caller under a box may still
    // hold them) until releaseViews() and the destructor. Returns what failed.
    QStringList finishStorage(int busyWaitMs, const WindowSettings& window);
    // The closing tick: finishStorage() with a wait of 1 s; begins the ending.
    QStringList closingTick(const WindowSettings& window);
    // An ending from outside (a signal, the end of the session): the exit
    // image's disconnections and the closing tick's work at once, with waits of
    // 400 ms. What failed is written to the standard error. Begins the ending.
    void endFromOutside(const WindowSettings& window);

    // Lets go of the parts that refer to the window's views (outputs, link,
    // event log), before the window that holds those views goes.
    void releaseViews();

private:
    void readSettings(Startup& s);
    void restoreEventNumberAndSize(Startup& s);
    void storeSettings(const WindowSettings& window);

    QString folder_;
    PainelState st_;
    std::unique_ptr<ToneOutput> tone_;
    std::unique_ptr<Database> mainDb_;
    std::unique_ptr<Database> reportDb_;
    std::unique_ptr<Table> valores_;
    std::unique_ptr<Table> eventos_;
    // Before the log: it hands its records to the writer until it goes.
    std::unique_ptr<HistoryFile> history_;
    std::unique_ptr<HistoryWriter> historyWriter_;
    std::unique_ptr<HistoryRetention> retention_;
    std::unique_ptr<EventLog> log_;
    std::unique_ptr<LinkController> link_;
    std::unique_ptr<OutputActuator> outputs_;
    // The event numbering and the settings row were read and the write position
    // placed: only then may the panel record events or store the settings row.
    bool settingsLoaded_ = false;
    bool exitRequested_ = false;
    bool leaving_ = false;
    bool ending_ = false;
};

}  // namespace r2t6
