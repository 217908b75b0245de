// Start-up: from creating the main window to the end of its first show, with
// fifteen module records and a full ring of 201 event records (or as many as
// --ring asks; a longer ring measures start-up's cut of it). The floor is
// what start-up must take in at least: both tables read whole with plain statements.

#include "benches.h"
#include "measure.h"

#include "app/mainwindow.h"
#include "eventlog/eventlog.h"
#include "link/moduleclient.h"
#include "storage/modulerecords.h"
#include "support/testsupport.h"

#include <sqlite3.h>
#include <QApplication>

namespace r2t6::bench {

namespace {

// Opens the file and reads every column of both tables as text.
void readTablesPlainly(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    for (const char* sql : {"SELECT * FROM Bd_Valores ORDER BY rowid", "SELECT * FROM BD_Eventos ORDER BY rowid"}) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        QStringList texts;
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                texts << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
}

}  // namespace

int startupMain(int repeats, int ring, int argc, char** argv) {
    QApplication app(argc, argv);
    test::DataFolder folder;
    for (int p = 1; p <= kPositions; ++p) folder.addModule(moduleRecord(p, ModuleClient::kDefaultPort));
    folder.addEvents(ring);
    folder.setSetting(col::Ultimo_indice_registrado, 37);

    MessageRecorder messages;
    ScopedMessageSink sink(&messages);
    Samples panel;
    Samples floor;
    double first = 0;
    for (int i = 0; i < repeats; ++i) {
        // A ring longer than its size is cut by each start: it is made again, untimed.
        if (ring > kGridRows && i > 0) {
            folder.exec(QStringLiteral("DELETE FROM BD_Eventos"));
            folder.addEvents(ring);
        }
        // Alternated, so both see the same state of the machine.
        Clock::time_point t0 = Clock::now();
        readTablesPlainly(folder.db());
        floor.add(msSince(t0, Clock::now()));

        t0 = Clock::now();
        {
            TQLM_Mobile w(folder.path(), std::make_unique<test::ToneCounter>());
            w.FormShow();
            const double ms = msSince(t0, Clock::now());
            if (i == 0) first = ms;
            panel.add(ms);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    report(QStringLiteral("startup_first_ms"), first);
    reportSamples(QStringLiteral("startup_ms"), panel);
    reportSamples(QStringLiteral("floor_ms"), floor);
    report(QStringLiteral("messages"), double(messages.entries.size()));
    for (const auto& e : messages.entries) std::fprintf(stderr, "message: %s\n", qPrintable(e.text));
    return messages.entries.empty() ? 0 : 1;
}

}  // namespace r2t6::bench
