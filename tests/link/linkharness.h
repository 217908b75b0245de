#pragma once
// The panel on a provisioned data folder, talking to the module simulator over
// 127.0.0.1, with message boxes recorded and beeps counted: the whole window,
// or (Rig::Windowless) the application object with the views the link drives
// (the control panel, the report, the connection password dialog) and no window.
// Poll ticks are driven by hand (link().pollTick(p)) after the module's bytes
// had time to arrive; the real timers are stopped where they would race.

#include "support/testsupport.h"

#include "app/mainwindow.h"
#include "app/panelapp.h"
#include "core/messages.h"
#include "core/state.h"
#include "eventlog/eventlog.h"
#include "link/linkcontroller.h"
#include "panel/connectpassworddialog.h"
#include "panel/controlpanel.h"
#include "panel/reportwindow.h"
#include "storage/modulerecords.h"

#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <csignal>
#include <memory>

namespace r2t6::test {

inline const QString kHost = QStringLiteral("127.0.0.1");

struct Rig {
    DataFolder folder;
    MessageRecorder messages;
    ScopedMessageSink sink{&messages};
    ToneCounter* tone = nullptr;
    std::unique_ptr<TQLM_Mobile> w;  // null when windowless
    // Windowless: the application object and the views it is handed.
    std::unique_ptr<PanelApp> app;
    std::unique_ptr<ControlPanel> panel_;
    std::unique_ptr<ReportWindow> report_;
    std::unique_ptr<ConnectPasswordDialog> asker_;

    enum Kind { Window, Windowless };

    // Registers the modules, then starts the panel on them.
    explicit Rig(const QList<ModuleRecord>& modules, Kind kind = Window) {
        for (const ModuleRecord& m : modules) folder.addModule(m);
        auto t = std::make_unique<ToneCounter>();
        tone = t.get();
        if (kind == Window) {
            w = std::make_unique<TQLM_Mobile>(folder.path(), std::move(t));
            w->FormShow();
        } else {
            startWithoutWindow(std::move(t));
        }
        messages.clear();
    }
    ~Rig() {
        if (app) app->releaseViews();  // the link refers to the views: it goes first
    }

    LinkController& link() { return w ? w->link() : *app->link(); }
    ControlPanel& panel() { return w ? w->panel() : *panel_; }
    ConnectPasswordDialog& asker() { return w ? w->connectPasswordDialog() : *asker_; }
    // What the operator sees and clicks: the window, or the panel on its own.
    QWidget* shown() { return w ? static_cast<QWidget*>(w.get()) : panel_.get(); }
    PainelState& st() { return w ? w->state() : app->state(); }
    QString cell(int p) { return panel().connectionText(p); }

    // Lets the module's reply arrive, however long a loaded machine keeps the
    // module from sending it, then runs one poll tick of p. A tick that found
    // no reply would beep and record nothing and lose the next request.
    void tick(int p, int settleMs = 30) {
        spin(settleMs);
        waitForReply(link().client(p));
        link().pollTick(p);
    }
    // Connects p and stops its timer so the test alone drives the ticks.
    void connectQuiet(int p) {
        link().connectClick(p);
        QVERIFY2(link().isConnected(p), qPrintable(cell(p)));
        link().pollTimer(p).stop();
    }

    // Event records of one kind (Tipo_evento), in table order.
    QList<QVariantMap> events(const QString& tipo) const {
        QList<QVariantMap> out;
        for (const QVariantMap& r : folder.rows(kEventosTable))
            if (r.value(col::Tipo_evento).toString() == tipo) out << r;
        return out;
    }
    QStringList descriptions(const QString& tipo) const {
        QStringList out;
        for (const QVariantMap& r : events(tipo)) out << r.value(col::Descricao).toString();
        return out;
    }
    // Start-up's storage and panel steps on views no window holds; the
    // connection password dialog opens over the panel, as over the window.
    void startWithoutWindow(std::unique_ptr<ToneOutput> t) {
        app = std::make_unique<PanelApp>(folder.path(), std::move(t));
        panel_ = std::make_unique<ControlPanel>(folder.path());
        report_ = std::make_unique<ReportWindow>(app->state());
        asker_ = std::make_unique<ConnectPasswordDialog>(panel_.get());
        const Startup s = app->start(*panel_, *report_, *asker_);
        if (s.failure) std::rethrow_exception(s.failure);
        // Shown on its own, the panel has the room the window of the stored size gives it.
        if (s.size) panel_->resize(*s.size);
    }
    int eventCount() const {
        int n = 0;
        for (const QVariantMap& r : folder.rows(kEventosTable))
            if (!r.value(col::Tipo_evento).toString().isEmpty()) ++n;
        return n;
    }
};

inline QString tipoConexao() { return QStringLiteral("Conexão"); }
inline QString tipoDesconexao() { return QStringLiteral("Desconexão"); }

// The simulator this test started (a child of this process), found by name,
// so a test can freeze it: a module that stops reading fills the connection
// and makes the panel's writes time out.
inline pid_t simulatorPid() {
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        bool numeric = false;
        const pid_t pid = pid_t(e.toInt(&numeric));
        if (!numeric) continue;
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray stat = f.readAll();
        const int open = stat.indexOf('('), close = stat.lastIndexOf(')');
        if (open < 0 || close < 0) continue;
        const QByteArray comm = stat.mid(open + 1, close - open - 1);
        const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
        if (comm == "painel-r2t6-sim" && rest.value(1).toInt() == getpid()) return pid;
    }
    return 0;
}

// Freezes the simulator for its lifetime and thaws it afterwards.
class FrozenSimulator {
public:
    FrozenSimulator() : pid_(simulatorPid()) {
        if (pid_) ::kill(pid_, SIGSTOP);
    }
    ~FrozenSimulator() {
        if (pid_) ::kill(pid_, SIGCONT);
    }
    bool ok() const { return pid_ != 0; }

private:
    pid_t pid_;
};

// Fills the connection of p towards a frozen module until a write can no
// longer go out within a short time-out (the module's window is closed).
inline bool fillConnection(ModuleClient& c, int writeTimeoutMs = 150) {
    c.setReadTimeout(writeTimeoutMs);
    const QByteArray chunk(64 * 1024, 'x');  // no "<": the module drops it all later
    for (int i = 0; i < 2000; ++i) {
        QElapsedTimer waited;
        waited.start();
        try {
            c.write(chunk);
        } catch (const LinkError&) {
            // A partial send fails at once; a closed window makes the write wait it out.
            if (waited.elapsed() >= writeTimeoutMs) return true;
        }
    }
    return false;
}

}  // namespace r2t6::test
