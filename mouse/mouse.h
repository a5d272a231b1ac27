// The program's own bus-mouse driver: the interface's 8255 at 7FD9h-7FDFh,
// its interrupt (IRQ 13, slave input 5, INT 15h), the one state record the
// interrupt service and the foreground share, and the software cursor on
// the graphics planes (cursor.h).
#pragma once

#include "machine/pc98.h"

#include <cstdint>

// ---- Options --------------------------------------------------------------

// The cursor is saved, drawn and erased on plane E000h as well.
inline constexpr std::uint16_t MOUSE_OPT_FOURTH_PLANE = 0x0001;
// The draw first waits until the display controller is out of its
// vertical sync.
inline constexpr std::uint16_t MOUSE_OPT_RETRACE_WAIT = 0x0002;

// ---- Events of one interrupt ----------------------------------------------

inline constexpr std::uint16_t MOUSE_EV_MOVED = 0x01;
inline constexpr std::uint16_t MOUSE_EV_LEFT_DOWN = 0x02;
inline constexpr std::uint16_t MOUSE_EV_LEFT_UP = 0x04;
inline constexpr std::uint16_t MOUSE_EV_RIGHT_DOWN = 0x08;
inline constexpr std::uint16_t MOUSE_EV_RIGHT_UP = 0x10;
inline constexpr std::uint16_t MOUSE_EV_IDLE = 0x20;

// ---- Constants --------------------------------------------------------------

inline constexpr std::uint8_t MOUSE_PROBE_VALUE = 0x5A;

// The bus-mouse interface: its 8255's port A (counts and buttons in), port
// C (selection and interrupt control out) and control port, and the
// interrupt-rate register.
inline constexpr std::uint16_t MOUSE_PORT_A = 0x7FD9;
inline constexpr std::uint16_t MOUSE_PORT_C = 0x7FDD;
inline constexpr std::uint16_t MOUSE_PORT_CONTROL = 0x7FDF;
inline constexpr std::uint16_t MOUSE_PORT_RATE = 0xBFDB;
inline constexpr std::uint16_t MOUSE_PROBE_TRIES = 7;
// Interrupts without motion that make one idle period.
inline constexpr std::uint16_t MOUSE_IDLE_TICKS = 24;
inline constexpr std::int16_t MOUSE_SCREEN_WIDTH = 640;
inline constexpr std::int16_t MOUSE_SCREEN_HEIGHT = 400;

// A cursor form: 16 rows of screen mask, then 16 rows of cursor image, two
// bytes a row, the most significant bit the leftmost pixel.
inline constexpr int CURSOR_FORM_BYTES = 64;
// The cursor field: 16 rows of 3 bytes, so that a 16-pixel shape fits at
// any of the eight pixel positions within a byte.
inline constexpr int CURSOR_ROWS = 16;
inline constexpr int CURSOR_ROW_BYTES = 3;
inline constexpr int CURSOR_FIELD_BYTES = CURSOR_ROWS * CURSOR_ROW_BYTES;
inline constexpr int CURSOR_SHIFTS = 8;
inline constexpr int CURSOR_PLANES = 4;

// A registered handler, called by the interrupt service as
// handler(events, idle_periods) with the events masked by handler_mask.
using MouseHandler = void (*)(std::uint16_t events, std::uint16_t idle_periods);

// The driver's one state record, shared with its interrupt service. The
// member initialisers are its load-time values; installation does not reset
// them.
struct MouseState {
    pc98::FarPtr saved_vector{};     // INT 15h vector found at installation
    std::uint16_t machine_flags = 0; // BIOS word 0000:054Ch: bit 1 charger, bit 2 E000h plane
    std::uint16_t options = MOUSE_OPT_RETRACE_WAIT;
    std::uint16_t events = 0;       // of the interrupt being served
    std::uint16_t handler_mask = 0; // events that call the handler; 0 = never
    std::uint16_t handler_data_segment = 0;
    MouseHandler handler = nullptr;
    // While the handler runs, its data segment is the current one (DS on
    // the 8086); a call from inside it keeps the outer one's.
    bool handler_running = false;
    std::uint16_t handler_segment = 0;
    std::uint16_t idle_ticks = 0;   // interrupts without motion, 0..23
    std::uint16_t idle_periods = 0; // idle periods since the last motion
    // The clip window: the position never leaves it and no cursor pixel is
    // drawn outside it.
    std::int16_t clip_x1 = 0;
    std::int16_t clip_y1 = 0;
    std::int16_t clip_x2 = MOUSE_SCREEN_WIDTH - 1;
    std::int16_t clip_y2 = MOUSE_SCREEN_HEIGHT - 1;
    std::int16_t range_x1 = 0; // movement range, applied before the clip window
    std::int16_t range_y1 = 0;
    std::int16_t range_x2 = MOUSE_SCREEN_WIDTH - 1;
    std::int16_t range_y2 = MOUSE_SCREEN_HEIGHT - 1;
    std::int16_t x = 0; // pointer position in screen pixels
    std::int16_t y = 0;
    std::int16_t motion_x = 0; // raw counts since the last mouse_read_motion, wrapping
    std::int16_t motion_y = 0;
    std::uint8_t buttons[2] = {0x00, 0x00}; // left, right: FFh down, 00h up
    std::int16_t ratio_x = 8;               // interface counts per 8 pixels
    std::int16_t ratio_y = 8;
    std::int16_t remainder_x = 0; // of the count-to-pixel division, carried on
    std::int16_t remainder_y = 0;
    std::uint16_t visible = 0;     // 0 hidden, FFFFh drawn: a flag, not a counter
    std::uint16_t color = 4;       // cursor colour 0..15
    std::uint16_t vram_offset = 0; // plane offset of the field's first byte as last drawn
    // The same place as screen row and byte column, before the offset's
    // 16-bit wrap: the field's bytes that lie off the screen are known by
    // these and are never touched.
    std::int16_t drawn_row = 0;
    std::int16_t drawn_column = 0;
    std::int16_t hot_x = 0; // the shape's pixel that lies at (x, y); unchecked
    std::int16_t hot_y = 0;
    // Entry k: 16 mask rows, then 16 image rows, 3 bytes a row, shifted
    // right by k pixels.
    std::uint8_t shifted_shapes[CURSOR_SHIFTS][2 * CURSOR_FIELD_BYTES] = {};
    std::uint8_t work_mask[CURSOR_FIELD_BYTES] = {}; // the entry for the position, clipped
    std::uint8_t work_image[CURSOR_FIELD_BYTES] = {};
    std::uint8_t save_under[CURSOR_PLANES][CURSOR_FIELD_BYTES] = {}; // what the draw overwrote
    std::uint16_t probe_count = 0; // detection attempts over the program's lifetime
};

extern MouseState mouse_state;

// Load-time values of the driver's state record and of the key-state reader.
void mouse_load();

// ---- Operations ---------------------------------------------------------------
// Those marked "interrupts off" disable interrupts on entry and enable them
// on return, whatever the caller's state was.

// Graphics display on, 640 x 400 colour, 16-colour mode.
void graphics_setup();
// Finds the interface and hooks its interrupt: 0, or -1 when no mouse
// answers (then no vector, mask or display has been touched).
std::int16_t mouse_install();
// Masks the interrupt and puts the old INT 15h vector back. The cursor is
// left as it is: callers hide it first.
void mouse_remove();
// Non-zero: the acknowledge-and-unmask sequence (interrupts on at return);
// 0: the mask sequence.
void mouse_interrupt_enable(std::int16_t on);
// Replaces the whole options word. Not while the cursor is shown: the erase
// would restore another set of planes than the draw saved.
void mouse_set_options(std::uint16_t options);
// Interrupts off. Non-zero draws a hidden cursor, 0 erases a drawn one.
void mouse_show_cursor(std::int16_t show);
// Interrupts off. Buttons as -1 down, 0 up.
void mouse_read(std::int16_t* x, std::int16_t* y, std::int16_t* left, std::int16_t* right);
// Interrupts off. Clamped to the range, then the clip window.
void mouse_set_position(std::int16_t x, std::int16_t y);
// Interrupts off. The raw counts since the last call; both start again at 0.
void mouse_read_motion(std::int16_t* dx, std::int16_t* dy);
// Interrupts off. `form` is CURSOR_FORM_BYTES long.
void mouse_set_cursor_form(std::int16_t hot_x, std::int16_t hot_y, const std::uint8_t* form);
// Interrupts off. Ignored unless both are non-zero; a negative ratio
// reverses its axis.
void mouse_set_ratio(std::int16_t ratio_x, std::int16_t ratio_y);
// Interrupts off. Corners in any order; ignored when the larger corner lies
// outside the screen.
void mouse_set_clip_window(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void mouse_set_range(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// Interrupts off. Ignored unless 0..15.
void mouse_set_cursor_color(std::int16_t color);
// Interrupts off.
void mouse_set_handler(MouseHandler handler, std::uint16_t data_segment, std::uint16_t mask);

// The data segment a registered handler runs with: on the 8086 the service
// loads it into DS for the call; a handler here asks for it. The program's
// own outside a handler.
std::uint16_t mouse_current_data_segment();

// The arrow the program installs: an arrow in the cursor colour outlined in
// colour 0, its tip at the top-left pixel.
extern const std::uint8_t ARROW_CURSOR[CURSOR_FORM_BYTES];
// The form installation loads: a solid wedge without an outline.
extern const std::uint8_t MOUSE_DEFAULT_CURSOR[CURSOR_FORM_BYTES];

// ---- Shared by the driver's own files -------------------------------------

// A coordinate limited to the movement range, then to the clip window.
std::int16_t clamp_x(std::int16_t v);
std::int16_t clamp_y(std::int16_t v);
// Reached only through the INT 15h vector.
void mouse_interrupt_service();
// The interface interrupt off and IRQ 13 masked at the slave controller.
void mouse_mask_sequence();
// End of interrupt to the controllers, the interface interrupt on, IRQ 13
// unmasked; ends with interrupts enabled.
void mouse_acknowledge_sequence();
