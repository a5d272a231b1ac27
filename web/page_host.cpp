#include "web/page_host.h"

#include "host/image/screen_size.h"
#include "host/script/text_input.h"
#include "machine/keyboard_layout.h"
#include "web/browser.h"
#include "web/page_keys.h"

#include <algorithm>

namespace web {
namespace {

// The host looks at the page every few milliseconds of machine time, and
// every millisecond while input waits to enter: a script's unit of time,
// so that a recording keeps every time exactly.
constexpr pc98::Time TICK = pc98::NS_PER_MS;
constexpr pc98::Time QUIET_TICK = 4 * TICK;
// Behind the page's clock by more than this (the tab was hidden, the
// browser busy), the machine does not race to catch up: real time starts
// again from where the machine stands.
constexpr double MOST_BEHIND_MS = 250;
// Running free or catching up, the machine still yields this often, so
// that the page answers.
constexpr double LONGEST_WITHOUT_YIELD_MS = 30;
// A frame is shown at most once a display refresh.
constexpr double REFRESH_MS = 1000.0 / 60;

double ms_of(pc98::Time time) {
    return static_cast<double>(time) / pc98::NS_PER_MS;
}

} // namespace

PageHost::PageHost(pc98::HostDoor& door, PageEvents& events, host::ScriptRunner* runner,
                   host::Recorder& recorder)
    : door_(door), events_(events), runner_(runner), feeder_(door, host::Pacing::PERSON),
      closing_(door, &recorder) {
    feeder_.record_to(&recorder);
    if (runner_) {
        runner_->record_to(&recorder);
    }
}

void PageHost::start() {
    door_.set_bell([] { ring_bell(); });
    door_.set_wait_hook([this](const pc98::WaitPoint& point) { wake(point); }, true);
    start_ = door_.now();
    wall_start_ = clock_ms();
    last_yield_ = wall_start_;
    next_tick_ = start_;
    if (runner_) {
        runner_->begin();
    }
    door_.wake_at(next_tick_);
}

// Running free, the machine leaves the clock far behind: the clock starts
// again from where the machine stands, or the page would sleep until the
// clock had caught up.
void PageHost::run_free(bool free) {
    if (free_running_ && !free) {
        wall_start_ = clock_ms() - ms_of(door_.now() - start_);
    }
    free_running_ = free;
}

// The door has one wait hook for every wake asked for, the script's steps
// and the host's ticks, and for the idle points. A step plays at the first
// wake of its time, as it would headless. A tick asked for before a rest is
// let pass: the rest asked for the one after it.
void PageHost::wake(const pc98::WaitPoint& point) {
    if (point.idle) {
        rest(point.now);
        return;
    }
    if (closing_.started()) {
        closing_.wake();
    } else if (runner_ && runner_->due(point.now)) {
        runner_->wake();
    }
    if (point.now >= next_tick_) {
        tick(point.now);
    }
}

// While the program idles with nothing to feed, the rests show the screen;
// a tick shows it only when the program has not idled since the last tick.
void PageHost::tick(pc98::Time now) {
    hold_to_wall_clock(now);
    take_events();
    feeder_.feed();
    if (!(idled_ && quiet())) {
        show_if_changed();
    }
    idled_ = false;
    next_tick_ = now + (feeder_.idle() ? QUIET_TICK : TICK);
    door_.wake_at(next_tick_);
}

// The program polls for input with nothing pending and the person holds
// nothing: until an event comes, the screen changes only where something
// on it blinks (the machine's own events meanwhile, the mouse interface's
// interrupts with no motion, change nothing it shows). So the page shows
// what changed and sleeps until the next blink flips or an event comes,
// and asks to be woken at the last whole millisecond of machine time its
// clock has passed then: the machine passes the time slept in the idle skips it
// makes headless, with the host's wakes in between let pass, and the
// events enter at that millisecond, as they would have at a tick. While
// the machine catches up with the clock it does not rest; a timer's
// lateness, up to a refresh, is not catching up.
void PageHost::rest(pc98::Time now) {
    idled_ = true;
    if (!quiet()) {
        return;
    }
    const double wall = clock_ms();
    if (wall > wall_due(now) + REFRESH_MS) {
        return;
    }
    double until = -1; // until an event
    if (last_frame_.changed(door_)) {
        if (frame_due(wall)) {
            show();
        } else {
            until = last_shown_ + REFRESH_MS; // a frame went up less than a refresh ago
        }
    }
    const pc98::Time flip = last_frame_.next_flip(now);
    if (flip != host::NEVER && (until < 0 || wall_due(tick_from(flip)) < until)) {
        until = wall_due(tick_from(flip));
    }
    if (until >= 0 && until <= clock_ms()) {
        return; // due already: the machine is a little behind the clock
    }
    sleep_for(until < 0 ? -1 : until - clock_ms());
    last_yield_ = clock_ms();
    const auto woke = static_cast<pc98::Time>((last_yield_ - wall_start_) * pc98::NS_PER_MS);
    next_tick_ = start_ + std::max(woke / TICK, (now - start_) / TICK + 1) * TICK;
    door_.wake_at(next_tick_);
}

// The first whole millisecond of machine time at or after `time`. A rest
// sleeps until the clock has passed the tick that follows the flip, so
// the machine runs on to it at once: woken at the flip itself, it would
// reach that tick ahead of the clock and sleep once more (a timer that
// the browser stretches to 4 ms), a second wake for every blink.
pc98::Time PageHost::tick_from(pc98::Time time) const {
    return start_ + (time - start_ + TICK - 1) / TICK * TICK;
}

bool PageHost::quiet() const {
    const bool held = std::any_of(keys_down_.begin(), keys_down_.end(),
                                  [](int holding) { return holding > 0; }) ||
                      buttons_down_[0] || buttons_down_[1];
    return !free_running_ && events_.empty() && feeder_.idle() && !held && !closing_.started() &&
           (!runner_ || runner_->finished());
}

double PageHost::wall_due(pc98::Time now) const {
    return wall_start_ + ms_of(now - start_);
}

// Machine time `now` is not let past the page's clock, but for a motion's
// lead: the page sleeps until its clock has caught up with it. An event
// ends the sleep early and the tick goes on to take it, but only within
// the longest tick of the clock: events that come faster than the ticks
// (a mouse's raw motions) would otherwise carry the machine on ahead of
// the clock without end.
void PageHost::hold_to_wall_clock(pc98::Time now) {
    const double due = wall_due(now);
    const double lead = motion_lead_ms();
    double wall = clock_ms();
    if (free_running_ || wall >= due - lead) {
        if (!free_running_ && wall - due > MOST_BEHIND_MS) {
            wall_start_ = wall - ms_of(now - start_);
        }
        if (wall - last_yield_ > LONGEST_WITHOUT_YIELD_MS) {
            sleep_for(0);
            last_yield_ = clock_ms();
        }
        return;
    }
    do {
        sleep_for(due - lead - wall);
        wall = clock_ms();
    } while (wall < due - lead - ms_of(QUIET_TICK));
    last_yield_ = wall;
}

// A motion enters the machine at a tick and waits there for the mouse
// interface's next reading, up to a period later, and for the tick after
// the reading, when the host sees it taken. Held to the clock all the way,
// the pointer would lag the hand by that much and the timer's lateness
// besides; so while a motion waits, the machine runs on at once to where
// it is taken, ahead of the clock by that much at most, and the frame that
// shows it goes up in the same turn of the page. The clock catches up at
// the next sleep; the times the input enters are the machine's, so a
// recording replays the same.
double PageHost::motion_lead_ms() const {
    if (feeder_.waiting_for() != host::InputFeeder::Wait::MOTION) {
        return 0;
    }
    return ms_of(door_.mouse_tick_period() + TICK);
}

void PageHost::take_events() {
    while (!events_.empty()) {
        const PageEvent event = std::move(events_.front());
        events_.pop_front();
        handle(event);
    }
}

void PageHost::handle(const PageEvent& event) {
    switch (event.kind) {
    case PageEvent::Kind::KEY: handle_key(event); break;
    case PageEvent::Kind::TEXT:
        if (person_has_the_keys()) {
            handle_text(event.text);
        }
        break;
    case PageEvent::Kind::POINTER: handle_pointer(event.x, event.y); break;
    case PageEvent::Kind::BUTTON:
        if (person_has_the_keys()) {
            hand_over_button(event.right, event.down);
        }
        break;
    case PageEvent::Kind::BLUR: release_everything(); break;
    case PageEvent::Kind::END_RUN:
        // What the person holds is let go first: a button held down keeps
        // the panel from seeing ESC.
        if (!closing_.started()) {
            release_everything();
            closing_.start();
        }
        break;
    case PageEvent::Kind::NEW_RUN: ended_for_new_run_ = true; door_.power_off(0);
    }
}

void PageHost::handle_key(const PageEvent& event) {
    const auto scan = pc98_scan_of(event.code);
    if (!scan || !person_has_the_keys()) {
        return;
    }
    // A key that types a printable character goes by what it types, except
    // while CTRL or GRPH is held and while KANA is locked, when the
    // PC-9801's keys type by their places; a key that went down by place
    // goes up so too.
    const bool modified =
        event.modified || keys_down_[pc98::SCAN_CTRL] > 0 || keys_down_[pc98::SCAN_GRPH] > 0;
    if (!event.text.empty() && types_text(event.code, event.num_lock)) {
        if (event.down && !modified && !kana_locked_) {
            handle_text(event.text);
            return;
        }
        if (!event.down && keys_down_[*scan] == 0) {
            return;
        }
    }
    // CAPS and KANA lock: on the PC-9801 they stay down while locked, so a
    // press of the key puts them down or up in turn.
    bool* lock = *scan == pc98::SCAN_CAPS   ? &caps_locked_
                 : *scan == pc98::SCAN_KANA ? &kana_locked_
                                            : nullptr;
    if (lock) {
        if (event.down) {
            *lock = !*lock;
            feeder_.key(*scan, *lock);
        }
        return;
    }
    // Both SHIFT keys, both CTRL keys and both Alt keys are one PC-9801
    // key: it goes up when the last of them does.
    int& holding = keys_down_[*scan];
    if (event.down) {
        if (holding++ == 0) {
            feeder_.key(*scan, true);
        }
    } else if (holding > 0 && --holding == 0) {
        feeder_.key(*scan, false);
    }
}

void PageHost::handle_text(const std::string& text) {
    if (kana_locked_) {
        for (std::uint8_t byte : host::input_method_bytes(text)) {
            feeder_.code(byte);
        }
        return;
    }
    for (const host::TypedCharacter& character : host::desktop_text(text)) {
        if (character.key) {
            type_key(*character.key);
        }
        for (std::uint8_t byte : character.codes) {
            feeder_.code(byte);
        }
    }
}

// A character's key goes down and up at once, with SHIFT as the PC-9801's
// layout needs it whatever SHIFT the person holds, and put back after; a
// locked CAPS turns a letter's case, so the letter's SHIFT turns round too.
void PageHost::type_key(pc98::KeyStroke stroke) {
    const auto legend = pc98::key_legend(stroke.scan);
    const bool letter = legend && *legend >= 'a' && *legend <= 'z';
    const bool shift = stroke.shift != (letter && caps_locked_);
    const bool held = keys_down_[pc98::SCAN_SHIFT] > 0;
    if (shift != held) {
        feeder_.key(pc98::SCAN_SHIFT, shift);
    }
    feeder_.key(stroke.scan, true);
    feeder_.key(stroke.scan, false);
    if (shift != held) {
        feeder_.key(pc98::SCAN_SHIFT, held);
    }
}

// One count of the mouse moves the program's pointer one pixel. The host
// moves it from where it last moved it to the page pointer's pixel, which
// is always on the screen, so the program's clamping at the edges never
// cuts a motion and the two stay together.
void PageHost::handle_pointer(int x, int y) {
    x = std::clamp(x, 0, host::SCREEN_WIDTH - 1);
    y = std::clamp(y, 0, host::SCREEN_HEIGHT - 1);
    if (!door_.mouse_present() || !person_has_the_keys() || (x == pointer_x_ && y == pointer_y_)) {
        return;
    }
    feeder_.motion(x - pointer_x_, y - pointer_y_);
    pointer_x_ = x;
    pointer_y_ = y;
}

void PageHost::hand_over_button(bool right, bool down) {
    if (buttons_down_[right] == down) {
        return;
    }
    buttons_down_[right] = down;
    feeder_.button(right ? pc98::MouseButton::RIGHT : pc98::MouseButton::LEFT, down);
}

// Keys and buttons held when the page loses the keyboard and mouse would
// stay down for ever: they go up. The locks stay as they are.
void PageHost::release_everything() {
    for (bool right : {false, true}) {
        hand_over_button(right, false);
    }
    for (std::size_t scan = 0; scan < keys_down_.size(); ++scan) {
        if (keys_down_[scan] > 0) {
            keys_down_[scan] = 0;
            feeder_.key(static_cast<std::uint8_t>(scan), false);
        }
    }
}

// A change shows at once after a quiet spell, and at most once a refresh
// while the screen keeps changing; not while the machine catches up with
// the clock, whose frames would be gone at once.
void PageHost::show_if_changed() {
    const double wall = clock_ms();
    const bool catching_up = wall - wall_due(door_.now()) > REFRESH_MS;
    if (catching_up || !frame_due(wall) || !last_frame_.changed(door_)) {
        return;
    }
    show();
}

// A frame right after a lone one (a key just after a blink) goes up at
// once too: the browser puts both on the display at its next refresh, and
// held back it would come a refresh late.
bool PageHost::frame_due(double wall) const {
    return wall - last_shown_ >= REFRESH_MS || last_shown_ - shown_before_ >= REFRESH_MS;
}

// Only the rectangle that holds the changed pixels goes on the canvas: a
// blink changes one cell.
void PageHost::show() {
    last_frame_.take(door_);
    host::render_screen(door_, frame_);
    const host::ScreenRect changed =
        shown_.size() == frame_.size()
            ? host::changed_rect(shown_, frame_)
            : host::ScreenRect{0, 0, host::SCREEN_WIDTH, host::SCREEN_HEIGHT};
    shown_before_ = last_shown_;
    last_shown_ = clock_ms();
    if (changed.width == 0) {
        return;
    }
    rgba_.resize(frame_.size() * 4);
    for (int y = changed.y; y < changed.y + changed.height; ++y) {
        const auto row = static_cast<std::size_t>(y) * host::SCREEN_WIDTH;
        std::uint8_t* out = rgba_.data() + (row + static_cast<std::size_t>(changed.x)) * 4;
        for (int x = changed.x; x < changed.x + changed.width; ++x) {
            const std::uint32_t pixel = frame_[row + static_cast<std::size_t>(x)];
            *out++ = static_cast<std::uint8_t>(pixel >> 16);
            *out++ = static_cast<std::uint8_t>(pixel >> 8);
            *out++ = static_cast<std::uint8_t>(pixel);
            *out++ = 255;
        }
    }
    shown_.swap(frame_); // the next frame is composed over every pixel
    show_frame(rgba_.data(), changed);
}

// While a script plays, and while the host asks the program to end, the
// keyboard and mouse are theirs.
bool PageHost::person_has_the_keys() const {
    return !closing_.started() && (!runner_ || runner_->finished());
}

} // namespace web
