#include "machine/clock.h"

namespace pc98 {

void Clock::reset() {
    now_ = 0;
    sequence_ = 0;
    queue_.clear();
    next_due_ = NEVER;
}

Clock::EventId Clock::schedule(Time at, Event event) {
    if (at < now_) {
        at = now_;
    }
    const EventId id{at, sequence_++};
    queue_.emplace(std::make_pair(id.at, id.sequence), std::move(event));
    next_due_ = queue_.begin()->first.first;
    return id;
}

void Clock::cancel(EventId id) {
    queue_.erase(std::make_pair(id.at, id.sequence));
    next_due_ = queue_.empty() ? NEVER : queue_.begin()->first.first;
}

bool Clock::run_next_due(Time until) {
    if (!due_by(until)) {
        return false;
    }
    auto first = queue_.begin();
    advance_to(first->first.first);
    Event event = std::move(first->second);
    queue_.erase(first);
    next_due_ = queue_.empty() ? NEVER : queue_.begin()->first.first;
    event();
    return true;
}

} // namespace pc98
