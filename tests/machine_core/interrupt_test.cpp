#include "machine/attach.h"
#include "machine/machine.h"

#include <gtest/gtest.h>

namespace {

int hits = 0;

// A well-behaved service: acknowledges both controllers, as a driver does.
void acknowledging_service() {
    ++hits;
    pc98::outportb(0x08, 0x20);
    pc98::outportb(0x00, 0x20);
}

// A service that forgets the end-of-interrupt.
void forgetful_service() {
    ++hits;
}

void hook_int15(pc98::Routine routine) {
    const pc98::FarPtr address = pc98::far_address(routine);
    pc98::pokew(0, 0x54, address.offset);
    pc98::pokew(0, 0x56, address.segment);
}

void unmask_irq13() {
    pc98::outportb(0x0A, pc98::inportb(0x0A) & ~0x20);
}

class Irq13 : public ::testing::Test {
protected:
    void SetUp() override {
        hits = 0;
        pc98::outportb(pc98::BusMouse::PORT_CONTROL, 0x90); // mode 0: port C output, all 0
    }

    pc98::Machine machine;
    pc98::Attach attach{machine};
};

TEST_F(Irq13, IsMaskedAtTheSlaveControllerAfterPowerOn) {
    hook_int15(acknowledging_service);
    machine.spend(100 * pc98::NS_PER_MS);
    EXPECT_EQ(hits, 0);
}

TEST_F(Irq13, ReachesTheRoutineInTheInt15VectorAtTheInterfaceRate) {
    hook_int15(acknowledging_service);
    unmask_irq13();
    machine.spend(pc98::NS_PER_S);
    EXPECT_EQ(hits, 120);
}

TEST_F(Irq13, FollowsTheRateRegister) {
    hook_int15(acknowledging_service);
    unmask_irq13();
    pc98::outportb(pc98::BusMouse::PORT_RATE, 0x03); // 15 a second
    machine.spend(pc98::NS_PER_S);
    EXPECT_GE(hits, 15);
    EXPECT_LE(hits, 16); // the tick already due at the old rate
}

TEST_F(Irq13, StaysAwayWhileTheInterfaceInterruptIsOff) {
    hook_int15(acknowledging_service);
    unmask_irq13();
    pc98::outportb(pc98::BusMouse::PORT_CONTROL, 0x09); // port C bit 4 set
    machine.spend(100 * pc98::NS_PER_MS);
    EXPECT_EQ(hits, 0);
}

TEST_F(Irq13, WaitsForTheInterruptFlagAndIsTakenOnceWhenItIsSet) {
    hook_int15(acknowledging_service);
    unmask_irq13();
    pc98::disable();
    machine.spend(100 * pc98::NS_PER_MS);
    EXPECT_EQ(hits, 0);
    pc98::enable();
    EXPECT_EQ(hits, 1); // requests made meanwhile merge into one
}

TEST_F(Irq13, IsHeldOffWhileTheLastOneIsStillInService) {
    hook_int15(forgetful_service);
    unmask_irq13();
    machine.spend(100 * pc98::NS_PER_MS);
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(machine.pic().slave().state().in_service, 0x20);
}

pc98::Machine* observed = nullptr;
bool flag_inside = true;

void flag_reading_service() {
    flag_inside = observed->interrupt_flag();
    acknowledging_service();
}

TEST_F(Irq13, RunsWithTheFlagClearedAndRestoresIt) {
    observed = &machine;
    hook_int15(flag_reading_service);
    unmask_irq13();
    machine.spend(10 * pc98::NS_PER_MS);
    EXPECT_EQ(hits, 1);
    EXPECT_FALSE(flag_inside);
    EXPECT_TRUE(machine.interrupt_flag());
}

TEST_F(Irq13, AnUnhookedVectorIsAcknowledgedByTheBios) {
    unmask_irq13();
    machine.spend(100 * pc98::NS_PER_MS);
    EXPECT_EQ(machine.pic().slave().state().in_service, 0);
    EXPECT_EQ(machine.pic().master().state().in_service, 0);
}

// The processor asks at every machine call that may take an interrupt; a
// request held off by one in service must leave the registers as they
// read: the master's request for the cascade input comes only with the
// acknowledge.
TEST(Pic, ARequestHeldOffChangesNoRegister) {
    pc98::Pic pic;
    pic.reset();
    pic.write(0x0A, 0xDF); // IRQ 13 open at the slave
    pic.raise(13);
    ASSERT_EQ(pic.take_request(), 0x15); // in service at both controllers
    pic.raise(13);
    const std::uint8_t master_request = pic.read(0x00);
    EXPECT_EQ(pic.take_request(), -1);
    EXPECT_EQ(pic.read(0x00), master_request);
    EXPECT_EQ(pic.master().state().request & 0x80, 0);
    pic.write(0x08, 0x20); // end of interrupt at the slave, then the master
    pic.write(0x00, 0x20);
    EXPECT_EQ(pic.take_request(), 0x15);
}

TEST_F(Irq13, LeavesItsInServiceBitsToReadBackAfterOcw3) {
    hook_int15(forgetful_service); // IRQ 13 stays in service at both controllers
    unmask_irq13();
    machine.spend(10 * pc98::NS_PER_MS);
    ASSERT_EQ(hits, 1);
    pc98::outportb(0x08, 0x0B);
    EXPECT_EQ(pc98::inportb(0x08), 0x20);
    pc98::outportb(0x00, 0x0B);
    EXPECT_EQ(pc98::inportb(0x00), 0x80);
    pc98::outportb(0x08, 0x20);
    EXPECT_EQ(pc98::inportb(0x08), 0x00);
}

} // namespace
