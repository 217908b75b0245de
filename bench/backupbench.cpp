// The online copy against the panel's own recorder: a data folder on this
// disk with a full ring, the recorder storing fifteen events a second, and
// `painel-r2t6-init --backup` started again and again beside it. Prints how
// long each copy took and how long the recorder took to store a record, with
// and without a copy running, and whether any record had to wait.
//   cmake --build build --target r2t6-backupbench painel-r2t6-init
//   mkdir -p bench/out/tmp && export TMPDIR=$PWD/bench/out/tmp QT_QPA_PLATFORM=offscreen
//   build/bench/r2t6-backupbench build/tools/painel-r2t6-init [COPIES]   (default 20)
// (TMPDIR on the disk: a /tmp in memory would make every sync free.)

#include "storage/modulerecords.h"
#include "storage/table.h"
#include "support/noeventview.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace r2t6;

namespace {

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}
}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: r2t6-backupbench PAINEL-R2T6-INIT [CÓPIAS]\n");
        return 2;
    }
    const QString tool = QString::fromLocal8Bit(argv[1]);
    const int copies = argc > 2 ? std::atoi(argv[2]) : 20;
    test::DataFolder folder;
    Database conn(folder.db());
    Table eventos(conn, kEventosTable);
    eventos.open();
    PainelState st;
    test::NoEventView view;
    EventLog log(eventos, st, view);
    log.prepareTable();
    log.placeWritePosition();
    st.Qual_Local = 1;
    st.Local_Selecionado[1] = QStringLiteral("Recepção");
    st.Qual_IP = QStringLiteral("127.0.0.1");
    for (int i = 0; i < 260; ++i) log.Registrar_LogConexao();  // a full, wrapped ring

    std::vector<double> quiet, busy, copyMs;
    int waited = 0, failedCopies = 0, done = 0;
    bool copying = false;
    QTimer events;
    events.setInterval(1000 / 15);
    QObject::connect(&events, &QTimer::timeout, [&] {
        QElapsedTimer t;
        t.start();
        log.Registrar_LogConexao();
        (copying ? busy : quiet).push_back(double(t.nsecsElapsed()) / 1e6);
        if (log.waiting() > 0) ++waited;
    });
    QProcess backup;
    QElapsedTimer copyClock;
    const QString target = QDir(folder.path()).filePath(QStringLiteral("copia.db"));
    std::function<void()> next = [&] {
        if (done == copies) {
            QCoreApplication::quit();
            return;
        }
        copying = true;
        copyClock.start();
        backup.start(tool, {QStringLiteral("--dir"), folder.path(), QStringLiteral("--backup"), target,
                            QStringLiteral("--overwrite")});
    };
    QObject::connect(&backup, &QProcess::finished, [&](int code) {
        copyMs.push_back(double(copyClock.nsecsElapsed()) / 1e6);
        if (code != 0) ++failedCopies;
        copying = false;
        ++done;
        QTimer::singleShot(500, next);  // half a second of recording without a copy between two
    });
    events.start();
    QTimer::singleShot(1000, next);
    app.exec();

    std::printf("copies                         %d (%d failed)\n", done, failedCopies);
    std::printf("copy of a full ring, ms        median %.0f  max %.0f  (process start to end)\n",
                percentile(copyMs, 0.5), percentile(copyMs, 1.0));
    std::printf("record stored, ms, no copy     median %.2f  max %.2f  (%zu records)\n", percentile(quiet, 0.5),
                percentile(quiet, 1.0), quiet.size());
    std::printf("record stored, ms, copy runs   median %.2f  max %.2f  (%zu records)\n", percentile(busy, 0.5),
                percentile(busy, 1.0), busy.size());
    std::printf("records that had to wait       %d\n", waited);
    return failedCopies == 0 && waited == 0 ? 0 : 1;
}
