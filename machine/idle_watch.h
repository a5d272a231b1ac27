// Watches the foreground for a wait loop: the same polls for input that
// find nothing, made again and again with nothing else between them. The
// polls are the services that only read what the machine holds (DOS
// direct console input with no key waiting, the keyboard BIOS's shift
// state, key groups and a key poll that finds none). While nothing
// changes, the next turn of the loop repeats the last one call for call,
// so the machine can let the turns that end before its next event pass at
// once: the same machine time passes and the same state results as if
// each poll were made.
//
// Anything else forgets what the watch has seen: any other machine call, a
// write to memory by the program, an event, an interrupt, a host's input.
// A port access, the commonest call of all, is seen by the machine time it
// takes: a poll that does not start at the end of the last one had some
// call between them.
// What the watch cannot see is the program's own state between polls; a
// wait loop keeps its state in the machine, as the program's do.
#pragma once

#include "machine/clock.h"
#include "machine/pc98_calls.h"

#include <array>
#include <cstdint>

namespace pc98 {

class IdleWatch {
public:
    // Laid out without padding, so that two polls compare as bytes.
    struct Poll {
        Regs regs;           // as the program called it
        std::uint8_t number; // the software interrupt
        bool interrupt_flag;
    };
    // Names one poll while it passes its time, to tell whether it is still
    // remembered at its end.
    struct Mark {
        std::uint64_t epoch;
        int index;
    };

    void forget() { ++epoch_; }
    // The poll is made at machine time `now`.
    Mark begin(const Poll& poll, Time now);
    // The poll ended at machine time `end`. When something came during it
    // (an event, an interrupt), what came before is forgotten and the watch
    // starts again from this poll's end: the loop's next turn starts there.
    void end(Mark mark, const Poll& poll, Time end);

    // The machine time one turn of the loop takes, when the latest polls
    // repeat the same number of polls just before them; 0 when they do not.
    Time turn_length() const;
    // The turns skipped: the polls seen are as many turns later.
    void shift(Time by);
    std::uint64_t epoch() const { return epoch_; }

private:
    // The longest loop the watch can find, in polls a turn.
    static constexpr int MAX_TURN = 16;

    std::uint64_t epoch_ = 0;
    std::uint64_t seen_epoch_ = 0; // the epoch the polls seen belong to
    int count_ = 0;
    std::array<Poll, 2 * MAX_TURN> polls_{};
    std::array<Time, 2 * MAX_TURN> ends_{};
    Time last_end_ = 0; // the latest poll's end, moved on by the turns skipped
};

} // namespace pc98
