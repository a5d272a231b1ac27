// The person's side of a run on the page, played from the machine's wait
// point as the window plays it: machine time held to the page's clock
// (but for a pointer motion, which the machine runs on to take at once,
// ahead of the clock by one reading of the mouse interface at most), the
// page's events become PC-9801 input stamped with the machine time at
// which they enter, and the screen goes on the canvas only when something
// it shows has changed.
//
// The page has one thread, which the program's own stack shares: the host
// yields to the browser at the wait point (the stack is kept across the
// yield) and is woken by the clock or by an event. When the program idles
// with nothing to feed, the host sleeps until the next change the screen
// shows by itself (the cursor's or the text's blink) or an event, not once
// a display refresh.
//
// The pointer follows the page's own pointer over the canvas: the host
// keeps where it has moved the program's pointer to and hands the feeder
// the motion from there to the page pointer's pixel, so there is no
// pointer lock, and ESC, which a browser takes to leave pointer lock,
// always reaches the machine.
#pragma once

#include "host/output/screen.h"
#include "host/output/screen_watch.h"
#include "host/script/closing.h"
#include "host/script/input_feeder.h"
#include "host/script/recorder.h"
#include "host/script/script_runner.h"
#include "machine/host_door.h"
#include "web/page_events.h"

#include <array>
#include <cstdint>
#include <vector>

namespace web {

// Where the program's pointer starts: its driver puts it there.
inline constexpr int POINTER_START_X = 320;
inline constexpr int POINTER_START_Y = 200;

class PageHost {
public:
    // `runner` (may be null) plays a script first, in real time; the
    // person carries on when it is done. `recorder` takes down every input
    // the machine gets.
    PageHost(pc98::HostDoor& door, PageEvents& events, host::ScriptRunner* runner,
             host::Recorder& recorder);
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // Takes the door's wait hook and starts the runner.
    void start();
    // Machine time runs as fast as the page can go, for measuring; held
    // again, it is held from where the machine stands.
    void run_free(bool free);

    // The screen on the canvas now, changed or not.
    void show();
    // The run was switched off for another one (a picture opened, the
    // demo), not ended by the program.
    bool ended_for_new_run() const { return ended_for_new_run_; }
    // Why the host powered the machine off; empty when it has not.
    const std::string& stop_message() const { return closing_.stop_message(); }

private:
    void wake(const pc98::WaitPoint& point);
    void tick(pc98::Time now);
    void rest(pc98::Time now);
    bool quiet() const;
    double wall_due(pc98::Time now) const;
    pc98::Time tick_from(pc98::Time time) const;
    void hold_to_wall_clock(pc98::Time now);
    double motion_lead_ms() const;
    void take_events();
    void handle(const PageEvent& event);
    void handle_key(const PageEvent& event);
    void handle_text(const std::string& text);
    void type_key(pc98::KeyStroke stroke);
    void handle_pointer(int x, int y);
    void hand_over_button(bool right, bool down);
    void release_everything();
    void show_if_changed();
    bool frame_due(double wall) const;
    bool person_has_the_keys() const;

    pc98::HostDoor& door_;
    PageEvents& events_;
    host::ScriptRunner* runner_;
    host::InputFeeder feeder_;
    host::Closing closing_;

    pc98::Time start_ = 0;
    double wall_start_ = 0;      // the page's clock at machine time start_, in ms
    double last_yield_ = 0;      // the page's clock at the last yield
    double last_shown_ = -1e9;   // the page's clock at the last frame shown
    double shown_before_ = -1e9; // and at the one before it
    pc98::Time next_tick_ = 0;
    bool free_running_ = false;
    bool idled_ = false; // the program has idled since the last tick
    bool ended_for_new_run_ = false;

    int pointer_x_ = POINTER_START_X; // where the program's pointer has been moved to
    int pointer_y_ = POINTER_START_Y;
    std::array<int, 0x80> keys_down_{};  // page keys holding each PC-9801 key
    std::array<bool, 2> buttons_down_{}; // left, right
    bool caps_locked_ = false;
    bool kana_locked_ = false;

    host::ScreenWatch last_frame_; // what the frame shown last was composed from
    host::Frame frame_;
    host::Frame shown_; // the frame on the canvas
    std::vector<std::uint8_t> rgba_;
};

} // namespace web
