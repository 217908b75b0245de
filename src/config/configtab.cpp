/*
 * Stacks the location editor and the input/output editor around one shared EditedRecord on the
 * window's table, and wires the I/O editor's signals so that loading, touching values or entering
 * a time locks or disables parts of the location editor. It also creates the access password
 * dialog on dialogParent: acceptance applies the entry state, refusal runs the window's way back
 * to control. ConfigurarClick enters configuration once, guarded by Em_configurar, saves the
 * window's size into the state and then runs that dialog modally.
 */
#include "config/configtab.h"

#include "config/editedrecord.h"
#include "config/ioeditor.h"
#include "config/locationeditor.h"
#include "dialogs/accesspassworddialog.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace r2t6 {

ConfigTab::ConfigTab(PainelState& st, ConfigWindow window, QWidget* dialogParent, QWidget* parent)
    : QWidget(parent), st_(st), window_(std::move(window)), record_(std::make_unique<EditedRecord>(window_.table)) {
    io_ = new IoEditor(st_, *record_, this);
    // The location editor takes the I/O editor, so io_ has to exist first.
    locations_ = new LocationEditor(st_, *record_, *io_, window_.databaseFile, window_.endProgram, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 6);
    layout->setSpacing(5);
    layout->addWidget(locations_);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    layout->addWidget(io_);
    layout->addStretch(1);

    // What the input/output editor does to the record above it.
    connect(io_, &IoEditor::itemLoaded, locations_, &LocationEditor::lockRecord);
    connect(io_, &IoEditor::valuesTouched, locations_, [this] { locations_->setDeleteEnabled(false); });
    connect(io_, &IoEditor::timeEntered, locations_, [this] {
        locations_->setNewEnabled(false);
        locations_->setDeleteEnabled(false);
    });
    connect(locations_->ImageHelp, &QPushButton::clicked, this, [this] { window_.showHelp(); });  // ImageHelpClick

    AccessPasswordDialog::Actions access;
    access.disconnectAll = window_.disconnectAll;
    access.granted = [this] { applyEntryState(); };
    access.refused = window_.backToControl;
    dialog_ = new AccessPasswordDialog(st_, std::move(access), dialogParent);
}

ConfigTab::~ConfigTab() = default;

TimedMessages& ConfigTab::messages() { return locations_->messages(); }

void ConfigTab::ConfigurarClick() {
    // Em_configurar is set before the modal dialog runs, so a second click while configuring, or
    // while the dialog is open, does nothing.
    if (st_.Em_configurar) return;
    st_.Em_configurar = true;
    // Taken before showForEditing resizes the window to 580 × 540, so the stored size is the one
    // to come back to.
    const QSize size = window_.size();
    st_.Largura_form = size.width();
    st_.Altura_form = size.height();
    window_.showForEditing();
    locations_->blankForEntry();
    io_->ComboBox1->setCurrentIndex(0);
    // Blocks until answered; an accepted password calls applyEntryState from inside this call.
    accessDialog().exec();
}

void ConfigTab::applyEntryState() {
    window_.lockQuantity();
    locations_->applyEntryState();
}

void ConfigTab::hideValueControls(bool alsoSelector) { io_->hideValueControls(alsoSelector); }

void ConfigTab::resetForControlar() {
    locations_->resetForControlar();
    io_->hideValueControls(false);
    io_->LabelSel->hide();
}

void ConfigTab::enableRecordImages() {
    locations_->setDeleteEnabled(true);
    io_->setSavingEnabled(true);
}

bool ConfigTab::hasRecordBeingEdited() const { return record_->has(); }
int ConfigTab::placeBeingEdited() const { return record_->place(); }

}  // namespace r2t6
