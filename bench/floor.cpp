// The floor of the polling figures as a program of its own, so that it can be
// measured from outside beside the panel on any platform the panel runs on
// (scripts/wine-bench.sh runs it on Linux and under wine):
//   r2t6-floor [--records FILE] HOST PORT:SERIAL...
// Polls each module as the bench's floor does until it is killed; prints
// "polling N" once all N modules have answered, and a line on stderr for each
// module it gives up on. With --records, the durable floor: every input
// change is recorded in FILE, a database made as the panel's (painel-r2t6-init).

#include "barepoller.h"

#include <QCoreApplication>
#include <cstdio>

using namespace r2t6;
using namespace r2t6::bench;

namespace {

int usage() {
    std::fputs("usage: r2t6-floor [--records FILE] HOST PORT:SERIAL...\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString records;
    if (args.value(0) == u"--records") {
        records = args.value(1);
        args = args.mid(2);
        if (records.isEmpty()) return usage();
    }
    if (args.size() < 2) return usage();
    std::vector<PolledModule> modules;
    for (const QString& a : args.mid(1)) {
        const QStringList parts = a.split(QLatin1Char(':'));
        bool ok = false;
        const uint port = parts.value(0).toUInt(&ok);
        if (parts.size() != 2 || !ok || port == 0 || port > 65535 || parts[1].isEmpty()) return usage();
        modules.push_back({quint16(port), parts[1]});
    }
    BarePoller poller(args[0], modules);
    poller.onAllAnswered = [&poller] {
        std::printf("polling %d\n", poller.positions());
        std::fflush(stdout);
    };
    poller.onFailure = [](int p, const QString& why) {
        std::fprintf(stderr, "module %d: %s\n", p, qPrintable(why));
        std::fflush(stderr);
    };
    try {
        if (!records.isEmpty()) poller.keepRecords(records);
    } catch (const StorageError& e) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(records), qPrintable(e.text()));
        return 1;
    }
    try {
        poller.start();
    } catch (const LinkError& e) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(e.text()));
        return 1;
    }
    return app.exec();
}
