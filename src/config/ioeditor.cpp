/*
 * Builds and drives the input/output editor. The operator enters the selector, which sets
 * PainelState's OnCombo. Choosing an ENTRADA or SAÍDA item then loads that item's name and flags
 * from the record being edited, and GRAVAR VALOR writes them back. Both loading and saving first
 * call EditedRecord::locate, so values go only to the remembered row. Every handler runs inside
 * guarded(). Signals tell the location editor when an item is loaded, when values change and when
 * the time field takes the focus.
 */
#include "config/ioeditor.h"

#include "config/editedrecord.h"
#include "config/editorparts.h"
#include "core/dispatch.h"
#include "core/messages.h"
#include "storage/modulerecords.h"
#include "storage/table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <optional>

namespace r2t6 {

namespace {

// Character limits of the name and time fields; kMaxSeconds is the top of the accepted pulse time.
constexpr int kNomeMax = 15;
constexpr int kTempoMax = 6;
constexpr double kMaxSeconds = 4.0;
// Selector items: 0 blank, 1..4 ENTRADA 1..4, 5..8 SAÍDA 1..4.
constexpr int kLastInputItem = 4;

const QString kMsgTime = QStringLiteral("Tempo inválido. Digite um valor de 0,1 a 4,0 segundos.");

// Seconds typed with a decimal comma (a dot is taken too), whatever the machine's locale.
std::optional<double> parseSeconds(const QString& text) {
    // Accepts an optional sign and digits with at most one separator, such as "2,5", "3." or ",5".
    // A space inside, a letter or a second separator gives no value.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    QString t = text.trimmed();
    if (!number.match(t).hasMatch()) return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.toDouble();
}

// Tenths of a second as the shortest decimal with a comma: 10 -> "1", 25 -> "2,5", 1 -> "0,1".
QString tenthsText(int tenths) {
    // The sign is split off so division and remainder work on a positive count: -25 gives "-2,5",
    // not "-2,-5".
    const QString sign = tenths < 0 ? QStringLiteral("-") : QString();
    const int a = tenths < 0 ? -tenths : tenths;
    if (a % 10 == 0) return sign + QString::number(a / 10);
    return sign + QStringLiteral("%1,%2").arg(a / 10).arg(a % 10);
}

}  // namespace

IoEditor::IoEditor(PainelState& st, EditedRecord& record, QWidget* parent) : QWidget(parent), st_(st), record_(record) {
    setObjectName(QStringLiteral("IoEditor"));
    QGridLayout* grid = editorGrid(this);

    LabelSel = fieldLabel(QStringLiteral("Selecione E/S:"), this);
    LabelSel->setObjectName(QStringLiteral("LabelSel"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItem(QString());
    // After the blank item come ENTRADA 1..kItems, then SAÍDA 1..kItems. ComboBox1Change and
    // ImgGravaClick split the index at kLastInputItem, so that constant has to equal kItems.
    for (int n = 1; n <= kItems; ++n) ComboBox1->addItem(QStringLiteral("ENTRADA %1").arg(n));
    for (int n = 1; n <= kItems; ++n) ComboBox1->addItem(QStringLiteral("SAÍDA %1").arg(n));
    grid->addWidget(LabelSel, 0, 0);
    grid->addWidget(ComboBox1, 0, 1);

    LabelNome = fieldLabel(QStringLiteral("Nome:"), this);
    LabelNome->setObjectName(QStringLiteral("LabelNome"));
    Edit4 = lineEdit("Edit4", kNomeMax, this);
    grid->addWidget(LabelNome, 1, 0);
    grid->addWidget(Edit4, 1, 1);

    // One check box serves both kinds; ComboBox1Change switches its caption between NaNf for
    // inputs and Pulso for outputs.
    ChkPulsoNF = new QCheckBox(QStringLiteral("NaNf"), this);
    ChkPulsoNF->setObjectName(QStringLiteral("ChkPulsoNF"));
    ChkSom = new QCheckBox(QStringLiteral("Som"), this);
    ChkSom->setObjectName(QStringLiteral("ChkSom"));
    LabelTempo = new QLabel(QStringLiteral("T:"), this);
    LabelTempo->setObjectName(QStringLiteral("LabelTempo"));
    Edit5 = lineEdit("Edit5", kTempoMax, this);
    Edit5->setToolTip(QStringLiteral("0,1s a 4,0s"));
    Edit5->setPlaceholderText(QStringLiteral("0,1s a 4,0s"));
    Edit5->setMaximumWidth(90);
    Labelms = new QLabel(QStringLiteral("seg"), this);
    Labelms->setObjectName(QStringLiteral("Labelms"));
    auto* values = new QHBoxLayout;
    values->addWidget(ChkPulsoNF);
    values->addWidget(ChkSom);
    values->addSpacing(12);
    values->addWidget(LabelTempo);
    values->addWidget(Edit5);
    values->addWidget(Labelms);
    values->addStretch(1);
    // The value row spans columns 1 to 3 under the name field.
    grid->addLayout(values, 2, 1, 1, 3);

    ImgGrava = pictureButton(QStringLiteral("GRAVAR VALOR"), QStringLiteral("ImgGrava"), this);
    // Saving stays off until an item is loaded or a value is typed.
    ImgGrava->setEnabled(false);
    grid->addWidget(ImgGrava, 3, 1, 1, 2, Qt::AlignLeft);

    // Nothing to edit until the access password opens the editor.
    ComboBox1->setEnabled(false);

    // Turns a member handler into a slot that runs it inside guarded().
    auto on = [this](void (IoEditor::*handler)()) {
        return [this, handler] { guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, on(&IoEditor::ComboBox1Change));
    connect(Edit4, &QLineEdit::textChanged, this, on(&IoEditor::Edit4Change));
    connect(ImgGrava, &QPushButton::clicked, this, on(&IoEditor::ImgGravaClick));
    // Entry into both widgets is detected in eventFilter; for Edit5 its key releases are caught
    // there too.
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBox1, Edit5}) w->installEventFilter(this);
}

bool IoEditor::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            // A click on the selector the operator has not entered yet is its entry,
            // whether or not a plain focus-in comes with it: when the click also
            // activates the window (after a box, without a window manager) the
            // focus arrives with the activation's reason, or not at all.
            if (watched == ComboBox1 && !st_.OnCombo) guarded([this] { ComboBox1Enter(); });
            break;
        case QEvent::FocusIn: {
            // Focus coming back from the list's popup or from another window is not an entry.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) break;
            // A focus-in from Tab or a click is an entry; for Edit5 it raises timeEntered.
            if (watched == ComboBox1) guarded([this] { ComboBox1Enter(); });
            if (watched == Edit5) guarded([this] { Edit3Enter(); });
            break;
        }
        case QEvent::KeyRelease:
            if (watched == Edit5) guarded([this] { Edit5KeyUp(); });
            break;
        default:
            break;
    }
    // The filter only watches: each event still reaches its widget.
    return QWidget::eventFilter(watched, event);
}

void IoEditor::hideValueControls(bool alsoSelector) {
    for (QWidget* w : std::initializer_list<QWidget*>{Edit4, LabelNome, ChkPulsoNF, ChkSom, Edit5, LabelTempo, Labelms})
        w->hide();
    if (alsoSelector) {
        ComboBox1->hide();
        LabelSel->hide();
    }
}

void IoEditor::clearName() { Edit4->clear(); }

void IoEditor::clearValues() {
    Edit4->clear();
    ChkPulsoNF->setChecked(false);
    ChkSom->setChecked(false);
}

void IoEditor::offerSelector(bool enabled) {
    ComboBox1->setEnabled(enabled);
    ComboBox1->show();
    LabelSel->show();
    // On the blank item, ComboBox1Change returns at once, so nothing is loaded.
    ComboBox1->setCurrentIndex(0);
}

void IoEditor::setSelectorEnabled(bool enabled) { ComboBox1->setEnabled(enabled); }

void IoEditor::setSavingEnabled(bool enabled) { ImgGrava->setEnabled(enabled); }

void IoEditor::ComboBox1Enter() {
    // Arms ComboBox1Change. Returning to the blank item makes any later choice, including the item
    // shown before, an index change that loads.
    st_.OnCombo = true;
    ComboBox1->setCurrentIndex(0);
}

void IoEditor::ComboBox1Change() {
    const int item = ComboBox1->currentIndex();
    // Index changes made before the operator entered the selector, and the blank item, load
    // nothing.
    if (!st_.OnCombo || item <= 0) return;
    if (!record_.locate()) {
        ShowMsg(kMsgNoRecord);
        ComboBox1->setCurrentIndex(0);
        return;
    }
    // Item 6, for example, gives an output with n = 6 - 4 = 2, that is SAÍDA 2.
    const bool input = item <= kLastInputItem;
    const int n = input ? item : item - kLastInputItem;
    const Table& t = record_.table();
    const QString nome = t.asText(input ? col::inputName(n) : col::outputName(n));
    const bool flag = t.asBool(input ? col::inputNaNf(n) : col::outputPulse(n));
    // Outputs have no sound flag and inputs no pulse time, so those read as false and 0.
    const bool som = input && t.asBool(col::inputSound(n));
    const int tenths = input ? 0 : t.asInt(col::outputPulseTime(n));

    ComboBox1->setEnabled(true);
    // Emitted before Edit4 is filled; filling Edit4 raises Edit4Change, which emits valuesTouched
    // in turn.
    emit itemLoaded();
    ImgGrava->setEnabled(true);
    Edit4->show();
    LabelNome->show();
    LabelSel->show();
    Edit4->setText(nome);
    ChkPulsoNF->setChecked(flag);
    ChkPulsoNF->setText(input ? QStringLiteral("NaNf") : QStringLiteral("Pulso"));
    ChkPulsoNF->show();
    if (input) {
        ChkSom->setChecked(som);
        ChkSom->show();
        for (QWidget* w : std::initializer_list<QWidget*>{Edit5, LabelTempo, Labelms}) w->hide();
    } else {
        // The time is stored in tenths: 25 shows as "2,5".
        Edit5->setText(tenthsText(tenths));
        for (QWidget* w : std::initializer_list<QWidget*>{Edit5, LabelTempo, Labelms}) w->show();
        ChkSom->hide();
    }
    Edit4->setFocus();
}

void IoEditor::Edit4Change() {
    ImgGrava->setEnabled(true);
    emit valuesTouched();
}

void IoEditor::Edit3Enter() { emit timeEntered(); }

void IoEditor::Edit5KeyUp() {
    // An emptied field becomes the minimum 0,1 at once, and a value over 4,0 is capped. Text that
    // does not parse, such as "abc", is left for ImgGravaClick to refuse.
    if (Edit5->text().isEmpty()) {
        Edit5->setText(QStringLiteral("0,1"));
    } else if (const auto seconds = parseSeconds(Edit5->text()); seconds && *seconds > kMaxSeconds) {
        Edit5->setText(QStringLiteral("4,0"));
    }
    ImgGrava->setEnabled(true);
}

void IoEditor::ImgGravaClick() {
    const int item = ComboBox1->currentIndex();
    // With the blank item shown there is nothing to save.
    if (item <= 0) return;
    const bool input = item <= kLastInputItem;
    const int n = input ? item : item - kLastInputItem;
    int tenths = 0;
    if (!input) {
        // Text pasted without a key release escapes the correction; it is checked here.
        const auto seconds = parseSeconds(Edit5->text());
        if (!seconds || *seconds < 0 || *seconds > kMaxSeconds) {
            ShowMsg(kMsgTime);
            return;
        }
        // A value from 0 to 4,0 passes; "2,47", for example, becomes qRound(24.7) = 25 tenths.
        tenths = qRound(*seconds * 10);
    }
    // The time is checked before the record, so a bad time is reported even when no record is
    // being edited.
    if (!record_.locate()) {
        ShowMsg(kMsgNoRecord);
        return;
    }
    // Names are shown in capitals; the user's language decides them (ç -> Ç, ã -> Ã).
    const QString nome = QLocale::system().toUpper(Edit4->text());
    Table& t = record_.table();
    // All fields of the chosen item are written between one edit and one post.
    t.edit();
    if (input) {
        t.setText(col::inputName(n), nome);
        t.setBool(col::inputNaNf(n), ChkPulsoNF->isChecked());
        t.setBool(col::inputSound(n), ChkSom->isChecked());
    } else {
        t.setText(col::outputName(n), nome);
        t.setBool(col::outputPulse(n), ChkPulsoNF->isChecked());
        t.setInt(col::outputPulseTime(n), tenths);
    }
    t.post();

    // Afterwards the selector is back on blank and the fields empty. If Edit4 held text, clearing
    // it raises Edit4Change, which enables saving again.
    ChkPulsoNF->setChecked(false);
    ChkSom->setChecked(false);
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setFocus();
    Edit4->clear();
    Edit5->clear();
    emit valuesTouched();
}

}  // namespace r2t6
