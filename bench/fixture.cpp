/*
 * Builds the registration each benchmark gives position p, so every run and its simulator agree on
 * the serial the module answers with.
 */
#include "benches.h"

#include "core/state.h"

namespace r2t6::bench {

QString serialOf(int p) { return QString::number(10000 + p); }

test::ModuleRecord moduleRecord(int p, quint16 port) {
    test::ModuleRecord m;
    // Width 2 with '0' fill: p = 7 gives "Local 07", p = 12 gives "Local 12".
    m.local = QStringLiteral("Local %1").arg(p, 2, 10, QLatin1Char('0'));
    m.posicao = QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0'));
    m.porta = QString::number(port);
    m.ns = serialOf(p);
    for (int n = 0; n < kItems; ++n) {
        m.en[size_t(n)] = QStringLiteral("Entrada %1").arg(n + 1);
        m.btn[size_t(n)] = QStringLiteral("Saída %1").arg(n + 1);
    }
    return m;
}

}  // namespace r2t6::bench
