#include "machine/clock.h"

namespace pc98 {

void Clock::reset() {
    now_ = 0;
    sequence_ = 0;
    queue_.clear();
}

void Clock::schedule(Time at, Event event) {
    if (at < now_) {
        at = now_;
    }
    queue_.emplace(std::make_pair(at, sequence_++), std::move(event));
}

bool Clock::run_next_due(Time until) {
    if (queue_.empty() || queue_.begin()->first.first > until) {
        return false;
    }
    auto first = queue_.begin();
    advance_to(first->first.first);
    Event event = std::move(first->second);
    queue_.erase(first);
    event();
    return true;
}

} // namespace pc98
