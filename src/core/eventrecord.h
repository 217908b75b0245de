#pragma once
// One event as the ring stored it, with what the history keeps beside it, and
// the part that takes the records the ring has just committed.

#include <QString>
#include <QStringList>
#include <vector>

namespace r2t6 {

struct EventRecord {
    // The report's eight columns as shown: N, Evento, Estado, Data, Hora, IP, ID, Obs.
    QStringList columns;
    QString local;          // the location the event belongs to (empty when none)
    qint64 utcMs = 0;       // when it happened, milliseconds since 1970 in UTC
    int offsetSeconds = 0;  // the workstation's offset from UTC then
    int ringNumber() const { return columns.value(0).toInt(); }
};

// Takes the records the ring has just committed, oldest first. Never throws:
// what it cannot keep at once it keeps waiting, in order.
class EventKeeper {
public:
    virtual ~EventKeeper() = default;
    virtual void keep(const std::vector<EventRecord>& records) = 0;
};

}  // namespace r2t6
