#pragma once
// The application object: owns the runtime state, the two connections to Bd,
// the tables, the event log, the module link and the output actuator, the
// settings row and the closing sequence. It is built before any window; the
// main window shows what it holds. User-interface thread only.

#include "core/state.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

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

// What the window stores in the settings row when the panel closes.
struct WindowSettings {
    int quantityItem = -1;  // the quantity selector's index; -1 when none is chosen
    int width = 0;
    int height = 0;
};

// What start-up reads first from the settings row.
struct StoredSettings {
    bool present = false;  // the first row of Bd_Valores exists
    int quantity = 0;      // Qtde_modulos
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

    // Start-up's reads of the settings row, in their order: first the quantity
    // (and SenhaSoftware), then, when the row is there, the event number
    // (Num_evento) and the stored window size.
    StoredSettings readSettings();
    QSize restoreEventNumberAndSize();

    // The exit image's disconnections: every open link closed and recorded.
    // Storage failures are added to `failures` when given, else thrown.
    void disconnectForExit(QStringList* failures);
    // The closing tick's work: waiting records get one more chance (for up to
    // busyWaitMs), the settings row, the log folded back, the tables released.
    // Returns what failed.
    QStringList finishStorage(int busyWaitMs, const WindowSettings& window);
    // The closing tick: finishStorage() with a wait of 1 s.
    QStringList closingTick(const WindowSettings& window);
    // An ending from outside (a signal, the end of the session): the exit
    // image's disconnections and the closing tick's work at once, with waits of
    // 400 ms. What failed is written to the standard error.
    void endFromOutside(const WindowSettings& window);

    // Lets go of the parts that refer to the window's views (outputs, link,
    // event log), before the window that holds those views goes.
    void releaseViews();

private:
    void storeSettings(const WindowSettings& window);

    QString folder_;
    PainelState st_;
    std::unique_ptr<ToneOutput> tone_;
    std::unique_ptr<Database> mainDb_;
    std::unique_ptr<Database> reportDb_;
    std::unique_ptr<Table> valores_;
    std::unique_ptr<Table> eventos_;
    std::unique_ptr<EventLog> log_;
    std::unique_ptr<LinkController> link_;
    std::unique_ptr<OutputActuator> outputs_;
};

}  // namespace r2t6
