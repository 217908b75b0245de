/*
 * Maps the fifteen panel positions to their slot letters, their list box columns and the names of
 * their cells and poll timers.
 */
#include "core/state.h"

namespace r2t6 {

namespace {
// Slot letters by position; there is no K.
constexpr char kLetters[] = "?ABCDEFGHIJLMNOP";
// Upper list box holds positions 1..5 then 11..15; the lower one 6..10.
constexpr int kSupOrder[] = {1, 2, 3, 4, 5, 11, 12, 13, 14, 15};
constexpr int kInfOrder[] = {6, 7, 8, 9, 10};
}  // namespace

bool isPosition(int p) { return p >= 1 && p <= kPositions; }

int positionFromText(const QString& text) {
    bool ok = false;
    const int p = text.trimmed().toInt(&ok, 10);
    return ok && isPosition(p) ? p : 0;
}

QChar slotLetter(int p) { return isPosition(p) ? QChar::fromLatin1(kLetters[p]) : QChar(); }

PositionPlace placeOf(int p) {
    // Position 8 is column 3 of the lower box; position 12 is column 7 of the upper, after
    // positions 1..5.
    if (p >= 6 && p <= 10) return {ListBox::Inf, p - 5};
    if (p >= 11) return {ListBox::Sup, p - 5};
    return {ListBox::Sup, p};
}

int positionAt(ListBox box, int column) {
    // Inverse of placeOf: column 7 of Sup gives kSupOrder[6] = 12; a column out of range gives 0.
    if (box == ListBox::Inf) return (column >= 1 && column <= 5) ? kInfOrder[column - 1] : 0;
    return (column >= 1 && column <= 10) ? kSupOrder[column - 1] : 0;
}

static QString twoDigits(int p) { return QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0')); }

QString connectionCellName(int p) { return QStringLiteral("Conecta") + twoDigits(p); }
// Position 11 is L, so inputCellName(11, 2) is "EntradaL2".
QString inputCellName(int p, int n) { return QStringLiteral("Entrada%1%2").arg(slotLetter(p)).arg(n); }
QString outputCellName(int p, int n) { return QStringLiteral("Saida%1%2").arg(slotLetter(p)).arg(n); }
QString pollTimerName(int p) { return QStringLiteral("Timer%1").arg(p); }

QString cellWithState(const QString& local, const QString& state) { return local + QChar(u'\r') + state; }

}  // namespace r2t6
