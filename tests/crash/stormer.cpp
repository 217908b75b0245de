// r2t6-stormer DATA_FOLDER TAG: the whole panel, offscreen and without boxes,
// connected to every registered module and polling them as fast as they
// answer, for a test to kill in the middle of an input storm. Each round of
// ticks is a poll step: its input records go to the file together, in one
// transaction, once the round has run, as the ticks of a step do. Prints "ready"
// once polling, then "posted INDICE HORA" as soon as each event record is in
// the grid, which it reaches once the file has committed it (INDICE: its
// number; HORA: its Hora_evento, made unique with TAG and a sequence number).
// Runs until it is killed. With the TAG "start-only" it ends, as a kill
// would, right after the start-up (which brings the history up to the ring).

#include "app/mainwindow.h"
#include "core/dispatch.h"
#include "eventlog/eventlog.h"
#include "link/linkcontroller.h"
#include "panel/reportwindow.h"
#include "storage/table.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QTime>
#include <cstdio>
#include <cstdlib>

using namespace r2t6;

namespace {
constexpr int kHoraColumn = 4;

void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: r2t6-stormer DATA_FOLDER TAG\n");
        return 2;
    }
    const QString tag = QString::fromLocal8Bit(argv[2]);
    MessageRecorder messages;
    ScopedMessageSink sink(&messages);
    TQLM_Mobile w(QString::fromLocal8Bit(argv[1]), std::make_unique<test::ToneCounter>());
    w.FormShow();
    if (!w.tablesOpen()) {
        std::fprintf(stderr, "r2t6-stormer: %s\n", qPrintable(messages.texts().join(u'\n')));
        return 1;
    }
    if (tag == u"start-only") {
        say("started");
        std::_Exit(0);
    }
    int seq = 0;
    w.eventLog().timeText = [&] {
        return QTime::currentTime().toString(QStringLiteral("hh:mm:ss ")) + tag + QLatin1Char('-') +
               QString::number(++seq);
    };
    // A grid row is written once its record is committed; the row is the record's number.
    EventGrid* grid = w.reportWindow().StringGrid1;
    QObject::connect(grid->model(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         if (from.column() > kHoraColumn || to.column() < kHoraColumn) return;
                         for (int row = from.row(); row <= to.row(); ++row)
                             say("posted " + QByteArray::number(row) + ' ' + grid->text(row, kHoraColumn).toUtf8());
                     });

    QList<int> polled;
    for (int p = 1; p <= kPositions; ++p) {
        guarded([&] { w.link().connectClick(p); });
        w.link().pollTimer(p).stop();  // ticked below, as fast as the modules answer
        if (w.link().isConnected(p)) polled << p;
    }
    say("ready " + QByteArray::number(polled.size()));
    for (;;) {
        w.eventLog().setGathering(true);
        for (int p : std::as_const(polled)) guarded([&] { w.link().pollTick(p); });
        w.eventLog().setGathering(false);
        for (const auto& e : messages.entries) std::fprintf(stderr, "r2t6-stormer: %s\n", qPrintable(e.text));
        messages.clear();
        QCoreApplication::processEvents();
    }
}
