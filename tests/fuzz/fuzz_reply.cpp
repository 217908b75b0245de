// Fuzzes what a module can send: every input is written as the module's bytes
// into a real TCP connection on 127.0.0.1 and read twice, once by the bare
// reply reader (readStatusReply) and once by a poll tick of the panel's link
// (LinkController on the module record of a provisioned data folder, event log
// on its database, as the panel builds them; the cells the link drives are
// kept as values, so no widget is built). The connections are accepted once and
// reused; one is made again only when the panel dropped it.
//
// Besides the sanitizers, each input is checked against what the bytes must
// give: a reply is decoded exactly when they start with "<" and hold 21 bytes,
// a shorter one is a read failure that drops the link with its message, and a
// decoded reply's bits are the lamps and relays the panel shows.

#include "support/noeventview.h"
#include "support/testsupport.h"

#include "core/state.h"
#include "eventlog/eventlog.h"
#include "link/linkcontroller.h"
#include "link/moduleclient.h"
#include "link/panelview.h"
#include "link/replyreader.h"
#include "storage/modulerecords.h"
#include "storage/table.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <tuple>

using namespace r2t6;

namespace {

// A cut reply waits this long per missing byte instead of 3 s, so the
// fuzzer does not stall on truncated inputs.
constexpr int kReadTimeoutMs = 2;
constexpr int kPosition = 1;

#define FUZZ_CHECK(cond)                                                                        \
    do {                                                                                        \
        if (!(cond)) {                                                                          \
            std::fprintf(stderr, "fuzz_reply: check failed at line %d: %s\n", __LINE__, #cond); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

int listenLoopback(quint16& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    FUZZ_CHECK(fd >= 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    FUZZ_CHECK(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0);
    FUZZ_CHECK(::listen(fd, 4) == 0);
    socklen_t len = sizeof a;
    FUZZ_CHECK(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0);
    port = ntohs(a.sin_port);
    return fd;
}

int acceptOne(int listener) {
    pollfd p{listener, POLLIN, 0};
    FUZZ_CHECK(::poll(&p, 1, 2000) == 1);
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    // Each input leaves at once, as a module's reply does: Nagle's algorithm
    // would hold it back until the panel's delayed acknowledgement of the last one.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

void sendAll(int fd, const std::uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        FUZZ_CHECK(n > 0);
        data += n;
        size -= size_t(n);
    }
}

// Throws away what the panel sent (status requests), so the module's side never fills up.
void drainPeer(int fd) {
    char chunk[4096];
    while (::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT) > 0) {
    }
}

bool bit(std::uint8_t byte, int n) { return (byte >> n) & 1; }

// The control panel's cells as the link leaves them: texts and lamps.
class ShownCells : public PanelView {
public:
    using Key = std::tuple<int, Cell, int>;
    QString text(int p, Cell cell, int n) const override { return texts.value({p, cell, n}); }
    void setText(int p, Cell cell, int n, const QString& t) override { texts[{p, cell, n}] = t; }
    void setTextColor(int, Cell, int, Argb) override {}
    void setLamp(int p, Cell cell, int n, Lamp lamp) override { lamps[{p, cell, n}] = lamp; }
    void setCheck(int, int, bool) override {}
    void clearSelection(int) override {}
    QMap<Key, QString> texts;
    QMap<Key, Lamp> lamps;
    bool shows(int p, Cell cell, int n, Lamp lamp) const {
        const auto it = lamps.find({p, cell, n});
        return it != lamps.end() && *it == lamp;
    }
};

// The connection password is never asked: the fuzzed module has none.
class NoPasswordAsked : public ConnectPasswordAsker {
public:
    bool ask(const QString&) override {
        std::fprintf(stderr, "fuzz_reply: connection password asked\n");
        std::abort();
    }
};

// The parts the panel builds on its data folder for the link (see PanelApp::open
// and start): two connections to the database, the tables, the event log and
// the link, with the event table prepared and the write position placed.
struct LinkOnly {
    explicit LinkOnly(const QString& dbPath)
        : mainDb(dbPath), reportDb(dbPath), valores(mainDb, kValoresTable), eventos(reportDb, kEventosTable) {
        valores.open();
        eventos.open();
        log = std::make_unique<EventLog>(eventos, state, report);
        link = std::make_unique<LinkController>(state, valores, cells, *log, tone, asker);
        log->prepareTable();
        log->placeWritePosition();
    }
    PainelState state;
    Database mainDb;
    Database reportDb;
    Table valores;
    Table eventos;
    ShownCells cells;
    test::NoEventView report;
    test::ToneCounter tone;
    NoPasswordAsked asker;
    std::unique_ptr<EventLog> log;
    std::unique_ptr<LinkController> link;
};

struct Harness {
    int argc = 1;
    char name[16] = "fuzz_reply";
    char* argv[2] = {name, nullptr};
    QGuiApplication app{argc, argv};
    test::DataFolder folder;
    MessageRecorder messages;
    ScopedMessageSink sink{&messages};
    std::array<bool, 4> inverted{false, true, false, true};  // inverted inputs and watched ones take their own branches
    std::unique_ptr<LinkOnly> panel;
    int listener = -1;
    quint16 port = 0;
    ModuleClient bare;
    int barePeer = -1;
    int panelPeer = -1;

    Harness() {
        listener = listenLoopback(port);
        test::ModuleRecord m;
        m.local = QStringLiteral("Fuzz");
        m.posicao = QStringLiteral("01");
        m.porta = QString::number(port);
        m.enf = inverted;
        m.esom = {true, true, false, false};
        folder.addModule(m);
        panel = std::make_unique<LinkOnly>(folder.db());
        panel->link->client(kPosition).setReadTimeout(kReadTimeoutMs);
        connectPanel();

        bare.setHost(QStringLiteral("127.0.0.1"));
        bare.setPort(port);
        bare.setReadTimeout(kReadTimeoutMs);
        bare.connectToModule();
        barePeer = acceptOne(listener);
        messages.clear();
    }

    void connectPanel() {
        if (panelPeer >= 0) ::close(panelPeer);
        panel->link->connectClick(kPosition);
        FUZZ_CHECK(panel->link->client(kPosition).isOpen());
        panel->link->pollTimer(kPosition).stop();  // the fuzzer alone drives the ticks
        panelPeer = acceptOne(listener);
    }

    void readBare(const std::uint8_t* data, size_t size) {
        sendAll(barePeer, data, size);
        int loss = 7;
        const ReplyAttempt a = readStatusReply(bare, loss);
        const bool starts = size > 0 && data[0] == '<';
        if (size == 0) {
            FUZZ_CHECK(a.outcome == ReplyAttempt::NoReply && loss == 7);
        } else {
            FUZZ_CHECK(loss == 0);
            if (!starts) FUZZ_CHECK(a.outcome == ReplyAttempt::NoReply);
            if (starts && size < size_t(kReplyLength)) FUZZ_CHECK(a.outcome == ReplyAttempt::ReadFailure);
            if (starts && size >= size_t(kReplyLength)) {
                FUZZ_CHECK(a.outcome == ReplyAttempt::Decoded);
                FUZZ_CHECK(a.reply.serial.size() == 5);
                for (int i = 0; i < 5; ++i) FUZZ_CHECK(a.reply.serial[i].unicode() == data[15 + i]);
                for (int n = 0; n < 4; ++n) {
                    FUZZ_CHECK(a.reply.input[n] == bit(data[12], n));
                    FUZZ_CHECK(a.reply.relay[n] == bit(data[14], n));
                }
            }
        }
        bare.discardInput();
        drainPeer(barePeer);
    }

    void tickPanel(const std::uint8_t* data, size_t size) {
        PainelState& st = panel->state;
        sendAll(panelPeer, data, size);
        panel->cells.lamps.clear();
        panel->link->pollTick(kPosition);
        const bool starts = size > 0 && data[0] == '<';
        if (starts && size < size_t(kReplyLength)) {
            FUZZ_CHECK(!panel->link->client(kPosition).isOpen());
            FUZZ_CHECK(messages.texts().contains(
                QStringLiteral("Conexão resetada pelo módulo 127.0.0.1 ! Conecte novamente.")));
        }
        if (starts && size >= size_t(kReplyLength)) {
            const ShownCells& cells = panel->cells;
            for (int n = 1; n <= 4; ++n) {
                const bool active = bit(data[12], n - 1) != inverted[size_t(n - 1)];
                FUZZ_CHECK(cells.shows(kPosition, Cell::Input, n, active ? Lamp::InputOn : Lamp::InputOff));
                FUZZ_CHECK(st.Rele[n][kPosition] == bit(data[14], n - 1));
                FUZZ_CHECK(
                    cells.shows(kPosition, Cell::Output, n, bit(data[14], n - 1) ? Lamp::OutputOn : Lamp::OutputOff));
            }
            FUZZ_CHECK(panel->link->client(kPosition).isOpen());
        }
        FUZZ_CHECK(st.Num_evento >= 0 && st.Num_evento <= 200);
        FUZZ_CHECK(panel->eventos.recordCount() <= 201);

        if (panel->link->client(kPosition).isOpen()) {
            panel->link->client(kPosition).discardInput();
            drainPeer(panelPeer);
        } else {
            connectPanel();
        }
        messages.clear();
        QCoreApplication::processEvents();
    }
};

Harness* harness = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every decoded reply is a committed event; memory-backed files keep that cheap.
    if (qEnvironmentVariableIsEmpty("TMPDIR") && QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
    harness = new Harness;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    harness->readBare(data, size);
    harness->tickPanel(data, size);
    return 0;
}
