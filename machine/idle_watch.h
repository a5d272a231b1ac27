// Watches the foreground for a wait loop: the same polls for input that
// find nothing, made again and again with nothing else between them. The
// polls are the calls that only read what the machine holds: DOS direct
// console input with no key waiting, the keyboard BIOS's shift state, key
// groups and a key poll that finds none, and a read of the display
// controller's status. While nothing changes, the next turn of the loop
// repeats the last one call for call, so the machine can let the turns
// that end before its next event pass at once: the same machine time
// passes and the same state results as if each poll were made.
//
// Anything else forgets what the watch has seen: any other machine call, a
// write to memory by the program, an event, an interrupt, a host's input.
// A port access, the commonest call of all, is seen by the machine time it
// takes: a poll that does not start at the end of the last one had some
// call between them.
// What the watch cannot see is the program's own state between polls; a
// wait loop keeps its state in the machine, as the program's do.
//
// A turn is proven when the latest polls repeat the same number of polls
// just before them, all made since the last change. The watch follows one
// candidate length from poll to poll, so that a poll costs one comparison
// while the loop goes on as before; it keeps the polls from before a
// change too, which name the candidate again at once when the loop goes
// on after an interrupt, but only polls made since the change prove it.
#pragma once

#include "machine/clock.h"
#include "machine/pc98_calls.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace pc98 {

class IdleWatch {
public:
    // Laid out without padding, so that two polls compare as bytes.
    struct Poll {
        Regs regs;           // as the program called it; a port read: DX the port, AL the byte
        std::uint8_t number; // the software interrupt, or PORT_READ
        bool interrupt_flag;
    };
    // A read of an input port. INT 00h is the processor's divide error,
    // which no program calls to poll.
    static constexpr std::uint8_t PORT_READ = 0x00;
    // An answer that stays the same until something changes.
    static constexpr Time FOREVER = INT64_MAX;
    // Names one poll while it passes its time, to tell whether it is still
    // remembered at its end.
    struct Mark {
        std::uint64_t epoch;
        std::uint64_t index;
    };

    // How a poll offered to repeat() went.
    enum class Repeat : std::uint8_t {
        NO,     // not taken: the poll takes its full course, begin to end
        TAKEN,  // recorded, its time passed
        PROVEN, // and with it a turn is proven and not yet offered
    };

    void forget() { ++epoch_; }
    // A call is made at machine time `now`, before its service answers: a
    // call that then turns out to be no poll is passed as any other call,
    // which forgets it.
    [[gnu::always_inline]] Mark begin(const Regs& called, std::uint8_t number, bool interrupt_flag,
                                      Time now) {
        if (seen_epoch_ != epoch_ || last_end_ != now) [[unlikely]] {
            start_again(count_); // something came between
        }
        const std::uint64_t index = count_++;
        if (repeats_turn(called, number, interrupt_flag, index)) [[likely]] {
            record_repeat(index);
            return {epoch_, index};
        }
        Poll& poll = polls_[slot(index)];
        poll.regs = called;
        poll.number = number;
        poll.interrupt_flag = interrupt_flag;
        find_period(poll, index);
        return {epoch_, index};
    }
    // The poll ended at machine time `end`; its answer stays the same for
    // the same call up to `answer_until` (exclusive) whatever comes
    // before. When something came during it (an event, an interrupt), the
    // watch starts again with the next poll: this one answered with what
    // the machine held before, and the program may act on that answer
    // later in its turn (the shift state read first, the keys the control
    // key adds asked last). True when a turn is proven and not yet offered.
    [[gnu::always_inline]] bool end(Mark mark, Time end, Time answer_until) {
        last_end_ = end;
        if (mark.epoch != epoch_) [[unlikely]] {
            start_again(count_);
            return false;
        }
        record_end(mark.index, end, answer_until);
        return !offered_ && proven();
    }

    // The commonest poll of all, recorded at once as begin and end would
    // record it: one that follows the last poll straight away, repeats the
    // poll a candidate turn before it, finds nothing, and passes from `now`
    // to `end` with nothing else happening and an answer that holds until
    // something changes. Anything else is not taken and nothing recorded.
    [[gnu::always_inline]] Repeat repeat(const Regs& called, std::uint8_t number,
                                         bool interrupt_flag, Time now, Time end) {
        const std::uint64_t index = count_;
        if (seen_epoch_ != epoch_ || last_end_ != now ||
            !repeats_turn(called, number, interrupt_flag, index)) [[unlikely]] {
            return Repeat::NO;
        }
        count_ = index + 1;
        record_repeat(index);
        last_end_ = end;
        record_end(index, end, FOREVER);
        return !offered_ && proven() ? Repeat::PROVEN : Repeat::TAKEN;
    }

    // The machine time one turn of the loop takes, once a turn is proven;
    // 0 before, and 0 again once the turn has been offered, until
    // something changes: the turns skipped at an offer end just before the
    // next event, or none could, and no later poll can do better before
    // that event, which forgets them.
    Time offer_turn();
    // The earliest time at which a poll of the offered turn would answer
    // differently.
    Time answers_until() const;
    // The turns skipped: the polls seen are as many turns later.
    void shift(Time by);
    std::uint64_t epoch() const { return epoch_; }

private:
    // The longest loop the watch can find, in polls a turn.
    static constexpr std::uint64_t MAX_TURN = 16;
    // The polls kept: two of the longest turns.
    static constexpr std::uint64_t KEPT = 2 * MAX_TURN;

    static std::size_t slot(std::uint64_t index) { return index % KEPT; }
    static bool same_poll(const Poll& a, const Poll& b);
    // The call is read register by register, in the widths the program
    // stores them: the processor hands a store on to a load within its
    // bytes, while a load across two stores (AX set, the rest cleared, DX
    // set) waits for them to reach the cache.
    [[gnu::always_inline]] static bool same_call(const Regs& called, std::uint8_t number,
                                                 bool interrupt_flag, const Poll& poll) {
        const Regs& seen = poll.regs;
        const unsigned differ =
            (called.ax ^ seen.ax) | (called.bx ^ seen.bx) | (called.cx ^ seen.cx) |
            (called.dx ^ seen.dx) | (called.si ^ seen.si) | (called.di ^ seen.di) |
            (called.ds ^ seen.ds) | (called.es ^ seen.es) | (called.flags ^ seen.flags);
        return differ == 0 && number == poll.number && interrupt_flag == poll.interrupt_flag;
    }
    void start_again(std::uint64_t from);
    // Whether poll `index` repeats the poll a candidate turn before it.
    [[gnu::always_inline]] bool repeats_turn(const Regs& called, std::uint8_t number,
                                             bool interrupt_flag, std::uint64_t index) const {
        return period_ != 0 &&
               same_call(called, number, interrupt_flag, polls_[slot(index - period_)]);
    }
    // A repeat is recorded as a copy of the poll it repeats, which went to
    // the cache long since; it proves the turn only when that poll too came
    // since the change (see find_period).
    [[gnu::always_inline]] void record_repeat(std::uint64_t index) {
        polls_[slot(index)] = polls_[slot(index - period_)];
        run_ += index - period_ >= since_ ? 1 : 0;
    }
    [[gnu::always_inline]] void record_end(std::uint64_t index, Time end, Time answer_until) {
        ends_[slot(index)] = end;
        answer_until_[slot(index)] = answer_until;
        if (answer_until != FOREVER) {
            after_timed_ = index + 1;
        }
    }
    // A poll goes on the candidate turn when it repeats the poll that turn
    // before it (begin); it proves only when that poll too came since the
    // change. A poll that does not finds the candidate afresh.
    [[gnu::noinline]] void find_period(const Poll& poll, std::uint64_t index);
    bool proven() const { return period_ != 0 && run_ >= period_; }

    std::uint64_t epoch_ = 0;
    std::uint64_t seen_epoch_ = 0; // the epoch the polls since `since_` belong to
    std::uint64_t count_ = 0;      // polls seen, ever
    std::uint64_t since_ = 0;      // the first poll made since the last change
    std::uint64_t period_ = 0;     // the candidate turn, in polls; 0 for none
    std::uint64_t run_ = 0;        // the latest polls, all since the change, that repeat
                                   // the poll a candidate turn before them
    bool offered_ = false;
    std::array<Poll, KEPT> polls_{};
    std::array<Time, KEPT> ends_{};
    std::array<Time, KEPT> answer_until_{};
    Time last_end_ = -1;            // the latest poll's end, moved on by the turns skipped
    std::uint64_t after_timed_ = 0; // one past the latest poll whose answer holds only for a
                                    // time; 0 for none
};

inline bool IdleWatch::same_poll(const Poll& a, const Poll& b) {
    return std::memcmp(&a, &b, sizeof(Poll)) == 0;
}

} // namespace pc98
