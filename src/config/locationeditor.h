#pragma once
// The location records editor: the upper half of the "CONFIGURAR" tab, where
// module records are chosen, inserted, changed and deleted. It drives the
// input/output editor below it (which items it offers) and the timed label.
// User-interface thread only.

#include "core/state.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace r2t6 {

class EditedRecord;
class IoEditor;
class TimedMessages;

class LocationEditor : public QWidget {
    Q_OBJECT
public:
    // databaseFile: named when the file cannot take a record; endProgram: the
    // "zerar" command ends the program through the closing timer.
    LocationEditor(PainelState& st, EditedRecord& record, IoEditor& io, QString databaseFile,
                   std::function<void()> endProgram, QWidget* parent = nullptr);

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

    TimedMessages& messages() { return *messages_; }

    // Handlers, callable by tests.
    void ComboBoxLocalMouseDown();
    void ComboBoxLocalChange();
    void ComboBoxPosicaoMouseDown();
    void ComboBoxPosicaoChange();
    void ImgNovoClick();
    void ButtonConfirmaClick();
    void ImgDeleteClick();

    // After the access password was accepted: no record chosen, fields locked.
    void applyEntryState();
    // Leaving for "CONTROLAR": no location chosen, the address fields blank.
    void resetForControlar();
    // Blank lists and fields before the access password is asked.
    void blankForEntry();
    // An item of the input/output editor is on show: the record stays as it is.
    void lockRecord();
    void setDeleteEnabled(bool enabled);
    void setNewEnabled(bool enabled);

protected:
    // Mouse presses on the two lists run before they open; key presses on the
    // location list mark where a choice by the keyboard starts.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setRecordFieldsEnabled(bool enabled);
    void clearRecordFields();  // the six record fields, the position list blank
    void fillLocationList();   // blank item, then every Local in table order
    void clearingCommand();

    PainelState& st_;
    EditedRecord& record_;
    IoEditor& io_;
    QString databaseFile_;
    std::function<void()> endProgram_;
    TimedMessages* messages_ = nullptr;
    // Changes of the location list so far, and their number when the operator
    // last pressed the mouse or a key on it: equal at its choice means the
    // choice did not change the index.
    int localChanges_ = 0;
    int localChangesAtInput_ = -1;
    // The name field holds the command word because the operator typed it there.
    bool commandTyped_ = false;
};

}  // namespace r2t6
