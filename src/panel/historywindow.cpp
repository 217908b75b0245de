#include "panel/historywindow.h"

#include "core/dispatch.h"
#include "core/messages.h"
#include "storage/eventexport.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace r2t6 {

namespace {
constexpr int kRowHeight = 23;
constexpr int kWantedWidth = 980;
constexpr int kWantedHeight = 620;
// Small enough for any screen: the window is fitted to the available area.
constexpr int kLeastWidth = 320;
constexpr int kLeastHeight = 240;
const QString kDateFormat = QStringLiteral("dd/MM/yyyy HH:mm");
const QString kAllLocations = QStringLiteral("Todos os locais");
// The widths of N, Evento, Estado, Data, Hora, IP, ID; Obs takes the rest.
constexpr int kColumnWidths[] = {50, 90, 240, 85, 70, 120, 60};

// A date and hour typed as it is written, "11/03/2025 08:00", whatever the
// field showed before: a click selects the part under it, so digits replace
// it; a separator typed just after a part filled up (the field has already
// moved past it) is not taken as a second step, which would skip the next
// part; and a day that the month shown lacks is not refused.
class PeriodEdit : public QDateTimeEdit {
public:
    explicit PeriodEdit(QWidget* parent) : QDateTimeEdit(parent) { lineEdit()->installEventFilter(this); }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const QString t = e->text();
        if (t.size() == 1 && t[0].isDigit() && currentSection() == DaySection && typeDay(t[0].digitValue())) {
            e->accept();
            return;
        }
        if (t.size() == 1 && t[0].isPrint() && !t[0].isLetterOrNumber()) {
            const QLineEdit* line = lineEdit();
            const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
            if (at > 0 && line->text().at(at - 1) == t[0]) {
                e->accept();
                return;
            }
        }
        QDateTimeEdit::keyPressEvent(e);
    }
    // A day the month shown lacks (31 over April, 30 over February): the
    // field would refuse it, or take its second digit as the month's. The
    // month after each shorter one has 31 days: the field shows that month
    // until the operator types the month. True when the digit was taken here.
    bool typeDay(int digit) {
        const QDate d = date();
        if (d.daysInMonth() == 31) return false;
        const QString typed = sectionText(DaySection);
        const bool whole = lineEdit()->hasSelectedText() && lineEdit()->selectedText() == typed;
        if (whole && digit == 3 && d.month() == 2) {
            // No day of February begins with 3: the field would move on at once.
            setDate(QDate(d.year(), 3, 1));
            setSelectedSection(DaySection);
            return false;
        }
        if (whole || typed.size() != 1 || !typed[0].isDigit()) return false;
        const int day = typed[0].digitValue() * 10 + digit;
        if (day <= d.daysInMonth() || day > 31) return false;
        setDate(QDate(d.year(), d.month() + 1, day));
        setSelectedSection(MonthSection);
        return true;
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == lineEdit() && e->type() == QEvent::MouseButtonRelease && !lineEdit()->hasSelectedText())
            QTimer::singleShot(0, this, [this] {
                if (hasFocus() && !lineEdit()->hasSelectedText()) setSelectedSection(currentSection());
            });
        return QDateTimeEdit::eventFilter(watched, e);
    }
};

// Wall-clock time as milliseconds on a clock without offsets, and back: the
// export walks the period in parts by the time the operator's clock showed.
qint64 wallMs(const QDateTime& t) { return QDateTime(t.date(), t.time(), Qt::UTC).toMSecsSinceEpoch(); }
QDateTime wallTime(qint64 ms) {
    const QDateTime w = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    return QDateTime(w.date(), w.time());
}

// A part of the export is read in one go: its span grows while parts are
// small and shrinks while they are large, so that no part holds the thread
// for long (about 20 000 rows at most, a few tens of milliseconds).
constexpr qint64 kFirstSpanMs = 3600LL * 1000;
constexpr qint64 kLeastSpanMs = 60LL * 1000;
constexpr qint64 kMostSpanMs = 7LL * 24 * 3600 * 1000;
constexpr size_t kFewRows = 2000;
constexpr size_t kManyRows = 20000;

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// "1 evento mostrado", "200 eventos mostrados".
QString eventos(qsizetype n, const char* what = nullptr) {
    QString s = n == 1 ? QStringLiteral("1 evento") : QStringLiteral("%1 eventos").arg(n);
    if (what) s += QLatin1Char(' ') + QString::fromLatin1(what) + (n == 1 ? QString() : QStringLiteral("s"));
    return s;
}
}  // namespace

HistoryRows::HistoryRows(QObject* parent) : QAbstractTableModel(parent), headers_(eventGridHeaders()) {}

HistoryRows::~HistoryRows() = default;

void HistoryRows::search(HistoryFile* file, const HistoryFilter& filter) {
    beginResetModel();
    rows_.clear();
    lookahead_.clear();
    pages_.reset();
    filter_ = filter;
    searched_ = file != nullptr;
    try {
        if (file) {
            pages_ = std::make_unique<HistoryPages>(*file, filter);
            readAhead();
            const size_t n = std::min(lookahead_.size(), size_t(kPageRows));
            rows_.assign(std::make_move_iterator(lookahead_.begin()), std::make_move_iterator(lookahead_.begin() + n));
            lookahead_.erase(lookahead_.begin(), lookahead_.begin() + qsizetype(n));
        }
    } catch (...) {
        rows_.clear();
        lookahead_.clear();
        pages_.reset();
        searched_ = false;
        endResetModel();
        emit loaded();
        throw;
    }
    endResetModel();
    emit loaded();
}

void HistoryRows::clear() {
    beginResetModel();
    rows_.clear();
    lookahead_.clear();
    pages_.reset();
    filter_ = {};
    searched_ = false;
    endResetModel();
    emit loaded();
}

void HistoryRows::readAhead() {
    const int wanted = kPageRows + 1 - int(lookahead_.size());
    if (!pages_ || wanted <= 0 || pages_->atEnd()) return;
    for (HistoryRow& r : pages_->next(wanted)) lookahead_.push_back(std::move(r));
}

int HistoryRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int HistoryRows::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(headers_.size()); }

QVariant HistoryRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return rows_[size_t(index.row())].columns.value(index.column());
}

QVariant HistoryRows::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return headers_.value(section);
}

Qt::ItemFlags HistoryRows::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

bool HistoryRows::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && more(); }

void HistoryRows::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || lookahead_.empty()) return;
    // The view asks from inside its own layout and scrolling: a failure is
    // told after it returns, and the rows stay as they are.
    try {
        readAhead();
    } catch (const Error& e) {
        pages_.reset();
        PostMsg(MessageKind::Error, e.text());
    }
    const int n = int(std::min(lookahead_.size(), size_t(kPageRows)));
    const int first = rowCount();
    beginInsertRows({}, first, first + n - 1);
    for (int i = 0; i < n; ++i) {
        rows_.push_back(std::move(lookahead_.front()));
        lookahead_.pop_front();
    }
    endInsertRows();
    emit loaded();
}

struct HistoryWindow::Export {
    HistoryFilter filter;  // of the search shown when it began
    qint64 nextMs = 0;     // wall-clock start of the next part
    qint64 endMs = 0;      // wall-clock end of the period, included
    qint64 spanMs = kFirstSpanMs;
    qint64 rows = 0;
    qsizetype headerSize = 0;
    std::unique_ptr<QSaveFile> file;
};

HistoryWindow::HistoryWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Form_Historico"));
    setWindowTitle(QStringLiteral("Histórico de eventos"));

    auto* layout = new QVBoxLayout(this);
    LabelIndisponivel = new QLabel(
        QStringLiteral("O histórico de eventos não está disponível; veja a mensagem mostrada na abertura do painel."),
        this);
    LabelIndisponivel->setObjectName(QStringLiteral("LabelIndisponivel"));
    LabelIndisponivel->setWordWrap(true);
    layout->addWidget(LabelIndisponivel);

    auto* filters = new QGridLayout;
    const auto dateEdit = [this](const char* name) {
        auto* e = new PeriodEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setDisplayFormat(kDateFormat);
        e->setCalendarPopup(true);
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] {
            if (!settingPeriod_) periodEdited_ = true;
        });
        return e;
    };
    const auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    EditDe = dateEdit("EditDe");
    EditAte = dateEdit("EditAte");
    ComboLocal = new QComboBox(this);
    ComboLocal->setObjectName(QStringLiteral("ComboLocal"));
    ComboLocal->addItem(kAllLocations);
    ComboTipo = new QComboBox(this);
    ComboTipo->setObjectName(QStringLiteral("ComboTipo"));
    ComboTipo->addItems({QStringLiteral("Todos os tipos"), QStringLiteral("Entrada"), QStringLiteral("Saída"),
                         QStringLiteral("Conexão"), QStringLiteral("Desconexão")});
    EditTexto = new QLineEdit(this);
    EditTexto->setObjectName(QStringLiteral("EditTexto"));
    EditTexto->setPlaceholderText(QStringLiteral("Procurar texto"));
    EditTexto->setClearButtonEnabled(true);
    ButtonFiltrar = new QPushButton(QStringLiteral("Filtrar"), this);
    ButtonFiltrar->setObjectName(QStringLiteral("ButtonFiltrar"));
    filters->addWidget(label(QStringLiteral("De"), EditDe), 0, 0);
    filters->addWidget(EditDe, 0, 1);
    filters->addWidget(label(QStringLiteral("Até"), EditAte), 0, 2);
    filters->addWidget(EditAte, 0, 3);
    filters->addWidget(label(QStringLiteral("Local"), ComboLocal), 1, 0);
    filters->addWidget(ComboLocal, 1, 1);
    filters->addWidget(label(QStringLiteral("Tipo"), ComboTipo), 1, 2);
    filters->addWidget(ComboTipo, 1, 3);
    filters->addWidget(EditTexto, 2, 0, 1, 4);
    filters->addWidget(ButtonFiltrar, 2, 4);
    filters->setColumnStretch(1, 1);
    filters->setColumnStretch(3, 1);
    layout->addLayout(filters);

    rows_ = new HistoryRows(this);
    Grade = new QTableView(this);
    Grade->setObjectName(QStringLiteral("Grade"));
    Grade->setModel(rows_);
    Grade->verticalHeader()->hide();
    Grade->verticalHeader()->setMinimumSectionSize(kRowHeight);
    Grade->verticalHeader()->setDefaultSectionSize(kRowHeight);
    Grade->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grade->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < int(std::size(kColumnWidths)); ++c) Grade->setColumnWidth(c, kColumnWidths[c]);
    Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grade->setSelectionMode(QAbstractItemView::SingleSelection);
    Grade->setAlternatingRowColors(true);
    Grade->setWordWrap(false);
    layout->addWidget(Grade, 1);

    LabelSituacao = new QLabel(this);
    LabelSituacao->setObjectName(QStringLiteral("LabelSituacao"));
    layout->addWidget(LabelSituacao);

    auto* buttons = new QHBoxLayout;
    ButtonExportar = new QPushButton(QStringLiteral("Exportar"), this);
    ButtonExportar->setObjectName(QStringLiteral("ButtonExportar"));
    ButtonSair = new QPushButton(QStringLiteral("Sair"), this);
    ButtonSair->setObjectName(QStringLiteral("ButtonSair"));
    buttons->addWidget(ButtonExportar);
    buttons->addStretch(1);
    buttons->addWidget(ButtonSair);
    layout->addLayout(buttons);

    connect(ButtonFiltrar, &QPushButton::clicked, this, [this] { guarded([this] { FiltrarClick(); }); });
    connect(EditTexto, &QLineEdit::returnPressed, this, [this] { guarded([this] { FiltrarClick(); }); });
    connect(ButtonExportar, &QPushButton::clicked, this, [this] { guarded([this] { ExportarClick(); }); });
    connect(ButtonSair, &QPushButton::clicked, this, &QWidget::hide);
    connect(rows_, &HistoryRows::loaded, this, &HistoryWindow::showCount);
    exportTimer_ = new QTimer(this);
    exportTimer_->setInterval(0);
    connect(exportTimer_, &QTimer::timeout, this, [this] { guarded([this] { exportStep(); }); });

    // Never held larger than a small screen by what the layouts would like.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumSize(kLeastWidth, kLeastHeight);
    QSize size(kWantedWidth, kWantedHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        size = size.boundedTo(area.size());
        resize(size);
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    } else {
        resize(size);
    }
    setDefaultPeriod();
    setHistory(nullptr);
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::setHistory(HistoryFile* file) {
    endExport();  // an export under way is dropped with its file: nothing half written stays
    file_ = file;
    rows_->clear();
    LabelIndisponivel->setVisible(!file_);
    for (QWidget* w : std::initializer_list<QWidget*>{EditDe, EditAte, ComboLocal, ComboTipo, EditTexto, ButtonFiltrar,
                                                      Grade, ButtonExportar})
        w->setEnabled(file_ != nullptr);
    if (file_) guarded([this] { fillLocations(); });
    showCount();
}

void HistoryWindow::setDefaultPeriod() {
    // The last day of events, up to the end of today: new events keep
    // falling into it while the window stays open.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime minute(now.date(), QTime(now.time().hour(), now.time().minute()));
    settingPeriod_ = true;
    EditDe->setDateTime(minute.addDays(-1));
    EditAte->setDateTime(QDateTime(now.date(), QTime(23, 59)));
    settingPeriod_ = false;
}

void HistoryWindow::fillLocations() {
    const QString chosen = ComboLocal->currentIndex() > 0 ? ComboLocal->currentText() : QString();
    const QStringList locations = historyLocations(*file_);
    ComboLocal->clear();
    ComboLocal->addItem(kAllLocations);
    ComboLocal->addItems(locations);
    ComboLocal->setCurrentIndex(std::max(0, int(ComboLocal->findText(chosen, Qt::MatchExactly))));
}

HistoryFilter HistoryWindow::filterShown() const {
    HistoryFilter f;
    const QDateTime from = EditDe->dateTime(), to = EditAte->dateTime();
    // Whole minutes, both included: "Até 10:15" takes 10:15:59.999.
    f.from = QDateTime(from.date(), QTime(from.time().hour(), from.time().minute()));
    f.to = QDateTime(to.date(), QTime(to.time().hour(), to.time().minute(), 59, 999));
    if (ComboLocal->currentIndex() > 0) f.local = ComboLocal->currentText();
    if (ComboTipo->currentIndex() > 0) f.evento = ComboTipo->currentText();
    f.text = EditTexto->text().trimmed();
    return f;
}

void HistoryWindow::FiltrarClick() {
    if (!file_) return;
    const HistoryFilter f = filterShown();
    if (*f.from > *f.to) {
        ShowMsg(QStringLiteral("O início do período (De) é posterior ao fim (Até). Corrija o período."));
        return;
    }
    rows_->search(file_, f);
    Grade->scrollToTop();
}

QString HistoryWindow::exportTarget(const QDateTime& now) {
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    const QString stem = QStringLiteral("Historico R2T6 %1").arg(now.toString(QStringLiteral("yyyy-MM-dd HHmm")));
    QString target = folder.filePath(stem + QStringLiteral(".csv"));
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = folder.filePath(QStringLiteral("%1 (%2).csv").arg(stem).arg(n));
    return target;
}

void HistoryWindow::ExportarClick() {
    if (!file_ || export_) return;
    // What the table shows: the filter of its search (the controls' one when
    // none has run yet).
    if (!rows_->searched()) FiltrarClick();
    if (!rows_->searched()) return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        ErrorMsg(QStringLiteral("Não foi possível achar a pasta de documentos do usuário (%1); nada foi exportado.")
                     .arg(native(folder)));
        return;
    }
    auto x = std::make_unique<Export>();
    x->filter = rows_->filter();
    x->nextMs = wallMs(*x->filter.from);
    x->endMs = wallMs(*x->filter.to);
    x->file = std::make_unique<QSaveFile>(exportTarget(QDateTime::currentDateTime()));
    const QByteArray header = eventsCsv({});
    x->headerSize = header.size();
    if (!x->file->open(QIODevice::WriteOnly) || x->file->write(header) != header.size()) {
        ErrorMsg(QStringLiteral("Não foi possível gravar o arquivo %1: %2. Nada foi exportado.")
                     .arg(native(x->file->fileName()), x->file->errorString()));
        return;
    }
    export_ = std::move(x);
    ButtonExportar->setEnabled(false);
    ButtonExportar->setText(QStringLiteral("Exportando..."));
    exportTimer_->start();
}

void HistoryWindow::exportStep() {
    if (!export_ || !file_) return endExport();
    Export& x = *export_;
    if (x.nextMs > x.endMs) {
        const QString target = x.file->fileName();
        const bool written = x.file->commit();
        const QString why = x.file->errorString();
        const qint64 rows = x.rows;
        endExport();
        if (!written)
            ErrorMsg(QStringLiteral("Não foi possível gravar o arquivo %1: %2. Nada foi exportado.")
                         .arg(native(target), why));
        else
            ShowMsg(QStringLiteral("%1 para %2").arg(eventos(rows, "exportado"), native(target)));
        return;
    }
    HistoryFilter part = x.filter;
    const qint64 partEnd = std::min(x.nextMs + x.spanMs - 1, x.endMs);
    part.from = wallTime(x.nextMs);
    part.to = wallTime(partEnd);
    std::vector<QStringList> texts;
    try {
        std::vector<HistoryRow> found = historyRows(*file_, part);
        texts.reserve(found.size());
        for (HistoryRow& r : found) texts.push_back(std::move(r.columns));
    } catch (...) {
        endExport();  // the file is dropped: an export is whole or nothing
        throw;
    }
    // The rows' lines: the CSV of the part without the header the file has.
    const QByteArray lines = eventsCsv(texts).mid(x.headerSize);
    if (x.file->write(lines) != lines.size()) {
        const QString target = x.file->fileName(), why = x.file->errorString();
        endExport();
        ErrorMsg(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2. Nada foi exportado.").arg(native(target), why));
        return;
    }
    x.rows += qint64(texts.size());
    x.nextMs = partEnd + 1;
    if (texts.size() < kFewRows) x.spanMs = std::min(x.spanMs * 2, kMostSpanMs);
    if (texts.size() > kManyRows) x.spanMs = std::max(x.spanMs / 2, kLeastSpanMs);
}

void HistoryWindow::endExport() {
    exportTimer_->stop();
    export_.reset();  // an uncommitted file is removed
    ButtonExportar->setText(QStringLiteral("Exportar"));
    ButtonExportar->setEnabled(file_ != nullptr);
}

void HistoryWindow::showCount() {
    if (!file_) {
        LabelSituacao->clear();
        return;
    }
    if (!rows_->searched()) {
        LabelSituacao->setText(QStringLiteral("Escolha o período e clique em Filtrar."));
        return;
    }
    const int n = rows_->rowCount();
    if (rows_->more())
        LabelSituacao->setText(QStringLiteral("%1; role para ver mais").arg(eventos(n, "mostrado")));
    else if (n == 0)
        LabelSituacao->setText(QStringLiteral("Nenhum evento encontrado."));
    else
        LabelSituacao->setText(eventos(n));
}

void HistoryWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (e->spontaneous()) return;  // brought back by the window system: nothing was asked
    if (!periodEdited_) setDefaultPeriod();
    // The search runs once the window is up, so a failure's box comes over it.
    QTimer::singleShot(0, this, [this] {
        if (!file_ || !isVisible()) return;
        guarded([this] {
            fillLocations();
            FiltrarClick();
        });
    });
}

}  // namespace r2t6
