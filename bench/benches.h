#pragma once
// The benchmark runs. Each runs in a process of its own, started by the
// driver, and prints "key value" lines (see measure.h).

#include "support/testsupport.h"

#include <QString>

namespace r2t6::bench {

struct PollOptions {
    bool floor = false;                       // the bare poller instead of the panel
    QString mode = QStringLiteral("normal");  // simulator mode of the fifteen modules
    int seconds = 60;                         // measuring window, after a 2 s warm-up
    QString journal;                          // e.g. "wal-full"; empty: as the panel opens the file
    bool history = true;                      // the display run's history takes the records
};

// What every benchmark registers for position p: serial 10000 + p, named
// inputs and outputs, the module at 127.0.0.1:port.
QString serialOf(int p);
test::ModuleRecord moduleRecord(int p, quint16 port);

int pollMain(const PollOptions& o, int argc, char** argv);
// The panel with fifteen columns in view: steady polling, then inputs toggling.
int displayMain(const PollOptions& o, bool listPaints, int argc, char** argv);
// The floors of those rows in the same two windows: bare, or durable (each
// input change recorded as the panel records it).
int floorDisplayMain(const PollOptions& o, bool durable, int argc, char** argv);
int startupMain(int repeats, int ring, int argc, char** argv);
int clickMain(int clicks, int argc, char** argv);

}  // namespace r2t6::bench
