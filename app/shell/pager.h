// The paging of a list screen: which page to ask for next, at most one page
// request in flight, the end of the list, and answers that arrive late (after
// a new search, or after a newer request for the page) dropped.
//
//   if (auto ticket = pager.request()) { ...ask for ticket->page...
//       answer: if (!pager.accept(*ticket)) return;   // late: dropped
//               pager.arrived(rows) or pager.end() or nothing (asked again) }
#pragma once
#include <cstddef>
#include <optional>

namespace shell {

class Pager {
public:
    // A request whose answer never comes (a lost connection inside the
    // network-error window reports nothing) blocks paging this long at most.
    static constexpr double kInFlightGuardMs = 8000;

    explicit Pager(int pageSize = 10) : pageSize_(pageSize) {}

    struct Ticket {
        long request = 0;
        int page = 1;
    };
    // A new search: page 1, every answer still on its way dropped.
    void restart();
    // The next page to ask for, or none at the end of the list or while a
    // request is in flight.
    std::optional<Ticket> request();
    // Whether the answer of `ticket` is still wanted (it is the latest
    // request of the current search); the request is then no longer in flight.
    bool accept(const Ticket& ticket);
    // A page of `rows` rows came: the next one is asked for next, unless it
    // was short (the last page).
    void arrived(std::size_t rows);
    // The list has no further page.
    void end();

    void setPageSize(int pageSize) { pageSize_ = pageSize; }
    int pageSize() const { return pageSize_; }
    // The next page to ask for; -1 at the end of the list.
    int page() const { return page_; }
    bool atEnd() const { return page_ == -1; }
    bool inFlight() const;

private:
    int pageSize_;
    int page_ = 1;
    long latest_ = 0;        // the number of the latest request
    long restartedAt_ = 0;   // requests up to this one belong to earlier searches
    bool inFlight_ = false;
    double sentAt_ = 0;
};

}  // namespace shell
