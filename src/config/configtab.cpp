#include "config/configtab.h"

#include "core/dispatch.h"
#include "app/mainwindow.h"
#include "dialogs/accesspassworddialog.h"
#include "dialogs/helpwindow.h"
#include "core/messages.h"
#include "dialogs/timedmessages.h"
#include "storage/table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <optional>

namespace r2t6 {

namespace {

// Columns of Bd_Valores written or read here.
const QString kLocal = QStringLiteral("Local");
const QString kPosicao = QStringLiteral("Posicao_tela");
const QString kIp = QStringLiteral("Ip");
const QString kPorta = QStringLiteral("Porta");
const QString kNs = QStringLiteral("Ns");
const QString kSenhaConecta = QStringLiteral("Senha_conecta");
const QString kSenhaSoftware = QStringLiteral("Senha_software");
const QString kQtde = QStringLiteral("Qtde_modulos");

QString inputColumn(int n, const char* suffix) { return QStringLiteral("E%1").arg(n) + QLatin1String(suffix); }
QString outputColumn(int n, const char* suffix) { return QStringLiteral("BT%1").arg(n) + QLatin1String(suffix); }

constexpr int kWindowWidth = 580;
constexpr int kWindowHeight = 540;
constexpr int kLocalMax = 17;
constexpr int kIpMax = 32;
constexpr int kPortaMax = 6;
constexpr int kSerialLength = 5;
constexpr int kSenhaMax = 8;
constexpr int kNomeMax = 15;
constexpr int kTempoMax = 6;
constexpr int kMaxPort = 65535;
constexpr double kMaxSeconds = 4.0;
constexpr int kListFontPoints = 20;
constexpr QRgb kNavy = 0xFF000080;
// Selector items: 0 blank, 1..4 ENTRADA 1..4, 5..8 SAÍDA 1..4.
constexpr int kLastInputItem = 4;

const QString kCommandWord = QStringLiteral("zerar");

const QString kMsgSerial = QStringLiteral("O número de série (ID) deve conter 5 dígitos");
const QString kMsgFillAll = QStringLiteral("Preencha todos os campos com as informações solicitadas.");
const QString kMsgInserted = QStringLiteral(
    "Cadastro inserido com sucesso!\r\rClique no campo abaixo para configurar as Entradas e Saídas. \rPara salvar "
    "cada parâmetro clique em \"GRAVAR VALOR\". ");
const QString kMsgUpdated = QStringLiteral(
    "Cadastro atualizado com sucesso!\r\rClique no campo abaixo para configurar as Entradas e Saídas. \rPara "
    "salvar cada parâmetro clique em \"GRAVAR VALOR\". ");
const QString kMsgClosing = QStringLiteral("O programa será encerrado, abra-o novamente.");
// Refusals for entries the editor cannot store safely.
const QString kMsgPort = QStringLiteral("A porta deve ser um número de 1 a 65535.");
const QString kMsgNoRecord = QStringLiteral(
    "Nenhum local em edição.\rSelecione um local ou clique em INSERIR NOVO para cadastrar um novo local.");
const QString kMsgTime = QStringLiteral("Tempo inválido. Digite um valor de 0,1 a 4,0 segundos.");

bool allDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// The serial goes into every frame: five ASCII digits, nothing else.
bool validSerial(const QString& text) { return text.size() == kSerialLength && allDigits(text); }

bool validPort(const QString& text) {
    if (!allDigits(text)) return false;
    const int port = text.toInt();
    return port >= 1 && port <= kMaxPort;
}

// Position 1..15 held by a Posicao_tela text ("07" and "7" alike); 0 otherwise.
// Seconds typed with a decimal comma (a dot is taken too), whatever the machine's locale.
std::optional<double> parseSeconds(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    QString t = text.trimmed();
    if (!number.match(t).hasMatch()) return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.toDouble();
}

// Tenths of a second as the shortest decimal with a comma: 10 -> "1", 25 -> "2,5", 1 -> "0,1".
QString tenthsText(int tenths) {
    const QString sign = tenths < 0 ? QStringLiteral("-") : QString();
    const int a = tenths < 0 ? -tenths : tenths;
    if (a % 10 == 0) return sign + QString::number(a / 10);
    return sign + QStringLiteral("%1,%2").arg(a / 10).arg(a % 10);
}

QPushButton* pictureButton(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral(
        "QPushButton { background: #1f3f8f; color: white; font-weight: bold; border-radius: 6px; padding: 6px 10px; }"
        "QPushButton:disabled { background: #9aa4bd; color: #e8e8e8; }"));
    return b;
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

}  // namespace

struct ConfigTab::Impl {
    AccessPasswordDialog* dialog = nullptr;
    TimedMessages* messages = nullptr;
    // The record being edited: its place in table order together with what it
    // held when it was loaded or stored, so a place that no longer names the
    // same row is never taken for another record.
    int place = -1;
    QString local;
    QString posicao;
};

ConfigTab::ConfigTab(TQLM_Mobile& main, QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>()), main_(main) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 8, 10, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(5);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 2);

    auto name = [](QWidget* w, const char* n) { w->setObjectName(QLatin1String(n)); };
    auto lineEdit = [this, &name](const char* n, int max) {
        auto* e = new QLineEdit(this);
        name(e, n);
        e->setMaxLength(max);
        return e;
    };

    // Location records editor.
    ComboBoxLocal = new QComboBox(this);
    name(ComboBoxLocal, "ComboBoxLocal");
    ComboBoxLocal->addItem(QString());
    ImageHelp = new QPushButton(this);
    name(ImageHelp, "ImageHelp");
    ImageHelp->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    ImageHelp->setFlat(true);
    ImageHelp->setToolTip(QStringLiteral("Ajuda"));
    ImageHelp->setCursor(Qt::PointingHandCursor);
    grid->addWidget(fieldLabel(QStringLiteral("Selecione local:"), this), 0, 0);
    grid->addWidget(ComboBoxLocal, 0, 1, 1, 2);
    grid->addWidget(ImageHelp, 0, 3);

    EditLocal = lineEdit("EditLocal", kLocalMax);
    ComboBoxPosicao = new QComboBox(this);
    name(ComboBoxPosicao, "ComboBoxPosicao");
    ComboBoxPosicao->addItem(QString());
    for (int p = 1; p <= kPositions; ++p)
        ComboBoxPosicao->addItem(QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0')));
    grid->addWidget(fieldLabel(QStringLiteral("Local - Posição na tela:"), this), 1, 0);
    grid->addWidget(EditLocal, 1, 1);
    grid->addWidget(ComboBoxPosicao, 1, 2);

    Edit2 = lineEdit("Edit2", kIpMax);
    Edit6 = lineEdit("Edit6", kPortaMax);
    grid->addWidget(fieldLabel(QStringLiteral("IP / Dom - Porta:"), this), 2, 0);
    grid->addWidget(Edit2, 2, 1);
    grid->addWidget(Edit6, 2, 2);

    Edit3 = lineEdit("Edit3", kSerialLength);
    EditSenhaConecta = lineEdit("EditSenhaConecta", kSenhaMax);
    EditSenhaConecta->setEchoMode(QLineEdit::Password);
    grid->addWidget(fieldLabel(QStringLiteral("Núm. série (ID) - Senha:"), this), 3, 0);
    grid->addWidget(Edit3, 3, 1);
    grid->addWidget(EditSenhaConecta, 3, 2);

    ButtonConfirma = new QPushButton(QStringLiteral("Gravar"), this);
    name(ButtonConfirma, "ButtonConfirma");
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
    name(LabelMsg, "LabelMsg");
    LabelMsg->setAlignment(Qt::AlignCenter);
    LabelMsg->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    grid->addWidget(LabelMsg, 5, 0, 1, 4);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 6, 0, 1, 4);

    // Input/output parameter editor.
    LabelSel = fieldLabel(QStringLiteral("Selecione E/S:"), this);
    name(LabelSel, "LabelSel");
    ComboBox1 = new QComboBox(this);
    name(ComboBox1, "ComboBox1");
    ComboBox1->addItem(QString());
    for (int n = 1; n <= kItems; ++n) ComboBox1->addItem(QStringLiteral("ENTRADA %1").arg(n));
    for (int n = 1; n <= kItems; ++n) ComboBox1->addItem(QStringLiteral("SAÍDA %1").arg(n));
    grid->addWidget(LabelSel, 7, 0);
    grid->addWidget(ComboBox1, 7, 1);

    LabelNome = fieldLabel(QStringLiteral("Nome:"), this);
    name(LabelNome, "LabelNome");
    Edit4 = lineEdit("Edit4", kNomeMax);
    grid->addWidget(LabelNome, 8, 0);
    grid->addWidget(Edit4, 8, 1);

    ChkPulsoNF = new QCheckBox(QStringLiteral("NaNf"), this);
    name(ChkPulsoNF, "ChkPulsoNF");
    ChkSom = new QCheckBox(QStringLiteral("Som"), this);
    name(ChkSom, "ChkSom");
    LabelTempo = new QLabel(QStringLiteral("T:"), this);
    name(LabelTempo, "LabelTempo");
    Edit5 = lineEdit("Edit5", kTempoMax);
    Edit5->setToolTip(QStringLiteral("0,1s a 4,0s"));
    Edit5->setPlaceholderText(QStringLiteral("0,1s a 4,0s"));
    Edit5->setMaximumWidth(90);
    Labelms = new QLabel(QStringLiteral("seg"), this);
    name(Labelms, "Labelms");
    auto* values = new QHBoxLayout;
    values->addWidget(ChkPulsoNF);
    values->addWidget(ChkSom);
    values->addSpacing(12);
    values->addWidget(LabelTempo);
    values->addWidget(Edit5);
    values->addWidget(Labelms);
    values->addStretch(1);
    grid->addLayout(values, 9, 1, 1, 3);

    ImgGrava = pictureButton(QStringLiteral("GRAVAR VALOR"), QStringLiteral("ImgGrava"), this);
    ImgGrava->setEnabled(false);
    grid->addWidget(ImgGrava, 10, 1, 1, 2, Qt::AlignLeft);
    grid->setRowStretch(11, 1);

    // Design state: nothing to edit until the access password opens the editor.
    setRecordFieldsEnabled(false);
    ButtonConfirma->setEnabled(false);
    ComboBox1->setEnabled(false);

    d->messages = new TimedMessages(LabelMsg, this);
    d->dialog = new AccessPasswordDialog(main_, &main_);

    // Every handler runs through the dispatcher, which shows storage failures.
    auto on = [this](void (ConfigTab::*handler)()) {
        return [this, handler] { guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(ComboBoxLocal, &QComboBox::currentIndexChanged, this, on(&ConfigTab::ComboBoxLocalChange));
    connect(ComboBoxPosicao, &QComboBox::currentIndexChanged, this, on(&ConfigTab::ComboBoxPosicaoChange));
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, on(&ConfigTab::ComboBox1Change));
    connect(Edit4, &QLineEdit::textChanged, this, on(&ConfigTab::Edit4Change));
    connect(ImgNovo, &QPushButton::clicked, this, on(&ConfigTab::ImgNovoClick));
    connect(ButtonConfirma, &QPushButton::clicked, this, on(&ConfigTab::ButtonConfirmaClick));
    connect(ImgDelete, &QPushButton::clicked, this, on(&ConfigTab::ImgDeleteClick));
    connect(ImgGrava, &QPushButton::clicked, this, on(&ConfigTab::ImgGravaClick));
    connect(ImageHelp, &QPushButton::clicked, this, [this] { main_.helpWindow().showHelp(); });  // ImageHelpClick
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxLocal, ComboBoxPosicao, ComboBox1, Edit5})
        w->installEventFilter(this);
}

ConfigTab::~ConfigTab() = default;

AccessPasswordDialog& ConfigTab::accessDialog() { return *d->dialog; }
TimedMessages& ConfigTab::messages() { return *d->messages; }
PainelState& ConfigTab::st() { return main_.state(); }
Table& ConfigTab::table() { return main_.valores(); }

bool ConfigTab::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Runs before the list opens, so it opens with the refreshed items.
            if (watched == ComboBoxLocal) guarded([this] { ComboBoxLocalMouseDown(); });
            if (watched == ComboBoxPosicao) guarded([this] { ComboBoxPosicaoMouseDown(); });
            break;
        case QEvent::FocusIn: {
            // Focus coming back from the list's popup or from another window is not an entry.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) break;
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
    return QWidget::eventFilter(watched, event);
}

// ---- helpers ---------------------------------------------------------------

void ConfigTab::setRecordFieldsEnabled(bool enabled) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{EditLocal, ComboBoxPosicao, Edit2, Edit6, Edit3, EditSenhaConecta})
        w->setEnabled(enabled);
}

void ConfigTab::clearRecordFields() {
    for (QLineEdit* e : {EditLocal, Edit2, Edit6, Edit3, EditSenhaConecta}) e->clear();
    ComboBoxPosicao->setCurrentIndex(0);
    // A blank list has nothing to return to; a stale index would let a keyboard
    // choice of that position skip the check.
    st().Salva_ItemIndex = 0;
}

void ConfigTab::fillLocationList() {
    const int wasIndex = ComboBoxLocal->currentIndex();
    const QString was = ComboBoxLocal->currentText();
    // Rebuilding is not a choice: the change handler must not run, and the list
    // keeps showing the location that was chosen.
    const QSignalBlocker block(ComboBoxLocal);
    ComboBoxLocal->clear();
    ComboBoxLocal->addItem(QString());
    Table& t = table();
    t.refresh();
    t.first();
    if (!t.eof()) t.next();  // the settings row is never a location
    for (; !t.eof(); t.next()) ComboBoxLocal->addItem(t.asText(kLocal));
    QFont font = ComboBoxLocal->font();
    font.setPointSize(kListFontPoints);
    for (int i = 0; i < ComboBoxLocal->count(); ++i) {
        ComboBoxLocal->setItemData(i, font, Qt::FontRole);
        ComboBoxLocal->setItemData(i, QColor::fromRgba(kNavy), Qt::ForegroundRole);
    }
    int keep = 0;
    if (wasIndex > 0) {
        keep = (wasIndex < ComboBoxLocal->count() && ComboBoxLocal->itemText(wasIndex) == was)
                   ? wasIndex
                   : ComboBoxLocal->findText(was, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (keep < 0) keep = 0;
    }
    ComboBoxLocal->setCurrentIndex(keep);
}

int ConfigTab::findModule(const std::function<bool(const Table&)>& match, int skipPlace) {
    Table& t = table();
    t.refresh();
    t.first();
    if (!t.eof()) t.next();
    for (; !t.eof(); t.next())
        if (t.recNo() != skipPlace && match(t)) return t.recNo();
    return -1;
}

bool ConfigTab::locateRecordBeingEdited() {
    if (d->place < 1) return false;
    Table& t = table();
    t.refresh();
    if (d->place < t.recordCount()) {
        t.moveTo(d->place);
        if (t.asText(kLocal) == d->local && t.asText(kPosicao) == d->posicao) return true;
    }
    forgetRecordBeingEdited();
    return false;
}

void ConfigTab::rememberRecordBeingEdited() {
    const Table& t = table();
    d->place = t.recNo();
    d->local = t.asText(kLocal);
    d->posicao = t.asText(kPosicao);
}

void ConfigTab::forgetRecordBeingEdited() {
    d->place = -1;
    d->local.clear();
    d->posicao.clear();
}

bool ConfigTab::hasRecordBeingEdited() const { return d->place >= 1; }
int ConfigTab::placeBeingEdited() const { return d->place; }

// ---- entering and leaving ----------------------------------------------------

void ConfigTab::ConfigurarClick() {
    PainelState& s = st();
    if (s.Em_configurar) return;
    s.Em_configurar = true;
    s.Largura_form = main_.width();
    s.Altura_form = main_.height();
    if (const int tab = main_.TabControl1->indexOf(this); tab >= 0) main_.TabControl1->setCurrentIndex(tab);
    main_.setWindowState(main_.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    main_.setSizeCentered(kWindowWidth, kWindowHeight, -20);
    ComboBoxPosicao->setCurrentIndex(0);
    ComboBox1->setCurrentIndex(0);
    EditLocal->clear();
    accessDialog().exec();
}

void ConfigTab::applyEntryState() {
    PainelState& s = st();
    {
        // Disabling a combo box closes its list, which the quantity selector would
        // take for the operator closing it and lay the panel out again.
        const QSignalBlocker quiet(main_.ComboBox2);
        main_.ComboBox2->setEnabled(false);
    }
    // Emptied first: a change of the name field disables APAGAR, which the entry state enables.
    Edit4->clear();
    clearRecordFields();
    setRecordFieldsEnabled(false);
    ChkPulsoNF->setChecked(false);
    ChkSom->setChecked(false);
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setEnabled(false);
    ComboBox1->show();
    LabelSel->show();
    hideValueControls(false);
    s.OnCombo = false;
    ComboBoxLocal->setCurrentIndex(0);
    ComboBoxLocal->setEnabled(true);
    ImgDelete->setEnabled(true);
    ImgNovo->setEnabled(true);
    ImgGrava->setEnabled(false);
    s.Mudado_Local = false;
    forgetRecordBeingEdited();
    messages().startHint();
}

void ConfigTab::hideValueControls(bool alsoSelector) {
    for (QWidget* w : std::initializer_list<QWidget*>{Edit4, LabelNome, ChkPulsoNF, ChkSom, Edit5, LabelTempo, Labelms})
        w->hide();
    if (alsoSelector) {
        ComboBox1->hide();
        LabelSel->hide();
    }
}

void ConfigTab::resetForControlar() {
    messages().stopHint();
    ComboBoxLocal->setCurrentIndex(0);
    for (QLineEdit* e : {Edit2, Edit6, Edit3, EditSenhaConecta}) e->clear();
    hideValueControls(false);
    LabelSel->hide();
}

void ConfigTab::enableRecordImages() {
    ImgDelete->setEnabled(true);
    ImgGrava->setEnabled(true);
}

// ---- location records editor -------------------------------------------------

void ConfigTab::ComboBoxLocalMouseDown() {
    fillLocationList();
    messages().stopHint();
}

void ConfigTab::ComboBoxLocalChange() {
    const int index = ComboBoxLocal->currentIndex();
    if (index <= 0) {
        ComboBox1->setEnabled(false);
        return;
    }
    PainelState& s = st();
    ComboBox1->setEnabled(true);
    ComboBox1->show();
    LabelSel->show();
    ComboBox1->setCurrentIndex(0);
    messages().stopHint();
    setRecordFieldsEnabled(true);
    ButtonConfirma->setEnabled(true);
    Edit4->clear();

    const QString chosen = ComboBoxLocal->itemText(index);
    Table& t = table();
    if (findModule([&chosen](const Table& row) { return row.asText(kLocal) == chosen; }) < 0) {
        // The list is out of date (it is refreshed only by the mouse): nothing to edit.
        clearRecordFields();
        forgetRecordBeingEdited();
        return;
    }
    rememberRecordBeingEdited();
    // Read everything first: the handlers that the fields raise may move the cursor.
    const QString local = t.asText(kLocal);
    const int position = positionFromText(t.asText(kPosicao));
    const QString ip = t.asText(kIp);
    const QString ns = t.asText(kNs);
    const QString porta = t.asText(kPorta);
    const QString senha = t.asText(kSenhaConecta);

    EditLocal->setText(local);
    if (ComboBoxPosicao->currentIndex() != position) {
        // Only a real change raises the position check, which must skip exactly this one.
        s.Mudado_Local = true;
        ComboBoxPosicao->setCurrentIndex(position);
    }
    s.Salva_ItemIndex = position;
    Edit2->setText(ip);
    Edit3->setText(ns);
    Edit6->setText(porta);
    EditSenhaConecta->setText(senha);
    ImgDelete->setEnabled(true);
    s.Inserir_cadastro = false;
    ButtonConfirma->setText(QStringLiteral("Gravar"));
}

void ConfigTab::ComboBoxPosicaoMouseDown() { st().Salva_ItemIndex = ComboBoxPosicao->currentIndex(); }

void ConfigTab::ComboBoxPosicaoChange() {
    PainelState& s = st();
    if (s.Mudado_Local) {
        s.Mudado_Local = false;
        return;
    }
    const int index = ComboBoxPosicao->currentIndex();
    if (index <= 0 || index == s.Salva_ItemIndex) return;
    const int own = locateRecordBeingEdited() ? d->place : -1;
    const int other =
        findModule([index](const Table& row) { return positionFromText(row.asText(kPosicao)) == index; }, own);
    if (other >= 0) {
        messages().showTimed(QStringLiteral("Já existe outro módulo colocado na posição ") +
                             ComboBoxPosicao->itemText(index) + QStringLiteral(" !"));
        ComboBoxPosicao->setCurrentIndex(s.Salva_ItemIndex);  // its change finds the same index: no check
        return;
    }
    // Accepted: a later refusal (also from the keyboard, without a mouse press) returns here.
    s.Salva_ItemIndex = index;
}

void ConfigTab::ImgNovoClick() {
    if (EditLocal->text() == kCommandWord) clearingCommand();
    PainelState& s = st();
    messages().stopHint();
    setRecordFieldsEnabled(true);
    ButtonConfirma->setEnabled(true);
    ComboBox1->show();
    ComboBox1->setEnabled(false);
    ComboBox1->setCurrentIndex(0);
    LabelSel->show();
    ComboBoxLocal->setCurrentIndex(0);
    ChkPulsoNF->setChecked(false);
    ChkSom->setChecked(false);
    clearRecordFields();
    Edit4->clear();
    hideValueControls(false);
    ImgDelete->setEnabled(false);
    ImgGrava->setEnabled(false);
    forgetRecordBeingEdited();
    s.Inserir_cadastro = true;
    ButtonConfirma->setText(QStringLiteral("Inserir"));
    EditLocal->setFocus();
}

void ConfigTab::clearingCommand() {
    EditLocal->clear();
    Table& t = table();
    t.refresh();
    if (t.recordCount() < 1) return;
    t.first();
    t.next();
    while (!t.eof()) t.deleteCurrent();  // the cursor moves on to the row that followed
    t.first();
    t.edit();
    t.setInt(kQtde, -1);  // the closing tick turns it into 0
    t.post();
    t.refresh();
    forgetRecordBeingEdited();
    ShowMsg(kMsgClosing);
    main_.TimerFechar->start(1000);
}

void ConfigTab::ButtonConfirmaClick() {
    PainelState& s = st();
    if (!validSerial(Edit3->text())) {
        ShowMsg(kMsgSerial);
        Edit3->setFocus();
        return;
    }
    ImgNovo->setEnabled(true);
    if (EditLocal->text().isEmpty() || Edit2->text().isEmpty() || Edit3->text().isEmpty() || Edit6->text().isEmpty() ||
        ComboBoxPosicao->currentIndex() <= 0) {
        ShowMsg(kMsgFillAll);
        return;
    }
    // The link reads the port as a number; anything else could never connect.
    if (!validPort(Edit6->text())) {
        ShowMsg(kMsgPort);
        Edit6->setFocus();
        return;
    }
    const bool inserting = s.Inserir_cadastro;
    // A change needs the record it changes; it never falls on another one.
    if (!inserting && !locateRecordBeingEdited()) {
        ShowMsg(kMsgNoRecord);
        return;
    }
    Table& t = table();
    if (inserting) t.refresh();
    const int rows = t.recordCount();
    if (inserting)
        t.append();
    else
        t.edit();
    t.setText(kLocal, EditLocal->text());
    t.setText(kPosicao, ComboBoxPosicao->currentText());
    t.setText(kIp, Edit2->text());
    t.setText(kPorta, Edit6->text());
    t.setText(kNs, Edit3->text());
    t.setText(kSenhaConecta, EditSenhaConecta->text());
    t.setText(kSenhaSoftware, s.SenhaSoftware);
    t.setInt(kQtde, rows);
    if (inserting) {
        for (int n = 1; n <= kItems; ++n) {
            t.setText(inputColumn(n, "n"), QString());
            t.setBool(inputColumn(n, "nf"), false);
            t.setBool(inputColumn(n, "som"), false);
            t.setText(outputColumn(n, "n"), QString());
            t.setBool(outputColumn(n, "p"), false);
            t.setInt(outputColumn(n, "t"), 1);
        }
    }
    t.post();
    rememberRecordBeingEdited();

    ComboBoxLocal->setCurrentIndex(0);
    ComboBoxPosicao->setCurrentIndex(0);
    s.Salva_ItemIndex = 0;
    ComboBox1->setEnabled(true);
    setRecordFieldsEnabled(false);
    ButtonConfirma->setEnabled(false);
    ShowMsg(inserting ? kMsgInserted : kMsgUpdated);
}

void ConfigTab::ImgDeleteClick() {
    Table& t = table();
    t.refresh();
    if (t.recordCount() < 2 || ComboBoxLocal->currentIndex() <= 0) return;
    if (!locateRecordBeingEdited()) {
        ShowMsg(kMsgNoRecord);
        return;
    }
    t.deleteCurrent();  // no confirmation is asked
    t.refresh();
    forgetRecordBeingEdited();
    fillLocationList();
    ComboBoxLocal->setCurrentIndex(0);
    ComboBoxLocal->setEnabled(true);
    clearRecordFields();
    Edit4->clear();
    hideValueControls(true);
}

// ---- input/output parameter editor ---------------------------------------------

void ConfigTab::ComboBox1Enter() {
    st().OnCombo = true;
    ComboBox1->setCurrentIndex(0);
}

void ConfigTab::ComboBox1Change() {
    const int item = ComboBox1->currentIndex();
    if (!st().OnCombo || item <= 0) return;
    if (!locateRecordBeingEdited()) {
        ShowMsg(kMsgNoRecord);
        ComboBox1->setCurrentIndex(0);
        return;
    }
    const bool input = item <= kLastInputItem;
    const int n = input ? item : item - kLastInputItem;
    const Table& t = table();
    const QString nome = t.asText(input ? inputColumn(n, "n") : outputColumn(n, "n"));
    const bool flag = t.asBool(input ? inputColumn(n, "nf") : outputColumn(n, "p"));
    const bool som = input && t.asBool(inputColumn(n, "som"));
    const int tenths = input ? 0 : t.asInt(outputColumn(n, "t"));

    ComboBox1->setEnabled(true);
    setRecordFieldsEnabled(false);
    ButtonConfirma->setEnabled(false);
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
        Edit5->setText(tenthsText(tenths));
        for (QWidget* w : std::initializer_list<QWidget*>{Edit5, LabelTempo, Labelms}) w->show();
        ChkSom->hide();
    }
    Edit4->setFocus();
}

void ConfigTab::Edit4Change() {
    ImgGrava->setEnabled(true);
    ImgDelete->setEnabled(false);
}

void ConfigTab::Edit3Enter() {
    ImgNovo->setEnabled(false);
    ImgDelete->setEnabled(false);
}

void ConfigTab::Edit5KeyUp() {
    if (Edit5->text().isEmpty()) {
        Edit5->setText(QStringLiteral("0,1"));
    } else if (const auto seconds = parseSeconds(Edit5->text()); seconds && *seconds > kMaxSeconds) {
        Edit5->setText(QStringLiteral("4,0"));
    }
    ImgGrava->setEnabled(true);
}

void ConfigTab::ImgGravaClick() {
    const int item = ComboBox1->currentIndex();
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
        tenths = qRound(*seconds * 10);
    }
    if (!locateRecordBeingEdited()) {
        ShowMsg(kMsgNoRecord);
        return;
    }
    // Names are shown in capitals; the user's language decides them (ç -> Ç, ã -> Ã).
    const QString nome = QLocale::system().toUpper(Edit4->text());
    Table& t = table();
    t.edit();
    if (input) {
        t.setText(inputColumn(n, "n"), nome);
        t.setBool(inputColumn(n, "nf"), ChkPulsoNF->isChecked());
        t.setBool(inputColumn(n, "som"), ChkSom->isChecked());
    } else {
        t.setText(outputColumn(n, "n"), nome);
        t.setBool(outputColumn(n, "p"), ChkPulsoNF->isChecked());
        t.setInt(outputColumn(n, "t"), tenths);
    }
    t.post();

    ChkPulsoNF->setChecked(false);
    ChkSom->setChecked(false);
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setFocus();
    Edit4->clear();
    Edit5->clear();
    ImgDelete->setEnabled(false);
}

}  // namespace r2t6
