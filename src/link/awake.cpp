#include "link/awake.h"

#include <bit>

namespace r2t6 {

namespace {
std::uint32_t bit(int position) { return position > 0 && position < 32 ? std::uint32_t(1) << position : 0; }
}  // namespace

StayAwake::~StayAwake() {
    if (requested_) requestSystemAwake(false);
}

void StayAwake::linkOpened(int position) {
    open_ |= bit(position);
    follow();
}

void StayAwake::linkClosed(int position) {
    open_ &= ~bit(position);
    follow();
}

int StayAwake::openLinks() const { return std::popcount(open_); }

void StayAwake::follow() {
    // Asked only when it changes: the first link in, the last link out.
    const bool wanted = open_ != 0;
    if (wanted == requested_) return;
    requestSystemAwake(wanted);
    requested_ = wanted;
}

}  // namespace r2t6
