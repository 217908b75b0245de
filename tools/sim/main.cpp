// painel-r2t6-sim: emulates one or many relay modules on 127.0.0.1 for tests,
// benchmarks and trying the panel out without hardware.
//
//   painel-r2t6-sim [--host ADDR] [--no-reply-to-commands] [--keep-running]
//                   --module PORT[:SERIAL[:MODE]] [--module ...]
//
// PORT 0 picks a free port; SERIAL defaults to 12345 and MODE to normal
// (normal, silent, garbage, reset, abort, dribble, wrongserial, close, storm,
// full; full only at start).
// Modules are numbered from 0 in command-line order. Prints
// "listening <index> <port>" per module, then "ready", and
// "rx <index> <hex>" for every frame the panel sends. Reads commands on stdin,
// one per line, answering "ok" to each: "inputs <index> <bits>",
// "relays <index> <bits>" (bits: four 0/1 characters for items 1..4),
// "mode <index> <MODE>", "listen <index> off|on" (off: the listener closes and
// every connection of that module is reset; on: the same port listens again),
// "quit". The end of stdin quits too (so a simulator
// never outlives the test that started it) unless --keep-running is given.

#include "module.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>

#include <unistd.h>
#include <cstdio>
#include <memory>
#include <vector>

using namespace r2t6::sim;

namespace {

[[noreturn]] void usage(const QString& why) {
    std::fprintf(stderr,
                 "painel-r2t6-sim: %s\n"
                 "usage: painel-r2t6-sim [--host ADDR] [--no-reply-to-commands] [--keep-running]\n"
                 "                       --module PORT[:SERIAL[:MODE]] [--module ...]\n",
                 qPrintable(why));
    std::exit(2);
}

void help() {
    std::fputs(
        "usage: painel-r2t6-sim [--host ADDR] [--no-reply-to-commands] [--keep-running]\n"
        "                       --module PORT[:SERIAL[:MODE]] [--module ...]\n"
        "Emulates relay modules for tests and demonstrations.\n"
        "\n"
        "  --host ADDR                    listen on ADDR (default 127.0.0.1)\n"
        "  --module PORT[:SERIAL[:MODE]]  one module; PORT 0 picks a free port, SERIAL\n"
        "                                 defaults to 12345, MODE to normal (normal, silent,\n"
        "                                 garbage, reset, abort, dribble, wrongserial, close,\n"
        "                                 storm)\n"
        "  --no-reply-to-commands         answer status requests only, not output commands\n"
        "  --keep-running                 keep running when standard input ends\n"
        "  --help                         show this help\n"
        "\n"
        "Modules are numbered from 0 in command-line order. Prints \"listening INDEX PORT\"\n"
        "per module, then \"ready\", and \"rx INDEX HEX\" for every frame received.\n"
        "Commands on standard input, one per line, each answered \"ok\":\n"
        "  inputs INDEX BITS, relays INDEX BITS (four 0/1 for items 1..4),\n"
        "  mode INDEX MODE, listen INDEX off|on (off: stop listening and reset every\n"
        "  connection; on: listen on the same port again), quit. The end of standard\n"
        "  input quits too.\n",
        stdout);
    std::exit(0);
}

bool parseBits(const QString& text, std::uint8_t& bits) {
    if (text.size() != 4) return false;
    bits = 0;
    for (int n = 0; n < 4; ++n) {
        if (text[n] == QLatin1Char('1'))
            bits |= std::uint8_t(1u << n);
        else if (text[n] != QLatin1Char('0'))
            return false;
    }
    return true;
}

struct ModuleArg {
    quint16 port = 0;
    QString serial = QStringLiteral("12345");
    Mode mode = Mode::Normal;
};

ModuleArg parseModuleArg(const QString& text) {
    const QStringList parts = text.split(u':');
    ModuleArg s;
    bool ok = false;
    const uint port = parts[0].toUInt(&ok);
    if (!ok || port > 65535 || parts.size() > 3) usage(QStringLiteral("bad --module value '%1'").arg(text));
    s.port = quint16(port);
    if (parts.size() > 1 && !parts[1].isEmpty()) s.serial = parts[1];
    if (parts.size() > 2 && !parseMode(parts[2], s.mode)) usage(QStringLiteral("unknown mode '%1'").arg(parts[2]));
    return s;
}

class Console {
public:
    explicit Console(std::vector<std::unique_ptr<Module>>& modules, bool quitAtEnd)
        : modules_(modules), quitAtEnd_(quitAtEnd), notifier_(STDIN_FILENO, QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { readInput(); });
    }

private:
    void readInput() {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            notifier_.setEnabled(false);
            if (quitAtEnd_) QCoreApplication::quit();
            return;
        }
        pending_.append(chunk, n);
        int nl;
        while ((nl = pending_.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending_.left(nl)).trimmed();
            pending_.remove(0, nl + 1);
            if (!line.isEmpty()) run(line);
        }
    }

    Module* module(const QString& text) {
        bool ok = false;
        const int i = text.toInt(&ok);
        return ok && i >= 0 && i < int(modules_.size()) ? modules_[size_t(i)].get() : nullptr;
    }

    void run(const QString& line) {
        const QStringList w = line.split(u' ', Qt::SkipEmptyParts);
        const QString verb = w.value(0);
        if (verb == QLatin1String("quit") && w.size() == 1) {
            say("ok");
            QCoreApplication::quit();
            return;
        }
        Module* m = w.size() == 3 ? module(w[1]) : nullptr;
        std::uint8_t bits = 0;
        Mode mode{};
        if (m && verb == QLatin1String("inputs") && parseBits(w[2], bits))
            m->setInputs(bits);
        else if (m && verb == QLatin1String("relays") && parseBits(w[2], bits))
            m->setRelays(bits);
        else if (m && verb == QLatin1String("mode") && parseMode(w[2], mode) && mode != Mode::Full)
            m->setMode(mode);
        else if (m && verb == QLatin1String("listen") && w[2] == QLatin1String("off"))
            m->stopListening();
        else if (m && verb == QLatin1String("listen") && w[2] == QLatin1String("on") && m->listenAgain()) {
            // listening again on its port
        } else {
            say("error " + line.toUtf8());
            return;
        }
        say("ok");
    }

    std::vector<std::unique_ptr<Module>>& modules_;
    bool quitAtEnd_;
    QSocketNotifier notifier_;
    QByteArray pending_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QHostAddress host(QHostAddress::LocalHost);
    bool replyToCommands = true;
    bool keepRunning = false;
    std::vector<ModuleArg> modulesWanted;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--host") && i + 1 < args.size()) {
            if (!host.setAddress(args[++i])) usage(QStringLiteral("bad address '%1'").arg(args[i]));
        } else if (a == QLatin1String("--module") && i + 1 < args.size()) {
            modulesWanted.push_back(parseModuleArg(args[++i]));
        } else if (a == QLatin1String("--no-reply-to-commands")) {
            replyToCommands = false;
        } else if (a == QLatin1String("--keep-running")) {
            keepRunning = true;
        } else if (a == QLatin1String("--help")) {
            help();
        } else {
            usage(QStringLiteral("unexpected argument '%1'").arg(a));
        }
    }
    if (modulesWanted.empty()) usage(QStringLiteral("no --module given"));

    std::vector<std::unique_ptr<Module>> modules;
    for (size_t i = 0; i < modulesWanted.size(); ++i) {
        auto m = std::make_unique<Module>(int(i), modulesWanted[i].serial, modulesWanted[i].mode, replyToCommands);
        if (!m->listen(host, modulesWanted[i].port)) {
            std::fprintf(stderr, "painel-r2t6-sim: cannot listen on port %u: %s\n", unsigned(modulesWanted[i].port),
                         qPrintable(m->errorString()));
            return 1;
        }
        say("listening " + QByteArray::number(int(i)) + ' ' + QByteArray::number(m->port()));
        modules.push_back(std::move(m));
    }
    Console console(modules, !keepRunning);
    say("ready");
    return app.exec();
}
