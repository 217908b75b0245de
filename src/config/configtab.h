#pragma once
// The "CONFIGURAR" tab: the location records editor (upper half) and the
// input/output parameter editor (lower half), entered through the access password.

#include "core/state.h"

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QCheckBox;
class QLabel;

namespace r2t6 {

class TQLM_Mobile;
class AccessPasswordDialog;
class TimedMessages;
class Table;

class ConfigTab : public QWidget {
    Q_OBJECT
public:
    explicit ConfigTab(TQLM_Mobile& main, QWidget* parent = nullptr);
    ~ConfigTab() override;

    // Location records editor
    QComboBox* ComboBoxLocal = nullptr;
    QLineEdit* EditLocal = nullptr;
    QComboBox* ComboBoxPosicao = nullptr;
    QLineEdit* Edit2 = nullptr;  // IP / host
    QLineEdit* Edit6 = nullptr;  // port
    QLineEdit* Edit3 = nullptr;  // serial
    QLineEdit* EditSenhaConecta = nullptr;
    QPushButton* ButtonConfirma = nullptr;  // "Gravar" / "Inserir"
    QPushButton* ImgNovo = nullptr;         // INSERIR NOVO
    QPushButton* ImgDelete = nullptr;       // APAGAR
    QLabel* LabelMsg = nullptr;
    QPushButton* ImageHelp = nullptr;
    // Input/output parameter editor
    QLabel* LabelSel = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* LabelNome = nullptr;
    QLineEdit* Edit4 = nullptr;
    QCheckBox* ChkPulsoNF = nullptr;
    QCheckBox* ChkSom = nullptr;
    QLabel* LabelTempo = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLabel* Labelms = nullptr;
    QPushButton* ImgGrava = nullptr;  // GRAVAR VALOR

    AccessPasswordDialog& accessDialog();
    TimedMessages& messages();

    void ConfigurarClick();  // enter configuration mode
    void applyEntryState();  // after the access password was accepted
    // FormShow step 2: hide the selector, its label and the value controls.
    void hideValueControls(bool alsoSelector);
    // ControlarClick step 3 and 4: stop the hint timer and blank the tab.
    void resetForControlar();
    // SelecionaLocal step 8: enable APAGAR and GRAVAR VALOR.
    void enableRecordImages();

    // Handlers, callable by tests.
    void ComboBoxLocalMouseDown();
    void ComboBoxLocalChange();
    void ComboBoxPosicaoMouseDown();
    void ComboBoxPosicaoChange();
    void ImgNovoClick();
    void ButtonConfirmaClick();
    void ImgDeleteClick();
    void ComboBox1Enter();
    void ComboBox1Change();
    void Edit4Change();
    void Edit3Enter();  // the time field Edit5 received the focus
    void Edit5KeyUp();
    void ImgGravaClick();

    // Whether a module record is being edited, and its place in Bd_Valores (-1: none).
    bool hasRecordBeingEdited() const;
    int placeBeingEdited() const;

protected:
    // Mouse presses on the two lists, focus on the selector and the time field,
    // key releases in the time field.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PainelState& st();
    Table& table();
    void setRecordFieldsEnabled(bool enabled);
    void clearRecordFields();  // the six record fields, the position list blank
    void fillLocationList();   // blank item, then every Local in table order
    // Walks the module records (never the settings row) and leaves the cursor on
    // the first match; the place of that row, or -1. `skipPlace` is never matched.
    int findModule(const std::function<bool(const Table&)>& match, int skipPlace = -1);
    // Puts the cursor on the record being edited; false (and forgotten) when there is none.
    bool locateRecordBeingEdited();
    void rememberRecordBeingEdited();  // the cursor's row
    void forgetRecordBeingEdited();
    void clearingCommand();

    struct Impl;
    std::unique_ptr<Impl> d;
    TQLM_Mobile& main_;
};

}  // namespace r2t6
