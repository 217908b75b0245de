#include "app/panelapp.h"

#include "core/datafolder.h"
#include "core/dispatch.h"
#include "core/messages.h"
#include "eventlog/eventlog.h"
#include "history/historyfile.h"
#include "history/historyquery.h"
#include "history/historyretention.h"
#include "history/historywriter.h"
#include "link/linkcontroller.h"
#include "link/tone.h"
#include "panel/connectpassworddialog.h"
#include "panel/controlpanel.h"
#include "panel/outputs.h"
#include "panel/reportwindow.h"
#include "storage/eventexport.h"
#include "storage/modulerecords.h"
#include "storage/table.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace r2t6 {

namespace {
// How long the last writes wait for a lock another program holds: at the
// closing tick, and at an ending from outside, which must be over in about 2 s.
constexpr int kClosingBusyWaitMs = 1000;
constexpr int kEndingBusyWaitMs = 400;

// A record read back from the ring: its moment from its own texts, in the
// workstation's formats; one that cannot be read is placed at the start-up.
EventRecord ringRecord(const QStringList& columns) {
    const QLocale loc = QLocale::system();
    QDate day = loc.toDate(columns.value(3), QLocale::ShortFormat);
    if (day.isValid() && day.year() < 1970) day = day.addYears(100);
    const QTime time = loc.toTime(columns.value(4), longTimeFormatWithoutZone(loc.timeFormat(QLocale::LongFormat)));
    const QDateTime at = day.isValid() && time.isValid() ? QDateTime(day, time) : QDateTime::currentDateTime();
    return {columns, locationOf(columns.value(1), columns.value(2)), at.toMSecsSinceEpoch(), at.offsetFromUtc()};
}
}  // namespace

PanelApp::PanelApp(const QString& dataFolder, std::unique_ptr<ToneOutput> tone)
    : folder_(dataFolder), tone_(tone ? std::move(tone) : makeSystemTone()) {}

PanelApp::~PanelApp() = default;

QString PanelApp::databaseFile() const { return databasePath(folder_); }

Table& PanelApp::valores() {
    if (!valores_) throw StorageError(QStringLiteral("Banco de dados não aberto: %1").arg(databaseFile()));
    return *valores_;
}

Table& PanelApp::eventos() {
    if (!eventos_) throw StorageError(QStringLiteral("Banco de dados não aberto: %1").arg(databaseFile()));
    return *eventos_;
}

bool PanelApp::tablesOpen() const { return valores_ && eventos_ && valores_->isOpen() && eventos_->isOpen(); }

void PanelApp::open(PanelView& panel, EventView& report, ConnectPasswordAsker& asker) {
    const QString path = databaseFile();
    try {
        mainDb_ = std::make_unique<Database>(path);
        reportDb_ = std::make_unique<Database>(path);
        valores_ = std::make_unique<Table>(*mainDb_, kValoresTable);
        eventos_ = std::make_unique<Table>(*reportDb_, kEventosTable);
        valores_->open();
        eventos_->open();
    } catch (const StorageError& e) {
        valores_.reset();
        eventos_.reset();
        mainDb_.reset();
        reportDb_.reset();
        // The tool prepares a folder without a database; it refuses one that exists.
        if (!QFileInfo::exists(path))
            throw StorageError(e.text() +
                               QStringLiteral("\r\rPara preparar a pasta de dados %1 execute: painel-r2t6-init")
                                   .arg(QDir::toNativeSeparators(folder_)));
        throw;
    }
    log_ = std::make_unique<EventLog>(*eventos_, st_, report);
    link_ = std::make_unique<LinkController>(st_, *valores_, panel, *log_, *tone_, asker);
    outputs_ = std::make_unique<OutputActuator>(st_, *link_, panel, *log_);
}

Startup PanelApp::start(ControlPanel& panel, ReportWindow& report, ConnectPasswordDialog& asker) {
    // The operator's clicks on the panel reach the link and the outputs once
    // they exist; a start-up that stopped early leaves the clicks doing nothing.
    QObject::connect(&panel, &ControlPanel::connectionClicked, &panel, [this](int p) {
        guarded([this, p] {
            if (link_ && settingsLoaded_ && !leaving()) link_->connectClick(p);
        });
    });
    QObject::connect(&panel, &ControlPanel::outputClicked, &panel, [this](int p, int n) {
        guarded([this, p, n] {
            if (outputs_ && settingsLoaded_ && !leaving()) outputs_->outputClick(p, n);
        });
    });
    // A password dialog's answer may come in the pass that begins an ending.
    report.setLeaving([this] { return leaving(); });
    Startup s;
    try {
        open(panel, report, asker);
        link_->setLeaving([this] { return leaving(); });
        report.setEventLog(log_.get());
        log_->prepareTable();
        log_->fillGrid();
        readSettings(s);
        if (s.settingsPresent) restoreEventNumberAndSize(s);
        log_->placeWritePosition();
        openHistory();
        settingsLoaded_ = true;
        panel.clearAllCells();
        s.recordProblems = panel.fillAtStartup(*valores_, st_);
    } catch (...) {
        s.failure = std::current_exception();
    }
    return s;
}

void PanelApp::openHistory() {
    try {
        auto file = std::make_unique<HistoryFile>(historyPath(folder_), HistoryFile::Mode::Write);
        catchUpWithRing(*file, readEvents(databaseFile()), ringRecord);
        history_ = std::move(file);
    } catch (const StorageError& e) {
        PostMsg(MessageKind::Error, historyUnusableText(e.text()));
        return;
    }
    historyWriter_ = std::make_unique<HistoryWriter>(*history_);
    retention_ = std::make_unique<HistoryRetention>(*history_);
    retention_->start();
    log_->setKeeper(historyWriter_.get());
}

void PanelApp::readSettings(Startup& s) {
    Table& t = valores();
    s.settingsRead = true;
    s.settingsPresent = t.recordCount() > 0;
    if (!s.settingsPresent) return;
    t.first();
    s.quantity = t.asInt(col::Qtde_modulos);
    st_.SenhaSoftware = t.asText(col::Senha_software);
}

void PanelApp::restoreEventNumberAndSize(Startup& s) {
    Table& t = valores();
    t.refresh();
    t.first();
    const int last = t.asInt(col::Ultimo_indice_registrado);
    // A number outside the ring would address a grid row that does not exist.
    st_.Num_evento = (last >= 0 && last < kGridRows) ? last : 0;
    s.size = QSize(t.asInt(col::Form_width), t.asInt(col::Form_heigth));
}

void PanelApp::refreshPanel(ControlPanel& panel) {
    LinkController* link = link_.get();
    if (!link) return;
    for (int p = 1; p <= kPositions; ++p) link->closeIfReset(p);
    panel.refresh(valores(), st_, [link](int p) { return link->isConnected(p); });
}

bool PanelApp::disconnectAll() { return link_ && link_->disconnectAll(); }

QStringList PanelApp::requestExit() {
    const bool again = exitRequested_;
    exitRequested_ = true;
    QStringList failures;
    disconnectForExit(again ? &failures : nullptr);
    return failures;
}

void PanelApp::disconnectForExit(QStringList* failures) {
    if (link_) link_->disconnectForExit(failures);
}

void PanelApp::storeSettings(const WindowSettings& window) {
    if (!valores_ || valores_->recordCount() == 0) return;  // no settings row to write into
    // A start-up that stopped before the row was read would store what it never
    // read (event number 0 among them), and the next run would write over the
    // newest records: the row stays as it is on file.
    if (!settingsLoaded_) return;
    Table& t = *valores_;
    t.first();
    const bool cleared = t.asText(col::Qtde_modulos).trimmed() == QLatin1String("-1");
    t.edit();
    // With no item chosen the selector's index is -1, which stores 0: the next
    // start shows the selector empty again.
    t.setInt(col::Qtde_modulos, cleared ? 0 : window.quantityItem + 1);
    t.setInt(col::Form_width, window.width);
    t.setInt(col::Form_heigth, window.height);
    t.setInt(col::Ultimo_indice_registrado, st_.Num_evento);
    t.post();
    t.refresh();
}

QStringList PanelApp::finishStorage(int busyWaitMs, const WindowSettings& window) {
    QStringList failures;
    const auto attempt = [&failures](auto&& step) {
        try {
            step();
        } catch (const StorageError& e) {
            failures << e.text();
        } catch (const std::exception& e) {
            failures << QString::fromLocal8Bit(e.what());
        }
    };
    // Records the file refused while the panel ran get one more chance, before
    // the number they take is stored with the settings.
    if (log_ && !log_->writeWaiting(busyWaitMs))
        failures << QStringLiteral("%1 registro(s) de evento não puderam ser gravados no banco de dados %2.")
                        .arg(log_->waiting())
                        .arg(databaseFile());
    if (historyWriter_ && !historyWriter_->writeWaiting(busyWaitMs))
        failures << QStringLiteral("%1 registro(s) de evento não puderam ser gravados no histórico %2.")
                        .arg(historyWriter_->waiting())
                        .arg(QDir::toNativeSeparators(historyPath(folder_)));
    if (mainDb_) mainDb_->setBusyTimeout(busyWaitMs);
    attempt([this, &window] { storeSettings(window); });
    // The log goes back into Bd, so the file alone holds the whole run while the
    // panel is closed. If that fails the log stays beside it and nothing is lost.
    attempt([this] {
        if (mainDb_) mainDb_->checkpoint();
    });
    if (link_) link_->stop();
    if (log_) log_->stop();
    if (historyWriter_) historyWriter_->stop();
    if (retention_) retention_->stop();
    // Closed, not destroyed: a caller that still holds them gets an error, not freed memory.
    if (valores_) valores_->close();
    if (eventos_) eventos_->close();
    return failures;
}

void PanelApp::releaseViews() {
    outputs_.reset();
    link_.reset();
    log_.reset();
}

QStringList PanelApp::closingTick(const WindowSettings& window) {
    ending_ = true;
    return finishStorage(kClosingBusyWaitMs, window);
}

void PanelApp::endFromOutside(const WindowSettings& window) {
    ending_ = true;
    QStringList failures;
    disconnectForExit(&failures);
    // Shorter waits than the closing tick's: a session that ends does not wait long.
    failures << finishStorage(kEndingBusyWaitMs, window);
    for (const QString& f : std::as_const(failures)) {
        QString line = f;
        line.replace(QLatin1Char('\r'), QLatin1Char(' '));
        std::fprintf(stderr, "painel-r2t6: %s\n", line.toLocal8Bit().constData());
    }
}

}  // namespace r2t6
