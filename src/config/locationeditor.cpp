/*
 * Builds and drives the location editor, the upper half of the configuration tab. It offers a list
 * of module records, the chosen record's fields, and the Gravar/Inserir, INSERIR NOVO and APAGAR
 * actions. Choosing a location finds its row through EditedRecord, remembers it and fills the
 * fields. Gravar checks every field, then appends a new module record or rewrites the remembered
 * one. PainelState flags (Inserir_cadastro, Mudado_Local, Salva_ItemIndex, OnCombo) carry state
 * between these handlers and the IoEditor, which this editor shows, hides and enables. The list is
 * rebuilt from the table on a mouse press and after a deletion.
 */
#include "config/locationeditor.h"

#include "config/editedrecord.h"
#include "config/editorparts.h"
#include "config/ioeditor.h"
#include "core/dispatch.h"
#include "core/messages.h"
#include "dialogs/timedmessages.h"
#include "storage/modulerecords.h"
#include "storage/recordrules.h"
#include "storage/table.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>

namespace r2t6 {

namespace {

// Every list item is drawn at this point size in navy.
constexpr int kListFontPoints = 20;
constexpr QRgb kNavy = 0xFF000080;

// Typed into the name field by the operator, arms the clearing command; never a location's name.
const QString& kCommandWord = kReservedLocalName;

const QString kMsgFillAll = QStringLiteral("Preencha todos os campos com as informações solicitadas.");
const QString kMsgInserted = QStringLiteral(
    "Cadastro inserido com sucesso!\r\rClique no campo abaixo para configurar as Entradas e Saídas. \rPara salvar "
    "cada parâmetro clique em \"GRAVAR VALOR\". ");
const QString kMsgUpdated = QStringLiteral(
    "Cadastro atualizado com sucesso!\r\rClique no campo abaixo para configurar as Entradas e Saídas. \rPara "
    "salvar cada parâmetro clique em \"GRAVAR VALOR\". ");
const QString kMsgClosing = QStringLiteral("O programa será encerrado, abra-o novamente.");
// %1 receives the database file name.
const QString kMsgNoSettings = QStringLiteral(
    "O banco de dados %1 não tem a linha de configurações. O cadastro não foi gravado.\rFeche o painel e "
    "restaure uma cópia de segurança do arquivo.");

}  // namespace

// endProgram is called by the clearing command after it has written the table.
LocationEditor::LocationEditor(PainelState& st, EditedRecord& record, IoEditor& io, QString databaseFile,
                               std::function<void()> endProgram, QWidget* parent)
    : QWidget(parent),
      st_(st),
      record_(record),
      io_(io),
      databaseFile_(std::move(databaseFile)),
      endProgram_(std::move(endProgram)) {
    setObjectName(QStringLiteral("LocationEditor"));
    QGridLayout* grid = editorGrid(this);

    ComboBoxLocal = new QComboBox(this);
    ComboBoxLocal->setObjectName(QStringLiteral("ComboBoxLocal"));
    ComboBoxLocal->addItem(QString());
    ImageHelp = new QPushButton(this);
    ImageHelp->setObjectName(QStringLiteral("ImageHelp"));
    ImageHelp->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    ImageHelp->setFlat(true);
    ImageHelp->setToolTip(QStringLiteral("Ajuda"));
    ImageHelp->setCursor(Qt::PointingHandCursor);
    grid->addWidget(fieldLabel(QStringLiteral("Selecione local:"), this), 0, 0);
    grid->addWidget(ComboBoxLocal, 0, 1, 1, 2);
    grid->addWidget(ImageHelp, 0, 3);

    // Each field's length limit is a record-rules constant.
    EditLocal = lineEdit("EditLocal", kLocalMaxLength, this);
    ComboBoxPosicao = new QComboBox(this);
    ComboBoxPosicao->setObjectName(QStringLiteral("ComboBoxPosicao"));
    ComboBoxPosicao->addItem(QString());
    for (int p = 1; p <= kPositions; ++p)
        ComboBoxPosicao->addItem(QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0')));
    grid->addWidget(fieldLabel(QStringLiteral("Local - Posição na tela:"), this), 1, 0);
    grid->addWidget(EditLocal, 1, 1);
    grid->addWidget(ComboBoxPosicao, 1, 2);

    Edit2 = lineEdit("Edit2", kHostMaxLength, this);
    Edit6 = lineEdit("Edit6", kPortMaxLength, this);
    grid->addWidget(fieldLabel(QStringLiteral("IP / Dom - Porta:"), this), 2, 0);
    grid->addWidget(Edit2, 2, 1);
    grid->addWidget(Edit6, 2, 2);

    Edit3 = lineEdit("Edit3", kSerialLength, this);
    EditSenhaConecta = lineEdit("EditSenhaConecta", kConnectPasswordMaxLength, this);
    EditSenhaConecta->setEchoMode(QLineEdit::Password);
    grid->addWidget(fieldLabel(QStringLiteral("Núm. série (ID) - Senha:"), this), 3, 0);
    grid->addWidget(Edit3, 3, 1);
    grid->addWidget(EditSenhaConecta, 3, 2);

    ButtonConfirma = new QPushButton(QStringLiteral("Gravar"), this);
    ButtonConfirma->setObjectName(QStringLiteral("ButtonConfirma"));
    // Not auto-default, so the button does not become the default button when it takes the focus.
    ButtonConfirma->setAutoDefault(false);
    ImgNovo = pictureButton(QStringLiteral("INSERIR NOVO"), QStringLiteral("ImgNovo"), this);
    ImgDelete = pictureButton(QStringLiteral("APAGAR"), QStringLiteral("ImgDelete"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonConfirma);
    buttons->addStretch(1);
    buttons->addWidget(ImgNovo);
    buttons->addWidget(ImgDelete);
    grid->addLayout(buttons, 4, 0, 1, 4);

    LabelMsg = new QLabel(this);
    LabelMsg->setObjectName(QStringLiteral("LabelMsg"));
    LabelMsg->setAlignment(Qt::AlignCenter);
    LabelMsg->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    grid->addWidget(LabelMsg, 5, 0, 1, 4);

    // Nothing to edit until the access password opens the editor.
    setRecordFieldsEnabled(false);
    ButtonConfirma->setEnabled(false);

    // Timed messages and the entry hint appear in LabelMsg.
    messages_ = new TimedMessages(LabelMsg, this);

    auto on = [this](void (LocationEditor::*handler)()) {
        return [this, handler] { guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(ComboBoxLocal, &QComboBox::currentIndexChanged, this, [this] {
        // Every index change is counted, so the activated handler can tell whether a choice moved
        // the index.
        ++localChanges_;
        guarded([this] { ComboBoxLocalChange(); });
    });
    // Choosing the item already shown changes no index; it is still a choice and
    // loads the location again (unsaved edits are dropped, the fields enabled).
    connect(ComboBoxLocal, &QComboBox::activated, this, [this] {
        // Equal counts mean the index has not changed since the last press or key on the list: the
        // item already shown was chosen again, so the change handler runs from here instead.
        if (localChanges_ == localChangesAtInput_) guarded([this] { ComboBoxLocalChange(); });
    });
    // Only the operator's own typing arms the clearing command, never a name loaded from the file.
    connect(EditLocal, &QLineEdit::textEdited, this,
            [this](const QString& text) { commandTyped_ = text == kCommandWord; });
    connect(ComboBoxPosicao, &QComboBox::currentIndexChanged, this, on(&LocationEditor::ComboBoxPosicaoChange));
    connect(ImgNovo, &QPushButton::clicked, this, on(&LocationEditor::ImgNovoClick));
    connect(ButtonConfirma, &QPushButton::clicked, this, on(&LocationEditor::ButtonConfirmaClick));
    connect(ImgDelete, &QPushButton::clicked, this, on(&LocationEditor::ImgDeleteClick));
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxLocal, ComboBoxPosicao}) w->installEventFilter(this);
}

bool LocationEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        // Runs before the list opens, so it opens with the refreshed items.
        if (watched == ComboBoxLocal) {
            guarded([this] { ComboBoxLocalMouseDown(); });
            // Taken after the rebuild. fillLocationList blocks the list's signals, so its own
            // index change is not counted.
            localChangesAtInput_ = localChanges_;
        }
        if (watched == ComboBoxPosicao) guarded([this] { ComboBoxPosicaoMouseDown(); });
    }
    // A keyboard choice is measured from the key press, just as a mouse choice is from the press.
    if (event->type() == QEvent::KeyPress && watched == ComboBoxLocal) localChangesAtInput_ = localChanges_;
    return QWidget::eventFilter(watched, event);
}

// ---- helpers ---------------------------------------------------------------

void LocationEditor::setRecordFieldsEnabled(bool enabled) {
    // Only the record's fields; the location list and the buttons are left as they are.
    for (QWidget* w :
         std::initializer_list<QWidget*>{EditLocal, ComboBoxPosicao, Edit2, Edit6, Edit3, EditSenhaConecta})
        w->setEnabled(enabled);
}

void LocationEditor::clearRecordFields() {
    for (QLineEdit* e : {EditLocal, Edit2, Edit6, Edit3, EditSenhaConecta}) e->clear();
    ComboBoxPosicao->setCurrentIndex(0);
    // A blank list has nothing to return to; a stale index would let a keyboard
    // choice of that position skip the check.
    st_.Salva_ItemIndex = 0;
}

void LocationEditor::fillLocationList() {
    // Both are kept so the location chosen before the rebuild stays shown.
    const int wasIndex = ComboBoxLocal->currentIndex();
    const QString was = ComboBoxLocal->currentText();
    // Rebuilding is not a choice: the change handler must not run, and the list
    // keeps showing the location that was chosen.
    const QSignalBlocker block(ComboBoxLocal);
    ComboBoxLocal->clear();
    ComboBoxLocal->addItem(QString());
    Table& t = record_.table();
    t.refresh();
    // Adds each module record's Local in table order; returning true walks them all.
    forEachModuleRecord(t, [this](Table& row) {
        ComboBoxLocal->addItem(row.asText(col::Local));
        return true;
    });
    QFont font = ComboBoxLocal->font();
    font.setPointSize(kListFontPoints);
    // Font and colour are set on every item, the blank one included.
    for (int i = 0; i < ComboBoxLocal->count(); ++i) {
        ComboBoxLocal->setItemData(i, font, Qt::FontRole);
        ComboBoxLocal->setItemData(i, QColor::fromRgba(kNavy), Qt::ForegroundRole);
    }
    int keep = 0;
    if (wasIndex > 0) {
        // The old index is kept if it still shows the same name; otherwise the name is looked up,
        // for example after an earlier row was deleted. A name that has vanished leaves the blank
        // item (findText gives -1, turned into 0).
        keep = (wasIndex < ComboBoxLocal->count() && ComboBoxLocal->itemText(wasIndex) == was)
                   ? wasIndex
                   : ComboBoxLocal->findText(was, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (keep < 0) keep = 0;
    }
    ComboBoxLocal->setCurrentIndex(keep);
}

// ---- entering and leaving ----------------------------------------------------

void LocationEditor::blankForEntry() {
    ComboBoxPosicao->setCurrentIndex(0);
    EditLocal->clear();
}

void LocationEditor::applyEntryState() {
    // Emptied first: a change of the name field disables APAGAR, which the entry state enables.
    io_.clearValues();
    clearRecordFields();
    setRecordFieldsEnabled(false);
    // The IO selector is shown, disabled and on its blank item until a location is chosen.
    io_.offerSelector(false);
    io_.hideValueControls(false);
    st_.OnCombo = false;
    // On the blank item, ComboBoxLocalChange only disables the IO selector.
    ComboBoxLocal->setCurrentIndex(0);
    ComboBoxLocal->setEnabled(true);
    ImgDelete->setEnabled(true);
    ImgNovo->setEnabled(true);
    io_.setSavingEnabled(false);
    // Cleared so the next position change is checked, not taken as a load.
    st_.Mudado_Local = false;
    record_.forget();
    messages().startHint();
}

void LocationEditor::resetForControlar() {
    messages().stopHint();
    ComboBoxLocal->setCurrentIndex(0);
    for (QLineEdit* e : {Edit2, Edit6, Edit3, EditSenhaConecta}) e->clear();
}

void LocationEditor::lockRecord() {
    setRecordFieldsEnabled(false);
    ButtonConfirma->setEnabled(false);
}

void LocationEditor::setDeleteEnabled(bool enabled) { ImgDelete->setEnabled(enabled); }
void LocationEditor::setNewEnabled(bool enabled) { ImgNovo->setEnabled(enabled); }

// ---- handlers ----------------------------------------------------------------

void LocationEditor::ComboBoxLocalMouseDown() {
    // Rebuilt before the list opens, so it shows the table as it is now.
    fillLocationList();
    messages().stopHint();
}

void LocationEditor::ComboBoxLocalChange() {
    const int index = ComboBoxLocal->currentIndex();
    if (index <= 0) {
        // The blank item leaves the fields as they are and only takes away the IO selector.
        io_.setSelectorEnabled(false);
        return;
    }
    // The IO selector is enabled and set to its blank item, ready for this location's inputs and
    // outputs.
    io_.offerSelector(true);
    messages().stopHint();
    setRecordFieldsEnabled(true);
    ButtonConfirma->setEnabled(true);
    io_.clearName();

    const QString chosen = ComboBoxLocal->itemText(index);
    Table& t = record_.table();
    // findModule gives -1 when no module row has the chosen Local.
    if (record_.findModule([&chosen](const Table& row) { return row.asText(col::Local) == chosen; }) < 0) {
        // The list is out of date (it is refreshed only by the mouse): nothing to edit.
        clearRecordFields();
        record_.forget();
        return;
    }
    // The found row becomes the record being edited, which Gravar, GRAVAR VALOR and APAGAR locate
    // later.
    record_.remember();
    // Read everything first: the handlers that the fields raise may move the cursor.
    const QString local = t.asText(col::Local);
    const int position = positionFromText(t.asText(col::Posicao_tela));
    const QString ip = t.asText(col::Ip);
    const QString ns = t.asText(col::Ns);
    const QString porta = t.asText(col::Porta);
    const QString senha = t.asText(col::Senha_conecta);

    EditLocal->setText(local);
    commandTyped_ = false;  // a record of an older file may be named like the command
    if (ComboBoxPosicao->currentIndex() != position) {
        // Only a real change raises the position check, which must skip exactly this one.
        st_.Mudado_Local = true;
        ComboBoxPosicao->setCurrentIndex(position);
    }
    // The loaded position becomes the one a refused change returns to.
    st_.Salva_ItemIndex = position;
    Edit2->setText(ip);
    Edit3->setText(ns);
    Edit6->setText(porta);
    EditSenhaConecta->setText(senha);
    ImgDelete->setEnabled(true);
    // Gravar now rewrites this record instead of inserting one.
    st_.Inserir_cadastro = false;
    ButtonConfirma->setText(QStringLiteral("Gravar"));
}

// Remembers the position shown before the operator's choice, the one a refused choice returns to.
void LocationEditor::ComboBoxPosicaoMouseDown() { st_.Salva_ItemIndex = ComboBoxPosicao->currentIndex(); }

void LocationEditor::ComboBoxPosicaoChange() {
    // ComboBoxLocalChange sets the flag just before it moves the index. That single change is a
    // load, not a choice, and passes unchecked once.
    if (st_.Mudado_Local) {
        st_.Mudado_Local = false;
        return;
    }
    const int index = ComboBoxPosicao->currentIndex();
    // No check for the blank item, or for returning to the position already accepted.
    if (index <= 0 || index == st_.Salva_ItemIndex) return;
    // The edited record's own row is skipped, so keeping its own position is no clash. With no
    // record being edited, every module row is compared.
    const int own = record_.locate() ? record_.place() : -1;
    const int other = record_.findModule(
        [index](const Table& row) { return positionFromText(row.asText(col::Posicao_tela)) == index; }, own);
    if (other >= 0) {
        messages().showTimed(QStringLiteral("Já existe outro módulo colocado na posição ") +
                             ComboBoxPosicao->itemText(index) + QStringLiteral(" !"));
        ComboBoxPosicao->setCurrentIndex(st_.Salva_ItemIndex);  // its change finds the same index: no check
        return;
    }
    // Accepted: a later refusal (also from the keyboard, without a mouse press) returns here.
    st_.Salva_ItemIndex = index;
}

void LocationEditor::ImgNovoClick() {
    // The clearing command runs only when the operator typed the word and the field still holds
    // it. A loaded record named like the word leaves commandTyped_ false.
    if (commandTyped_ && EditLocal->text() == kCommandWord) clearingCommand();
    messages().stopHint();
    setRecordFieldsEnabled(true);
    ButtonConfirma->setEnabled(true);
    io_.offerSelector(false);
    ComboBoxLocal->setCurrentIndex(0);
    io_.clearValues();
    clearRecordFields();
    io_.hideValueControls(false);
    // A new record has nothing to delete yet.
    ImgDelete->setEnabled(false);
    io_.setSavingEnabled(false);
    record_.forget();
    // Gravar now inserts, and its caption says so.
    st_.Inserir_cadastro = true;
    ButtonConfirma->setText(QStringLiteral("Inserir"));
    EditLocal->setFocus();
}

void LocationEditor::clearingCommand() {
    EditLocal->clear();
    commandTyped_ = false;
    Table& t = record_.table();
    t.refresh();
    // An empty table has no settings row to mark, so nothing is deleted.
    if (t.recordCount() < 1) return;
    deleteModuleRecords(t);
    t.first();
    // Marks the first row, which stays after the module records are deleted.
    t.edit();
    t.setInt(col::Qtde_modulos, -1);  // the closing tick turns it into 0
    t.post();
    t.refresh();
    record_.forget();
    ShowMsg(kMsgClosing);
    endProgram_();
}

void LocationEditor::ButtonConfirmaClick() {
    // The serial number is checked first, before the test for empty fields.
    if (const QString wrong = checkSerial(Edit3->text()); !wrong.isEmpty()) {
        ShowMsg(wrong);
        Edit3->setFocus();
        return;
    }
    ImgNovo->setEnabled(true);
    // The connection password may be empty here; checkConnectPassword decides on it below.
    if (EditLocal->text().isEmpty() || Edit2->text().isEmpty() || Edit3->text().isEmpty() || Edit6->text().isEmpty() ||
        ComboBoxPosicao->currentIndex() <= 0) {
        ShowMsg(kMsgFillAll);
        return;
    }
    // The rest of the record's rule; the reserved name is a hint in the label, the others a box.
    if (const QString wrong = checkLocal(EditLocal->text()); !wrong.isEmpty()) {
        if (EditLocal->text() == kCommandWord)
            messages().showTimed(wrong);
        else
            ShowMsg(wrong);
        EditLocal->setFocus();
        return;
    }
    // Checked in this order; the first field with a message takes the focus and the save stops
    // there.
    const std::pair<QLineEdit*, QString> checks[] = {
        {Edit2, checkHost(Edit2->text())},
        {Edit6, checkPort(Edit6->text())},
        {EditSenhaConecta, checkConnectPassword(EditSenhaConecta->text())}};
    for (const auto& [field, wrong] : checks) {
        if (wrong.isEmpty()) continue;
        ShowMsg(wrong);
        field->setFocus();
        return;
    }
    const bool inserting = st_.Inserir_cadastro;
    // A change needs the record it changes; it never falls on another one.
    if (!inserting && !record_.locate()) {
        ShowMsg(kMsgNoRecord);
        return;
    }
    Table& t = record_.table();
    // Updating needs no refresh, because locate has just refreshed the table and placed the
    // cursor.
    if (inserting) t.refresh();
    const int rows = t.recordCount();
    // The first row is the settings row to every reader: a module must never become it.
    if (rows < 1) {
        ShowMsg(kMsgNoSettings.arg(databaseFile_));
        return;
    }
    if (inserting) {
        ModuleRecord m;
        m.local = EditLocal->text();
        m.posicao = ComboBoxPosicao->currentText();
        m.ip = Edit2->text();
        m.porta = Edit6->text();
        m.ns = Edit3->text();
        m.senhaConecta = EditSenhaConecta->text();
        // The new record is built from the fields and the software password held in PainelState.
        appendNewModuleRecord(t, m, st_.SenhaSoftware);
    } else {
        t.edit();
        t.setText(col::Local, EditLocal->text());
        t.setText(col::Posicao_tela, ComboBoxPosicao->currentText());
        t.setText(col::Ip, Edit2->text());
        t.setText(col::Porta, Edit6->text());
        t.setText(col::Ns, Edit3->text());
        t.setText(col::Senha_conecta, EditSenhaConecta->text());
        t.setText(col::Senha_software, st_.SenhaSoftware);
        // The edited row's Qtde_modulos receives the row count taken above.
        t.setInt(col::Qtde_modulos, rows);
        t.post();
    }
    // The cursor's row becomes the record being edited, so GRAVAR VALOR can locate it next.
    record_.remember();

    // A blank list disables the IO selector through ComboBoxLocalChange, and the enabling below
    // turns it back on for the saved record.
    ComboBoxLocal->setCurrentIndex(0);
    ComboBoxPosicao->setCurrentIndex(0);
    st_.Salva_ItemIndex = 0;
    io_.setSelectorEnabled(true);
    setRecordFieldsEnabled(false);
    ButtonConfirma->setEnabled(false);
    ShowMsg(inserting ? kMsgInserted : kMsgUpdated);
}

void LocationEditor::ImgDeleteClick() {
    Table& t = record_.table();
    t.refresh();
    // The click does nothing unless a row besides the settings row exists and a location is
    // chosen.
    if (t.recordCount() < 2 || ComboBoxLocal->currentIndex() <= 0) return;
    if (!record_.locate()) {
        ShowMsg(kMsgNoRecord);
        return;
    }
    t.deleteCurrent();  // no confirmation is asked
    t.refresh();
    record_.forget();
    // Rebuilt so the deleted location leaves the list.
    fillLocationList();
    ComboBoxLocal->setCurrentIndex(0);
    ComboBoxLocal->setEnabled(true);
    clearRecordFields();
    io_.clearName();
    // The IO selector is hidden as well, since no record is being edited.
    io_.hideValueControls(true);
}

}  // namespace r2t6
