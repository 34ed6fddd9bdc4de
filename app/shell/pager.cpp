/*
 * Numbers every page request, so an answer is matched by its number and not by its page, and a
 * restart outdates all the numbers given out before it.
 */
#include "shell/pager.h"

#include <engine/clock.h>

namespace shell {

void Pager::restart() {
    page_ = 1;
    restartedAt_ = latest_;
    inFlight_ = false;
}

bool Pager::inFlight() const { return inFlight_ && engine::now() - sentAt_ < kInFlightGuardMs; }

std::optional<Pager::Ticket> Pager::request() {
    if (atEnd() || inFlight()) return std::nullopt;
    inFlight_ = true;
    sentAt_ = engine::now();
    return Ticket{++latest_, page_};
}

bool Pager::accept(const Ticket& ticket) {
    if (ticket.request != latest_ || ticket.request <= restartedAt_) return false;
    inFlight_ = false;
    return true;
}

void Pager::arrived(std::size_t rows) {
    ++page_;
    // With a page size of 10, a page of 7 rows ends the list.
    if (rows < static_cast<std::size_t>(pageSize_ > 0 ? pageSize_ : 0)) end();
}

void Pager::end() { page_ = -1; }

}  // namespace shell
