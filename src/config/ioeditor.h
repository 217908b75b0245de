#pragma once
// The input/output parameter editor: the lower half of the "CONFIGURAR" tab,
// where the name, NA/NF, alarm, pulse and pulse time of each input and output
// of the record being edited are set. User-interface thread only.

#include "core/state.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace r2t6 {

class EditedRecord;

class IoEditor : public QWidget {
    Q_OBJECT
public:
    IoEditor(PainelState& st, EditedRecord& record, QWidget* parent = nullptr);

    QLabel* LabelSel = nullptr;
    QComboBox* ComboBox1 = nullptr;  // "ENTRADA 1".."SAÍDA 4"
    QLabel* LabelNome = nullptr;
    QLineEdit* Edit4 = nullptr;  // name
    QCheckBox* ChkPulsoNF = nullptr;
    QCheckBox* ChkSom = nullptr;
    QLabel* LabelTempo = nullptr;
    QLineEdit* Edit5 = nullptr;  // pulse time, seconds
    QLabel* Labelms = nullptr;
    QPushButton* ImgGrava = nullptr;  // GRAVAR VALOR

    // Handlers, callable by tests.
    void ComboBox1Enter();
    void ComboBox1Change();
    void Edit4Change();
    void Edit3Enter();  // the time field Edit5 received the focus
    void Edit5KeyUp();
    void ImgGravaClick();

    // What the location editor and the tab ask of it.
    void hideValueControls(bool alsoSelector);
    void clearName();
    void clearValues();  // name emptied, both check boxes cleared
    // The selector shown with its label on its blank item; values hidden.
    void offerSelector(bool enabled);
    void setSelectorEnabled(bool enabled);
    void setSavingEnabled(bool enabled);

signals:
    void itemLoaded();     // an item is on show: the record fields are locked
    void valuesTouched();  // the name changed or a value was stored: APAGAR no longer applies
    void timeEntered();    // the time field took the focus: INSERIR NOVO and APAGAR off

protected:
    // Focus on the selector and the time field, key releases in the time field.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PainelState& st_;
    EditedRecord& record_;
};

}  // namespace r2t6
