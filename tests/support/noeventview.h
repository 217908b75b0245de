#pragma once
// A recorder's view that shows nothing, for runs that look at the file only.

#include "eventlog/eventlog.h"

namespace r2t6::test {

class NoEventView : public EventView {
public:
    void setCaption(const QString&) override {}
    void setRow(int, const QStringList&) override {}
    int selectedRow() const override { return -1; }
    void selectRow(int) override {}
    void clearAll() override {}
};

}  // namespace r2t6::test
