#pragma once
// The "CONFIGURAR" tab: the location records editor (upper half) and the
// input/output parameter editor (lower half), entered through the access
// password. It knows the window it sits in only through ConfigWindow.
// User-interface thread only.

#include "core/state.h"

#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>

namespace r2t6 {

class AccessPasswordDialog;
class EditedRecord;
class IoEditor;
class LocationEditor;
class Table;
class TimedMessages;

// What the tab asks of the window around it.
struct ConfigWindow {
    std::function<Table&()> table;         // Bd_Valores; throws while the database is not open
    QString databaseFile;                  // named in messages about the file
    std::function<QSize()> size;           // the window's size, to come back to
    std::function<void()> showForEditing;  // this tab in front, normal state, 580 × 540
    std::function<void()> lockQuantity;    // the quantity selector off while configuring
    std::function<void()> endProgram;      // the closing timer ("zerar")
    std::function<void()> showHelp;
    std::function<bool()> disconnectAll;  // every connected module; whether there was one
    std::function<void()> backToControl;  // the stored size restored, "CONTROLAR" slid in
};

class ConfigTab : public QWidget {
    Q_OBJECT
public:
    // dialogParent: the window the access password dialog is centred on.
    ConfigTab(PainelState& st, ConfigWindow window, QWidget* dialogParent, QWidget* parent = nullptr);
    ~ConfigTab() override;

    LocationEditor& locations() { return *locations_; }
    IoEditor& io() { return *io_; }
    AccessPasswordDialog& accessDialog() { return *dialog_; }
    TimedMessages& messages();

    void ConfigurarClick();  // enter configuration mode
    void applyEntryState();  // after the access password was accepted
    // FormShow step 2: hide the selector, its label and the value controls.
    void hideValueControls(bool alsoSelector);
    // ControlarClick step 3 and 4: stop the hint timer and blank the tab.
    void resetForControlar();
    // SelecionaLocal step 8: enable APAGAR and GRAVAR VALOR.
    void enableRecordImages();

    // Whether a module record is being edited, and its place in Bd_Valores (-1: none).
    bool hasRecordBeingEdited() const;
    int placeBeingEdited() const;

private:
    PainelState& st_;
    ConfigWindow window_;
    std::unique_ptr<EditedRecord> record_;
    IoEditor* io_ = nullptr;
    LocationEditor* locations_ = nullptr;
    AccessPasswordDialog* dialog_ = nullptr;
};

}  // namespace r2t6
