#include "machine/idle_watch.h"

#include <cstring>

namespace pc98 {
namespace {

static_assert(sizeof(IdleWatch::Poll) == sizeof(Regs) + 2 && sizeof(Regs) == 9 * 2,
              "a poll has no padding");

bool same_poll(const IdleWatch::Poll& a, const IdleWatch::Poll& b) {
    return std::memcmp(&a, &b, sizeof(IdleWatch::Poll)) == 0;
}

} // namespace

IdleWatch::Mark IdleWatch::begin(const Poll& poll, Time now) {
    if (seen_epoch_ != epoch_ || (count_ > 0 && last_end_ != now) ||
        count_ == static_cast<int>(polls_.size())) {
        // Something came between, or the polls run longer than any loop the
        // watch can find: start again from here.
        count_ = 0;
        seen_epoch_ = ++epoch_;
    }
    polls_[static_cast<std::size_t>(count_)] = poll;
    return {epoch_, count_++};
}

void IdleWatch::end(Mark mark, const Poll& poll, Time end) {
    if (mark.epoch != epoch_) {
        seen_epoch_ = ++epoch_;
        polls_[0] = poll;
        mark.index = 0;
        count_ = 1;
    }
    ends_[static_cast<std::size_t>(mark.index)] = end;
    last_end_ = end;
}

// A loop of one poll, the commonest by far, is asked after first.
Time IdleWatch::turn_length() const {
    if (seen_epoch_ != epoch_ || count_ < 2) {
        return 0;
    }
    const auto last = static_cast<std::size_t>(count_ - 1);
    if (same_poll(polls_[last], polls_[last - 1])) {
        return ends_[last] - ends_[last - 1];
    }
    for (int turn = 2; 2 * turn <= count_; ++turn) {
        bool repeats = true;
        for (int i = count_ - turn; i < count_ && repeats; ++i) {
            repeats = same_poll(polls_[static_cast<std::size_t>(i)],
                                polls_[static_cast<std::size_t>(i - turn)]);
        }
        if (repeats) {
            return ends_[static_cast<std::size_t>(count_ - 1)] -
                   ends_[static_cast<std::size_t>(count_ - 1 - turn)];
        }
    }
    return 0;
}

// Only the latest end moves, so that the next poll is seen to follow it.
// The ends before it keep their old times: a turn measured across the skip
// would come out too long, which can only let fewer turns pass, and none
// is measured so, as the turns skipped end just before the next event and
// that event, which falls in the next turn, forgets them all.
void IdleWatch::shift(Time by) {
    last_end_ += by;
}

} // namespace pc98
