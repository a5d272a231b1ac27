#include "machine/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Clock, RunsEventsByTimeThenByInsertion) {
    pc98::Clock clock;
    std::vector<int> order;
    clock.schedule(20, [&] { order.push_back(3); });
    clock.schedule(10, [&] { order.push_back(1); });
    clock.schedule(10, [&] { order.push_back(2); });
    while (clock.run_next_due(100)) {
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(clock.now(), 20);
}

TEST(Clock, LeavesEventsThatAreNotDueYet) {
    pc98::Clock clock;
    bool ran = false;
    clock.schedule(50, [&] { ran = true; });
    EXPECT_FALSE(clock.run_next_due(49));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(clock.run_next_due(50));
    EXPECT_TRUE(ran);
}

TEST(Clock, AnEventInThePastRunsNow) {
    pc98::Clock clock;
    clock.advance_to(100);
    clock.schedule(5, [] {});
    EXPECT_EQ(clock.next_event_time(), 100);
}

// The fixed slot stands in the queue's order by the time it was set, as a
// scheduled event would: before an event at its time queued after it,
// after one queued before it.
TEST(Clock, TheTickSlotKeepsTheOrderOfInsertion) {
    pc98::Clock clock;
    std::vector<int> order;
    clock.schedule(10, [&] { order.push_back(1); });
    auto* log = &order;
    clock.set_tick(
        10, [](void* context) { static_cast<std::vector<int>*>(context)->push_back(2); }, log);
    clock.schedule(10, [&] { order.push_back(3); });
    clock.schedule(5, [&] { order.push_back(0); });
    while (clock.run_next_due(100)) {
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(clock.has_event());
}

TEST(Clock, ACancelledEventNeverRunsAndTheOthersKeepTheirOrder) {
    pc98::Clock clock;
    std::vector<int> order;
    clock.schedule(10, [&] { order.push_back(1); });
    const pc98::Clock::EventId second = clock.schedule(10, [&] { order.push_back(2); });
    const pc98::Clock::EventId first_due = clock.schedule(5, [&] { order.push_back(0); });
    clock.schedule(10, [&] { order.push_back(3); });
    clock.cancel(second);
    clock.cancel(first_due);
    EXPECT_EQ(clock.next_event_time(), 10) << "the cancelled first one no longer leads";
    while (clock.run_next_due(100)) {
    }
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
    clock.cancel(second); // long gone: nothing happens
    EXPECT_FALSE(clock.has_event());
}

} // namespace
