// The machine clock: integer nanoseconds of machine time, never the wall
// clock, and one queue of events ordered by time, then by insertion.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace pc98 {

using Time = std::int64_t; // nanoseconds of machine time since power-on

inline constexpr Time NS_PER_US = 1'000;
inline constexpr Time NS_PER_MS = 1'000'000;
inline constexpr Time NS_PER_S = 1'000'000'000;

class Clock {
public:
    using Event = std::function<void()>;
    // Names one queued event, to take it back before it runs.
    struct EventId {
        Time at = -1;
        std::uint64_t sequence = 0;
    };

    void reset();
    Time now() const { return now_; }

    // Queue `event` to run at machine time `at` (at least now).
    EventId schedule(Time at, Event event);
    // Take a queued event out; one that has run or is gone is no matter.
    void cancel(EventId id);
    bool has_event() const { return !queue_.empty(); }
    Time next_event_time() const { return queue_.begin()->first.first; }
    // Whether an event is due at or before `t`: one comparison, as every
    // machine call asks it.
    bool due_by(Time t) const { return t >= next_due_; }

    // Run the first event if it is due at or before `until`, with the clock
    // set to its time. Returns false when none is due.
    bool run_next_due(Time until);
    // Move the clock forward to `t` (never back).
    void advance_to(Time t) {
        if (t > now_) {
            now_ = t;
        }
    }

private:
    static constexpr Time NEVER = INT64_MAX;

    Time now_ = 0;
    Time next_due_ = NEVER; // time of the first queued event
    std::uint64_t sequence_ = 0;
    std::map<std::pair<Time, std::uint64_t>, Event> queue_;
};

} // namespace pc98
