#pragma once
// What a click on one of the sixty output cells does (SaidaA1Click .. SaidaP4Click):
// one handler, parameterised by position and output, plus the few per-position
// differences in kOutputQuirks.

#include "core/state.h"

namespace r2t6 {

class LinkController;
class PanelView;
class EventLog;

// How the handlers of a position differ from each other.
struct OutputQuirks {
    bool namedMessage;  // the connected-query failure message names the location
};
OutputQuirks outputQuirks(int p);
// SaidaA1Click sends its pulse through the send procedure (discard input, buffer size 24).
bool pulseThroughSendProcedure(int p, int n);
// SaidaA1Click and SaidaA2Click disconnect before setting the failure text.
bool disconnectBeforeFailureText(int p, int n);

class OutputActuator {
public:
    OutputActuator(PainelState& state, LinkController& link, PanelView& panel, EventLog& log);
    void outputClick(int p, int n);

private:
    PainelState& st_;
    LinkController& link_;
    PanelView& panel_;
    EventLog& log_;
};

}  // namespace r2t6
