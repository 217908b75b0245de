// Storage faults under the running panel: a test VFS wrapped around the
// system's one fails every write, sync, truncate and delete from the N-th on
// (as SQLite's own I/O-error tests do, for N = 0, 1, 2, ... until the handler
// gets through untouched), another connection holds the write lock, the file
// is read-only, the file is deleted while the panel runs. Each time the
// handler shows the storage layer's text, the program goes on, and once the
// fault is gone the file passes integrity_check with every earlier record intact.

#include "link/linkharness.h"
#include "support/operatortexts.h"

#include "config/configtab.h"
#include "config/ioeditor.h"
#include "config/locationeditor.h"
#include "core/datafolder.h"
#include "core/dispatch.h"
#include "dialogs/messagebox.h"
#include "eventlog/eventlog.h"
#include "panel/controlpanel.h"
#include "storage/table.h"

#include <sqlite3.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>

using namespace r2t6;
using namespace r2t6::test;

namespace {

// ---- the fault-injecting VFS ------------------------------------------------

struct Faults {
    int countdown = -1;  // writes still allowed; -1: no fault armed
    int code = SQLITE_IOERR;
    int injected = 0;  // in this arming
    int total = 0;     // over the whole run
    // The file family that fails ("Bd": Bd, Bd-wal, Bd-journal; "Historico":
    // the history's); the other files of the folder work on.
    QByteArray target = "Bd";
};
Faults faults;
sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs faultVfs;
sqlite3_io_methods faultMethods;

struct FaultFile {
    sqlite3_file base;
    sqlite3_file* real;  // the wrapped file follows this struct
    const char* name;    // as the engine keeps it while the file is open
};
sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real; }

bool targeted(const char* name) {
    if (!name) return false;
    const QByteArray base = QByteArray(name).mid(QByteArray(name).lastIndexOf('/') + 1);
    return base == faults.target || base.startsWith(faults.target + '-');
}

// Persistent: once the countdown has run out, every later write fails too.
bool fires(const char* name) {
    if (faults.countdown < 0 || !targeted(name)) return false;
    if (faults.countdown > 0) {
        --faults.countdown;
        return false;
    }
    ++faults.injected;
    ++faults.total;
    return true;
}
int failure(int ioerr) { return faults.code == SQLITE_FULL ? SQLITE_FULL : ioerr; }

int fClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int fRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
const char* nameOf(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->name; }
int fWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    return fires(nameOf(f)) ? failure(SQLITE_IOERR_WRITE) : real(f)->pMethods->xWrite(real(f), b, n, o);
}
int fTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return fires(nameOf(f)) ? failure(SQLITE_IOERR_TRUNCATE) : real(f)->pMethods->xTruncate(real(f), size);
}
int fSync(sqlite3_file* f, int flags) {
    return fires(nameOf(f)) ? failure(SQLITE_IOERR_FSYNC) : real(f)->pMethods->xSync(real(f), flags);
}
int fFileSize(sqlite3_file* f, sqlite3_int64* s) { return real(f)->pMethods->xFileSize(real(f), s); }
int fLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int fUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int fCheckReserved(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
int fFileControl(sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); }
int fSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int fDevice(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int fShmMap(sqlite3_file* f, int i, int sz, int ext, void volatile** p) {
    return real(f)->pMethods->xShmMap(real(f), i, sz, ext, p);
}
int fShmLock(sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); }
void fShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int fShmUnmap(sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); }
int fFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); }
int fUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

int fOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* f = reinterpret_cast<FaultFile*>(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->name = name;
    const int rc = realVfs->xOpen(realVfs, name, f->real, flags, outFlags);
    file->pMethods = f->real->pMethods ? &faultMethods : nullptr;
    return rc;
}
int fDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return fires(name) ? failure(SQLITE_IOERR_DELETE) : realVfs->xDelete(realVfs, name, syncDir);
}

// Made the default, so the panel's own connections go through it unchanged.
void registerFaultVfs() {
    if (realVfs) return;
    realVfs = sqlite3_vfs_find(nullptr);
    faultMethods =
        sqlite3_io_methods{3,        fClose,      fRead,          fWrite,       fTruncate,   fSync,   fFileSize,
                           fLock,    fUnlock,     fCheckReserved, fFileControl, fSectorSize, fDevice, fShmMap,
                           fShmLock, fShmBarrier, fShmUnmap,      fFetch,       fUnfetch};
    faultVfs = *realVfs;
    faultVfs.pNext = nullptr;
    faultVfs.zName = "r2t6-faults";
    faultVfs.szOsFile = int(sizeof(FaultFile)) + realVfs->szOsFile;
    faultVfs.xOpen = fOpen;
    faultVfs.xDelete = fDelete;
    sqlite3_vfs_register(&faultVfs, 1);
}

void arm(int allowed, int code, const QByteArray& target = "Bd") {
    faults.target = target;
    faults.countdown = allowed;
    faults.code = code;
    faults.injected = 0;
}
void disarm() { faults.countdown = -1; }

// ---- another program on the same file ------------------------------------------

QStringList errorTexts(const MessageRecorder& m) {
    QStringList out;
    for (const auto& e : m.entries)
        if (e.kind == MessageKind::Error) out << e.text;
    return out;
}

// ---- the handlers under test --------------------------------------------------

enum class Handler { Evento, Fechamento, GravarModulo, GravarValor };

// One panel on a data folder, ready to run one handler, its boxes recorded.
struct Panel {
    MessageRecorder messages;
    ScopedMessageSink sink{&messages};
    std::unique_ptr<TQLM_Mobile> w;

    explicit Panel(const QString& folder) : w(std::make_unique<TQLM_Mobile>(folder, std::make_unique<ToneCounter>())) {
        w->FormShow();
    }
    ConfigTab& config() { return w->configTab(); }
    void tick() {
        // The storm module's reply to the last request must be in: a tick that
        // found none would record nothing and pass for a success.
        spin(30);
        QVERIFY(waitForReply(w->link().client(1)));
        w->link().pollTick(1);
    }

    void prepare(Handler h) {
        switch (h) {
            case Handler::Evento:
                w->link().connectClick(1);
                QVERIFY(w->link().isConnected(1));
                w->link().pollTimer(1).stop();
                tick();  // the storm module's first reply: four input records
                break;
            case Handler::Fechamento:
                w->state().Num_evento = 57;
                break;
            case Handler::GravarModulo:
                config().locations().ImgNovoClick();
                config().locations().EditLocal->setText(QStringLiteral("Depósito"));
                config().locations().ComboBoxPosicao->setCurrentIndex(3);
                config().locations().Edit2->setText(QStringLiteral("10.0.0.9"));
                config().locations().Edit6->setText(QStringLiteral("5001"));
                config().locations().Edit3->setText(QStringLiteral("54321"));
                break;
            case Handler::GravarValor:
                config().locations().ComboBoxLocalMouseDown();
                config().locations().ComboBoxLocal->setCurrentIndex(1);
                w->state().OnCombo = true;
                config().io().ComboBox1->setCurrentIndex(5);  // SAÍDA 1
                config().io().Edit4->setText(QStringLiteral("Bomba"));
                config().io().Edit5->setText(QStringLiteral("1,5"));
                break;
        }
        messages.clear();
    }

    // Runs the handler the way the dispatcher does.
    void run(Handler h) {
        guarded([&] {
            switch (h) {
                case Handler::Evento:
                    tick();
                    break;
                case Handler::Fechamento:
                    w->TimerFecharTimer();
                    break;
                case Handler::GravarModulo:
                    config().locations().ButtonConfirmaClick();
                    break;
                case Handler::GravarValor:
                    config().io().ImgGravaClick();
                    break;
            }
        });
    }
};

// Puts back what a handler that got through changed, so every round starts alike.
void resetFolder(DataFolder& folder) {
    folder.exec(QStringLiteral("DELETE FROM BD_Eventos"));
    folder.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?1").arg(kValoresTable, col::Local),
                {QStringLiteral("Depósito")});
    folder.exec(QStringLiteral("UPDATE %1 SET %2 = '', %3 = 1 WHERE %4 = ?1")
                    .arg(kValoresTable, col::outputName(1), col::outputPulseTime(1), col::Local),
                {QStringLiteral("Casa")});
    folder.setSetting(col::Ultimo_indice_registrado, 0);
}

// What the handler leaves in the file when it got through.
void verifyDone(Handler h, const DataFolder& folder, const QList<QVariantMap>& eventsBefore) {
    const QList<QVariantMap> valores = folder.rows(kValoresTable);
    switch (h) {
        case Handler::Evento:
            QVERIFY(folder.rowCount(kEventosTable) > eventsBefore.size());
            break;
        case Handler::Fechamento:
            QCOMPARE(valores.value(0).value(col::Ultimo_indice_registrado).toInt(), 57);
            break;
        case Handler::GravarModulo:
            QCOMPARE(valores.last().value(col::Local).toString(), QStringLiteral("Depósito"));
            break;
        case Handler::GravarValor:
            QCOMPARE(valores.value(1).value(col::outputName(1)).toString(), QStringLiteral("BOMBA"));
            QCOMPARE(valores.value(1).value(col::outputPulseTime(1)).toInt(), 15);
            break;
    }
}

}  // namespace

class TestStorageFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void ioFaults_data();
    void ioFaults();
    void writeLockHeldElsewhere_data();
    void writeLockHeldElsewhere();
    void historyIoFaults_data();
    void historyIoFaults();
    void readOnlyFile();
    void fileDeletedWhileRunning();
    void pollingGoesOnUnderTheBox();
    void cleanupTestCase();

private:
    void handlerRows();
};

void TestStorageFaults::initTestCase() { registerFaultVfs(); }

void TestStorageFaults::cleanupTestCase() { qInfo("storage faults injected and survived: %d", faults.total); }

void TestStorageFaults::handlerRows() {
    QTest::addColumn<Handler>("handler");
    QTest::addColumn<int>("code");
    const std::pair<const char*, Handler> handlers[] = {{"evento", Handler::Evento},
                                                        {"fechamento", Handler::Fechamento},
                                                        {"gravar-modulo", Handler::GravarModulo},
                                                        {"gravar-valor", Handler::GravarValor}};
    for (const auto& [name, h] : handlers) {
        QTest::addRow("%s/io", name) << h << int(SQLITE_IOERR);
        QTest::addRow("%s/disco-cheio", name) << h << int(SQLITE_FULL);
    }
}

void TestStorageFaults::ioFaults_data() { handlerRows(); }

void TestStorageFaults::ioFaults() {
    QFETCH(Handler, handler);
    QFETCH(int, code);
    Simulator sim({QStringLiteral("0:12345:storm")});
    DataFolder folder;
    folder.addModule(moduleAt(1, sim.port(0)));
    const QString engineText =
        code == SQLITE_FULL ? QStringLiteral("database or disk is full") : QStringLiteral("disk I/O error");

    for (int allowed = 0;; ++allowed) {
        QVERIFY2(allowed < 400, "the handler never got through");
        resetFolder(folder);
        sim.received(0);  // keeps reading the simulator's log, which would block it when full
        // A fresh panel each round: the closing tick ends the program by design.
        Panel panel(folder.path());
        QVERIFY(panel.w->tablesOpen());
        panel.prepare(handler);
        const QList<QVariantMap> eventsBefore = folder.rows(kEventosTable);
        const QList<QVariantMap> valoresBefore = folder.rows(kValoresTable);
        const int numeroBefore = panel.w->state().Num_evento;

        arm(allowed, code);
        panel.run(handler);
        disarm();

        const QStringList errors = errorTexts(panel.messages);
        if (faults.injected == 0) {  // got through untouched: every write point has been failed once
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'|')));
            verifyDone(handler, folder, eventsBefore);
            QCOMPARE(folder.integrityCheck(), QStringLiteral("ok"));
            QVERIFY(allowed > 0);
            break;
        }
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(QStringLiteral("Erro no banco de dados ") + folder.db()), qPrintable(errors[0]));
        QVERIFY2(errors[0].contains(engineText), qPrintable(errors[0]));

        // The fault is gone: the file is sound, holds everything recorded before
        // it, and every event counted during the handler was stored.
        QCOMPARE(folder.integrityCheck(), QStringLiteral("ok"));
        const QList<QVariantMap> eventsAfter = folder.rows(kEventosTable);
        QCOMPARE(eventsAfter.mid(0, eventsBefore.size()), eventsBefore);
        if (handler != Handler::Fechamento)
            QCOMPARE(eventsAfter.size() - eventsBefore.size(), panel.w->state().Num_evento - numeroBefore);
        if (handler == Handler::Evento) {
            QVERIFY(panel.w->link().isConnected(1));  // still polling
        } else if (handler == Handler::Fechamento && !errors[0].contains(QStringLiteral("(gravação)"))) {
            // Only folding the log back failed, after the settings were stored: they stay stored.
            QVERIFY2(errors[0].contains(QStringLiteral("(checkpoint))")), qPrintable(errors[0]));
            QCOMPARE(folder.setting(col::Ultimo_indice_registrado).toInt(), 57);
        } else if (handler == Handler::Fechamento) {
            // The commit's sync failed after its frames were written: the next
            // opening of the file may find the row stored, but never half of it.
            const QList<QVariantMap> after = folder.rows(kValoresTable);
            if (after != valoresBefore) {
                QCOMPARE(after.mid(1), valoresBefore.mid(1));
                QCOMPARE(after[0].value(col::Ultimo_indice_registrado).toInt(), 57);
            }
        } else {
            QCOMPARE(folder.rows(kValoresTable), valoresBefore);  // nothing half-written
        }
        if (handler == Handler::Fechamento) {
            QVERIFY(!panel.w->tablesOpen());  // the program still ends
            continue;
        }

        // The program goes on: the same handler now gets through.
        // (The storm module flips its inputs on every reply: the one after the
        // failed tick reports what was last recorded, the next one a change.)
        panel.messages.clear();
        panel.run(handler);
        if (handler == Handler::Evento) panel.run(handler);
        QVERIFY2(errorTexts(panel.messages).isEmpty(), qPrintable(errorTexts(panel.messages).join(u'|')));
        verifyDone(handler, folder, eventsAfter);
    }
}

void TestStorageFaults::writeLockHeldElsewhere_data() {
    QTest::addColumn<Handler>("handler");
    QTest::newRow("evento") << Handler::Evento;
    QTest::newRow("fechamento") << Handler::Fechamento;
    QTest::newRow("gravar-modulo") << Handler::GravarModulo;
    QTest::newRow("gravar-valor") << Handler::GravarValor;
}

void TestStorageFaults::writeLockHeldElsewhere() {
    QFETCH(Handler, handler);
    Simulator sim({QStringLiteral("0:12345:storm")});
    DataFolder folder;
    folder.addModule(moduleAt(1, sim.port(0)));
    Panel panel(folder.path());
    panel.prepare(handler);
    const QList<QVariantMap> eventsBefore = folder.rows(kEventosTable);
    const QList<QVariantMap> valoresBefore = folder.rows(kValoresTable);
    {
        OtherConnection lock(folder.db(), kWriteLock);
        QVERIFY(lock.ok());
        QElapsedTimer waited;
        waited.start();
        panel.run(handler);
        // A configuration save waits for the lock, but not much longer than a
        // connect may take; an event record waits briefly and is kept for later.
        if (handler == Handler::Evento)
            QVERIFY2(waited.elapsed() < 500, qPrintable(QString::number(waited.elapsed())));
        else
            QVERIFY2(waited.elapsed() >= 900 && waited.elapsed() < 2500, qPrintable(QString::number(waited.elapsed())));
        const QStringList errors = errorTexts(panel.messages);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QStringLiteral("database is locked")), qPrintable(errors[0]));
        QVERIFY(
            errors[0].endsWith(QStringLiteral("\rO banco de dados está em uso por outro programa. Tente novamente.")));
    }
    QCOMPARE(folder.integrityCheck(), QStringLiteral("ok"));
    QCOMPARE(folder.rows(kEventosTable), eventsBefore);
    QCOMPARE(folder.rows(kValoresTable), valoresBefore);
    if (handler == Handler::Fechamento) {
        QVERIFY(!panel.w->tablesOpen());  // the program still ends
        return;
    }
    panel.messages.clear();
    panel.run(handler);
    if (handler == Handler::Evento) panel.run(handler);
    QVERIFY2(errorTexts(panel.messages).isEmpty(), qPrintable(errorTexts(panel.messages).join(u'|')));
    verifyDone(handler, folder, eventsBefore);
}

void TestStorageFaults::historyIoFaults_data() {
    QTest::addColumn<int>("code");
    QTest::newRow("io") << int(SQLITE_IOERR);
    QTest::newRow("disco-cheio") << int(SQLITE_FULL);
}

// The history's own file failing at each of its write points in turn: one
// box names it, the ring and polling go on, and once the fault is gone the
// records that waited reach the history, so that it holds the whole ring.
void TestStorageFaults::historyIoFaults() {
    QFETCH(int, code);
    Simulator sim({QStringLiteral("0:12345:storm")});
    DataFolder folder;
    folder.addModule(moduleAt(1, sim.port(0)));
    const QString engineText =
        code == SQLITE_FULL ? QStringLiteral("database or disk is full") : QStringLiteral("disk I/O error");
    const auto ringMissingFromHistory = [&] {
        sqlite3* db = nullptr;
        sqlite3_open_v2(historyPath(folder.path()).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        QSet<QString> kept;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT numero || '|' || estado || '|' || hora FROM eventos", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            kept << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        int missing = 0;
        for (const QVariantMap& r : folder.rows(kEventosTable))
            if (!r.value(col::Tipo_evento).toString().isEmpty() &&
                !kept.contains(r.value(col::Indice).toString() + u'|' + r.value(col::Descricao).toString() + u'|' +
                               r.value(col::Hora_evento).toString()))
                ++missing;
        return missing;
    };
    for (int allowed = 0;; ++allowed) {
        QVERIFY2(allowed < 200, "the records never got through");
        resetFolder(folder);
        sim.received(0);
        Panel panel(folder.path());
        QVERIFY(panel.w->tablesOpen());
        panel.prepare(Handler::Evento);
        const int numeroBefore = panel.w->state().Num_evento;
        const int rowsBefore = folder.rowCount(kEventosTable);

        arm(allowed, code, "Historico");
        panel.run(Handler::Evento);
        disarm();

        const QStringList errors = errorTexts(panel.messages);
        // The ring took every record whatever the history did.
        QCOMPARE(folder.rowCount(kEventosTable) - rowsBefore, panel.w->state().Num_evento - numeroBefore);
        QVERIFY(panel.w->link().isConnected(1));
        QCOMPARE(folder.integrityCheck(), QStringLiteral("ok"));
        if (faults.injected == 0) {
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'|')));
            QCOMPARE(ringMissingFromHistory(), 0);
            QVERIFY(allowed > 0);
            break;
        }
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(QStringLiteral("Erro no histórico de eventos ") + historyPath(folder.path())),
                 qPrintable(errors[0]));
        QVERIFY2(errors[0].contains(engineText), qPrintable(errors[0]));
        // The fault gone, the next records and the retry bring the history up to the ring.
        panel.run(Handler::Evento);
        QTRY_COMPARE_WITH_TIMEOUT(ringMissingFromHistory(), 0, 5000);
        QCOMPARE(errorTexts(panel.messages).size(), 1);
    }
}

void TestStorageFaults::readOnlyFile() {
    // Root writes to any file whatever its mode; the panel then opens it with
    // the file-system rights of an ordinary user.
    DataFolder folder;
    folder.addModule(moduleAt(1, 5000));
    if (folder.rowCount(kEventosTable) == 0) folder.addEvents(1);
    const QList<QVariantMap> before = folder.rows(kValoresTable);
    QVERIFY(::chmod(folder.db().toUtf8().constData(), 0444) == 0);
    QVERIFY(::chmod(folder.path().toUtf8().constData(), 0755) == 0);

    MessageRecorder messages;
    ScopedMessageSink sink(&messages);
    const uid_t was = ::setfsuid(::geteuid() == 0 ? 65534 : ::geteuid());
    TQLM_Mobile w(folder.path(), std::make_unique<ToneCounter>());
    w.FormShow();
    ::setfsuid(was);
    QVERIFY(w.tablesOpen());
    // The history beside it cannot be written by this user either: one box
    // names it, and the panel goes on with the ring.
    const QStringList atStart = errorTexts(messages);
    QCOMPARE(atStart.size(), 1);
    QVERIFY2(atStart[0].contains(historyPath(folder.path())), qPrintable(atStart[0]));
    messages.clear();

    // An event and a configuration save: each says what is wrong, nothing crashes.
    guarded([&] {
        w.state().Qual_Local = 1;
        w.state().Qual_IP = kHost;
        w.eventLog().Registrar_LogConexao();
    });
    ConfigTab& c = w.configTab();
    c.locations().ComboBoxLocalMouseDown();
    c.locations().ComboBoxLocal->setCurrentIndex(1);
    c.locations().Edit2->setText(QStringLiteral("10.1.1.1"));
    guarded([&] { c.locations().ButtonConfirmaClick(); });
    const QStringList errors = errorTexts(messages);
    QCOMPARE(errors.size(), 2);
    for (const QString& e : errors) {
        QVERIFY2(e.contains(QStringLiteral("attempt to write a readonly database")), qPrintable(e));
        QVERIFY2(e.endsWith(QStringLiteral("\rO arquivo do banco de dados está protegido contra gravação.")),
                 qPrintable(e));
    }
    QCOMPARE(w.state().Num_evento, 0);  // nothing counted that was not stored
    QCOMPARE(folder.rows(kValoresTable), before);
    ::chmod(folder.db().toUtf8().constData(), 0644);
}

void TestStorageFaults::fileDeletedWhileRunning() {
    Simulator sim({QStringLiteral("0:12345:storm")});
    DataFolder folder;
    folder.addModule(moduleAt(1, sim.port(0)));
    Panel panel(folder.path());
    panel.prepare(Handler::Evento);
    QVERIFY(QFile::remove(folder.db()));

    // Writes into a file nobody can reach any more would be lost without a word.
    QStringList errors;
    for (Handler h : {Handler::Evento, Handler::GravarValor, Handler::GravarModulo}) {
        if (h != Handler::Evento) panel.prepare(h);
        panel.run(h);
        errors << errorTexts(panel.messages);
    }
    QCOMPARE(errors.size(), 3);
    for (const QString& e : errors)
        QVERIFY2(e.endsWith(QStringLiteral("\rO arquivo do banco de dados foi apagado ou movido com o painel aberto; "
                                           "nada mais pode ser gravado nele. Restaure o arquivo e abra o painel "
                                           "novamente.")),
                 qPrintable(e));
    // The panel goes on polling.
    panel.tick();
    QVERIFY(panel.w->link().isConnected(1));
}

// Another program holds the write lock while input 1 of the polled module goes
// on, off and on again. The box that says so stays open the whole time, as an
// operator away from the desk would leave it: the position goes on polling
// under it, its lamp follows every change, and once the lock is gone every
// change is in the file, in order, with no further box.
void TestStorageFaults::pollingGoesOnUnderTheBox() {
    Simulator sim({QStringLiteral("0:12345")});
    DataFolder folder;
    folder.addModule(moduleAt(1, sim.port(0), QStringLiteral("Doca")));
    MessageBoxSink real;
    ScopedMessageSink sink(&real);
    TQLM_Mobile w(folder.path(), std::make_unique<ToneCounter>());
    w.show();
    QVERIFY(w.tablesOpen());
    w.link().connectClick(1);
    QVERIFY(w.link().isConnected(1));
    const auto inputRecords = [&] {
        QStringList texts;
        for (const QVariantMap& row : folder.rows(kEventosTable))
            if (row.value(col::Tipo_evento).toString() == u"Entrada") texts << row.value(col::Descricao).toString();
        return texts;
    };
    QTRY_COMPARE(inputRecords().size(), 4);  // the first reply: every input
    const auto lit = [&] { return w.panel().lamp(1, Cell::Input, 1) == Lamp::InputOn; };

    auto lock = std::make_unique<OtherConnection>(folder.db(), kWriteLock);
    QVERIFY(lock->ok());
    struct Seen {
        bool box = false, followed = false, polled = false, recordedUnderBox = false;
        QString text;
        QStringList records;
    } seen;
    whenModalOpens(
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return;
            seen.box = true;
            seen.text = box->text();
            // The box stays open: the change back and on again must still show.
            const int requests = sim.received(0).size();
            QVERIFY(sim.command(QStringLiteral("inputs 0 0000")));
            const bool off = QTest::qWaitFor([&] { return !lit(); }, 5000);
            QVERIFY(sim.command(QStringLiteral("inputs 0 1000")));
            seen.followed = off && QTest::qWaitFor(lit, 5000);
            // The simulator's note of the last request may still be on its way
            // through the pipe when the lamp shows the reply: wait for it.
            seen.polled = sim.waitReceived(0, requests + 3, 2000);
            // The other program lets go; what waited is written, the box still open.
            lock.reset();
            seen.recordedUnderBox = QTest::qWaitFor([&] { return inputRecords().size() == 7; }, 5000);
            seen.records = inputRecords();
            QTest::keyClick(box, Qt::Key_Return);
        },
        10000);
    QVERIFY(sim.command(QStringLiteral("inputs 0 1000")));
    QTRY_VERIFY_WITH_TIMEOUT(seen.box && !QApplication::activeModalWidget(), 20000);
    QVERIFY2(seen.text.contains(test::texto::kInUse), qPrintable(seen.text));
    QVERIFY(seen.followed);
    QVERIFY(seen.polled);
    QVERIFY2(seen.recordedUnderBox, qPrintable(seen.records.join(u',')));
    QCOMPARE(seen.records.mid(4), (QStringList{QStringLiteral("Doca: E1-ON"), QStringLiteral("Doca: E1-OFF"),
                                               QStringLiteral("Doca: E1-ON")}));
    QCOMPARE(w.state().Num_evento, 8);
    QCOMPARE(folder.setting(col::Ultimo_indice_registrado).toInt(), 8);
    QVERIFY(w.link().isConnected(1));
    w.link().pollTimer(1).stop();
}

QTEST_MAIN(TestStorageFaults)
#include "tst_storagefaults.moc"
