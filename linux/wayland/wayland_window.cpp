/*
 * Opens the Wayland connection, makes a stage-sized window on it and carries events and pictures
 * between the compositor and the game. The C listeners receive the shared State as their data
 * pointer and either record what they are told or pass input on; they run while the connection is
 * dispatched, chiefly inside wait(). A configure event has to arrive before the first picture, and
 * each picture asks for a frame callback that holds back the next. The frame around the window
 * comes from the compositor where it offers one, else from libdecor.
 */
#include "linux/wayland/wayland_window.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include <libdecor.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include "fractional-scale-v1-client-protocol.h"
#include "linux/wayland/shm_canvas.h"
#include "linux/wayland/wayland_input.h"
#include "movie/stage_layout.h"
#include "player/clock.h"
#include "sdl/startup_error.h"
#include "viewporter-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace mirtok::wayland {

namespace {

constexpr int stageWidth = movie::layout::stageWidth;
constexpr int stageHeight = movie::layout::stageHeight;

// Binds at the lower of the two versions, since asking for more than is offered is a protocol
// error: offered 4 and wanted 6 binds 4.
template <typename T>
T* bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t offered, std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
constexpr std::uint32_t compositorVersion = 6;  // brings the preferred buffer scale
#else
constexpr std::uint32_t compositorVersion = 4;  // brings damage in buffer pixels
#endif

}  // namespace

// Holds all that the window owns and knows. The listeners keep its address as their data, so it
// stays at one place on the heap until the connection closes. Pointers start null, and the
// destructor relies on that to tell what was made.
struct WaylandWindow::State {
    std::string title;
    std::string appId;
    WindowEvents events;

    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    xdg_wm_base* wmBase = nullptr;
    zxdg_decoration_manager_v1* decorations = nullptr;
    wp_fractional_scale_manager_v1* fractionalScales = nullptr;
    wp_viewporter* viewporter = nullptr;
    // Kept by registry name because a removal event gives only that number.
    std::map<std::uint32_t, wl_output*> outputsByName;
    std::map<wl_output*, int> outputScales;   // as each output says
    std::map<wl_output*, int> pendingScales;  // said, not yet done

    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    libdecor* decor = nullptr;
    libdecor_frame* frame = nullptr;
    std::optional<std::string> decorError;
    // True while frameCommit redraws the title, so that the commits this provokes do not recurse.
    bool committingFrame = false;
    bool framedByCompositor = true;  // until it answers that the window frames itself
    wp_fractional_scale_v1* fractionalScale = nullptr;
    wp_viewport* viewport = nullptr;
    std::optional<ShmCanvas> canvas;
    // Not null from a picture's commit until the compositor calls for the next one; canPresent()
    // waits on it.
    wl_callback* frameDone = nullptr;

    // The toplevel's configure, pending until its xdg_surface's.
    int pendingWidth = 0;
    int pendingHeight = 0;
    bool pendingFilled = false;  // maximized or fullscreen: the compositor's size is the size
    bool configured = false;
    int width = stageWidth;  // points
    int height = stageHeight;
    // The outputs the surface is on now, which may be several when it straddles them.
    std::set<wl_output*> entered;
    int preferredScale = 0;      // wl_surface's own word for it, where the compositor says
    int fractionalScale120 = 0;  // wp_fractional_scale_v1's, in 120ths
    int guessedScale = 1;        // before the surface enters an output: the largest output's
    double shownScale = 0;       // pixels per point of the last picture
    int shownWidth = 0;
    int shownHeight = 0;

    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    bool pointerIn = false;
    double pointerX = 0;
    double pointerY = 0;
    // The serial of the latest enter event, which the compositor demands with a request to set the
    // cursor.
    std::uint32_t pointerSerial = 0;
    ClickCounter clicks;
    wl_cursor_theme* cursorTheme = nullptr;
    int cursorThemeScale = 0;
    wl_surface* cursorSurface = nullptr;
    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keys = nullptr;
    KeyRepeat repeat;
    // The whole event of the last key press, modifiers included, sent again at each repeat.
    session::InputEvent repeatPress;
    player::SteadyClock clock;

    ~State();
    void repeatDueKeys();
    void connect();
    void makeWindow();
    void makeToplevel();
    void makeLibdecorFrame();
    void frameItselfIfRefused();
    void applySize(int width, int height, bool filled);
    double scale() const;
    // Both objects are needed: the first tells the scale, the second maps a buffer of that many
    // pixels back to the window's size in points.
    bool usesFractionalScale() const { return fractionalScale && viewport; }
    void setCursor();
    void seatCapabilities(std::uint32_t capabilities);
    void pointerButton(std::uint32_t time, std::uint32_t button, std::uint32_t state);
    void key(std::uint32_t key, std::uint32_t state);
    void keymapFrom(std::uint32_t format, int fd, std::uint32_t size);
};

// --- the registry ---------------------------------------------------------------------------

namespace {

void outputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t) {}
void outputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
// An output's properties arrive one by one and take effect together at its done event, so the
// scale moves out of the pending map only here.
void outputDone(void* data, wl_output* output) {
    auto& s = *static_cast<WaylandWindow::State*>(data);
    if (const auto it = s.pendingScales.find(output); it != s.pendingScales.end()) {
        s.outputScales[output] = it->second;
        s.pendingScales.erase(it);
    }
}
void outputScale(void* data, wl_output* output, std::int32_t factor) {
    static_cast<WaylandWindow::State*>(data)->pendingScales[output] = std::max(1, int(factor));
}
void outputText(void*, wl_output*, const char*) {}
constexpr wl_output_listener outputListener{outputGeometry, outputMode, outputDone,
                                            outputScale,    outputText, outputText};

// An unanswered ping lets the compositor treat the window as hung.
void wmPing(void*, xdg_wm_base* base, std::uint32_t serial) {
    xdg_wm_base_pong(base, serial);
}
constexpr xdg_wm_base_listener wmBaseListener{wmPing};

void seatCapabilities(void* data, wl_seat*, std::uint32_t capabilities) {
    static_cast<WaylandWindow::State*>(data)->seatCapabilities(capabilities);
}
void seatName(void*, wl_seat*, const char*) {}
constexpr wl_seat_listener seatListener{seatCapabilities, seatName};

// Called for each global the compositor announces, both at start and later. Objects of no interest
// fall through, only the first seat is taken, and one that is too old is passed over, leaving its
// pointer null for connect() to judge.
void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
    auto& s = *static_cast<WaylandWindow::State*>(data);
    const std::string_view i(interface);
    // Version 4 is the least that takes damage in buffer pixels, which each picture uses.
    if (i == wl_compositor_interface.name && version >= 4) {
        s.compositor = bind<wl_compositor>(registry, name, &wl_compositor_interface, version,
                                           compositorVersion);
    } else if (i == wl_shm_interface.name) {
        s.shm = bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (i == wl_seat_interface.name && !s.seat) {
        s.seat = bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
        wl_seat_add_listener(s.seat, &seatListener, &s);
    } else if (i == xdg_wm_base_interface.name) {
        s.wmBase = bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 2);
        xdg_wm_base_add_listener(s.wmBase, &wmBaseListener, &s);
    } else if (i == zxdg_decoration_manager_v1_interface.name) {
        s.decorations = bind<zxdg_decoration_manager_v1>(
            registry, name, &zxdg_decoration_manager_v1_interface, version, 1);
    } else if (i == wp_fractional_scale_manager_v1_interface.name) {
        s.fractionalScales = bind<wp_fractional_scale_manager_v1>(
            registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (i == wp_viewporter_interface.name) {
        s.viewporter = bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
    } else if (i == wl_output_interface.name && version >= 2) {
        auto* output = bind<wl_output>(registry, name, &wl_output_interface, version, 2);
        s.outputsByName[name] = output;
        wl_output_add_listener(output, &outputListener, &s);
    }
}

// Only outputs are followed when they go. The pointer leaves each container before it is
// destroyed, so that scale() cannot look up a dead output.
void globalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto& s = *static_cast<WaylandWindow::State*>(data);
    const auto it = s.outputsByName.find(name);
    if (it == s.outputsByName.end()) {
        return;
    }
    wl_output* output = it->second;
    s.outputsByName.erase(it);
    s.outputScales.erase(output);
    s.pendingScales.erase(output);
    s.entered.erase(output);
    wl_output_destroy(output);
}

constexpr wl_registry_listener registryListener{global, globalRemove};

// --- the surface ----------------------------------------------------------------------------

void surfaceEnter(void* data, wl_surface*, wl_output* output) {
    static_cast<WaylandWindow::State*>(data)->entered.insert(output);
}
void surfaceLeave(void* data, wl_surface*, wl_output* output) {
    static_cast<WaylandWindow::State*>(data)->entered.erase(output);
}
#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
void surfacePreferredScale(void* data, wl_surface*, std::int32_t factor) {
    static_cast<WaylandWindow::State*>(data)->preferredScale = std::max(1, int(factor));
}
void surfacePreferredTransform(void*, wl_surface*, std::uint32_t) {}
constexpr wl_surface_listener surfaceListener{surfaceEnter, surfaceLeave, surfacePreferredScale,
                                              surfacePreferredTransform};
#else
constexpr wl_surface_listener surfaceListener{surfaceEnter, surfaceLeave};
#endif

// The protocol counts in 120ths to avoid fractions: 180 stands for a scale of 1.5.
void fractionalPreferred(void* data, wp_fractional_scale_v1*, std::uint32_t scale120) {
    static_cast<WaylandWindow::State*>(data)->fractionalScale120 = int(scale120);
}
constexpr wp_fractional_scale_v1_listener fractionalListener{fractionalPreferred};

// A frame callback fires once. Destroying it and clearing the pointer lets canPresent() allow
// another picture and keeps the destructor from freeing it twice.
void frameCallbackDone(void* data, wl_callback* callback, std::uint32_t) {
    auto& s = *static_cast<WaylandWindow::State*>(data);
    wl_callback_destroy(callback);
    s.frameDone = nullptr;
}
constexpr wl_callback_listener frameListener{frameCallbackDone};

// --- xdg-shell, framed by the compositor ----------------------------------------------------

void toplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                       wl_array* states) {
    auto& s = *static_cast<WaylandWindow::State*>(data);
    s.pendingWidth = width;
    s.pendingHeight = height;
    s.pendingFilled = false;
    // The array's size is in bytes, with one 32-bit state in each element.
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t n = 0; n < states->size / sizeof(std::uint32_t); ++n) {
        if (state[n] == XDG_TOPLEVEL_STATE_MAXIMIZED || state[n] == XDG_TOPLEVEL_STATE_FULLSCREEN) {
            s.pendingFilled = true;
        }
    }
}
// Only reports the request; the window stays until its owner destroys it.
void toplevelClose(void* data, xdg_toplevel*) {
    static_cast<WaylandWindow::State*>(data)->events.close();
}
// This event and the next belong to later versions of xdg_wm_base than the 2 bound here, so they
// only fill the listener's slots.
void toplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void toplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
constexpr xdg_toplevel_listener toplevelListener{toplevelConfigure, toplevelClose, toplevelBounds,
                                                 toplevelCapabilities};

// Closes the group of events that began with the toplevel's configure. The serial must be
// acknowledged before the commit that answers it, and the size collected so far takes effect now.
void xdgSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto& s = *static_cast<WaylandWindow::State*>(data);
    xdg_surface_ack_configure(surface, serial);
    s.applySize(s.pendingWidth, s.pendingHeight, s.pendingFilled);
}
constexpr xdg_surface_listener xdgSurfaceListener{xdgSurfaceConfigure};

// Only records the answer. The change of frame waits for frameItselfIfRefused(), which runs after
// the dispatch, as it destroys the very object that is reporting here.
void decorationConfigure(void* data, zxdg_toplevel_decoration_v1*, std::uint32_t mode) {
    static_cast<WaylandWindow::State*>(data)->framedByCompositor =
        mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
}
constexpr zxdg_toplevel_decoration_v1_listener decorationListener{decorationConfigure};

// --- libdecor, which frames the window itself -----------------------------------------------

void decorError(libdecor* context, libdecor_error, const char* message) {
    (void)context;
    // Said after the dispatch that brought it: no exception crosses libdecor's C.
    std::fprintf(stderr, "mirtok-calculator: libdecor: %s\n", message);
}
// Zeroed first so that unused slots are null, and not const because libdecor takes a plain pointer
// to it.
libdecor_interface decorInterface = [] {
    libdecor_interface i{};
    i.error = decorError;
    return i;
}();

// libdecor's counterpart of the xdg configure pair. A size is taken only when the window is
// maximized or fullscreen; otherwise zeros go to applySize(), which then falls back on the stage's
// size. Committing the frame with the configuration is what acknowledges it.
void frameConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
    auto& s = *static_cast<WaylandWindow::State*>(data);
    libdecor_window_state windowState = LIBDECOR_WINDOW_STATE_NONE;
    const bool filled =
        libdecor_configuration_get_window_state(configuration, &windowState) &&
        (windowState & (LIBDECOR_WINDOW_STATE_MAXIMIZED | LIBDECOR_WINDOW_STATE_FULLSCREEN));
    int width = 0;
    int height = 0;
    if (!filled ||
        !libdecor_configuration_get_content_size(configuration, frame, &width, &height)) {
        width = 0;
        height = 0;
    }
    s.applySize(width, height, filled);
    if ((windowState & LIBDECOR_WINDOW_STATE_MAXIMIZED) &&
        !(windowState & LIBDECOR_WINDOW_STATE_FULLSCREEN)) {
        // Only a kiosk maximizes a window of one size, to its whole screen (cage): libdecor
        // would frame it there with a title bar. Fullscreen it has none, and the same size.
        libdecor_frame_set_fullscreen(frame, nullptr);
    }
    // Uses the size that applySize() has just settled, so the frame fits the content the next
    // picture will have.
    libdecor_state* state = libdecor_state_new(s.width, s.height);
    libdecor_frame_commit(frame, state, configuration);
    libdecor_state_free(state);
    // The frame libdecor drew for it shows only with the window's next commit.
    if (s.shownWidth > 0) {
        wl_surface_commit(s.surface);
    }
}
void frameClose(libdecor_frame*, void* data) {
    static_cast<WaylandWindow::State*>(data)->events.close();
}
// libdecor asks for the window's commit, which shows the frame it drew. libdecor 0.1 damages
// each part of the frame only after committing it, so a part's damage goes with its next
// drawing: a part drawn anew at a larger scale (as the window enters a denser output) would be
// shown only as far as its previous, smaller picture reached. Drawing the frame once more
// commits the whole damage first; a passing change of title is what makes libdecor draw it.
void frameCommit(libdecor_frame* frame, void* data) {
    auto& s = *static_cast<WaylandWindow::State*>(data);
    if (s.committingFrame) {
        return;  // those drawings ask again; the commit below answers all of them
    }
    s.committingFrame = true;
    libdecor_frame_set_title(frame, (s.title + " ").c_str());
    libdecor_frame_set_title(frame, s.title.c_str());
    s.committingFrame = false;
    wl_surface_commit(s.surface);
}
void frameDismissPopup(libdecor_frame*, const char*, void*) {}
libdecor_frame_interface frameInterface = [] {
    libdecor_frame_interface i{};
    i.configure = frameConfigure;
    i.close = frameClose;
    i.commit = frameCommit;
    i.dismiss_popup = frameDismissPopup;
    return i;
}();

// --- the seat -------------------------------------------------------------------------------

void pointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                  wl_fixed_t y) {
    auto& s = *static_cast<WaylandWindow::State*>(data);
    if (surface != s.surface) {
        return;  // libdecor's frame: its own
    }
    // Entering gives the position as well, so a press without any motion before it still has the
    // right place.
    s.pointerIn = true;
    s.pointerSerial = serial;
    s.pointerX = wl_fixed_to_double(x);
    s.pointerY = wl_fixed_to_double(y);
    s.setCursor();
}
void pointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface* surface) {
    auto& s = *static_cast<WaylandWindow::State*>(data);
    if (surface == s.surface) {
        s.pointerIn = false;
    }
}
// Motion names no surface, so positions over libdecor's frame may land here too; pointerIn keeps
// presses there from reaching the game.
void pointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto& s = *static_cast<WaylandWindow::State*>(data);
    s.pointerX = wl_fixed_to_double(x);
    s.pointerY = wl_fixed_to_double(y);
}
void pointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t time, std::uint32_t button,
                   std::uint32_t state) {
    static_cast<WaylandWindow::State*>(data)->pointerButton(time, button, state);
}
void pointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void pointerFrame(void*, wl_pointer*) {}
void pointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void pointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void pointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
// Bound at version 5: the later events do not come.
constexpr wl_pointer_listener pointerListener = [] {
    wl_pointer_listener l{};
    l.enter = pointerEnter;
    l.leave = pointerLeave;
    l.motion = pointerMotion;
    l.button = pointerButton;
    l.axis = pointerAxis;
    l.frame = pointerFrame;
    l.axis_source = pointerAxisSource;
    l.axis_stop = pointerAxisStop;
    l.axis_discrete = pointerAxisDiscrete;
    return l;
}();

void keyboardKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                    std::uint32_t size) {
    static_cast<WaylandWindow::State*>(data)->keymapFrom(format, fd, size);
}
void keyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
// After the focus is gone the key's release goes elsewhere, and the repeat would otherwise run on.
void keyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
    static_cast<WaylandWindow::State*>(data)->repeat.stop();
}
void keyboardKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                 std::uint32_t state) {
    static_cast<WaylandWindow::State*>(data)->key(key, state);
}
// The compositor does the counting of modifiers and sends the result, so the state is overwritten
// rather than fed single keys. The group goes in as the locked layout, with the other two layout
// arguments zero. Before a usable keymap there is no state to update.
void keyboardModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                       std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    auto& s = *static_cast<WaylandWindow::State*>(data);
    if (s.keys) {
        xkb_state_update_mask(s.keys, depressed, latched, locked, 0, 0, group);
    }
}
void keyboardRepeat(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
    auto& s = *static_cast<WaylandWindow::State*>(data);
    s.repeat.setRate(int(rate), int(delay));
}
constexpr wl_keyboard_listener keyboardListener{keyboardKeymap, keyboardEnter,     keyboardLeave,
                                                keyboardKey,    keyboardModifiers, keyboardRepeat};

}  // namespace

// Sent again whenever a device comes or goes, with the full set each time. Comparing it with what
// is already held makes a repeated event harmless and gets or destroys only what changed.
void WaylandWindow::State::seatCapabilities(std::uint32_t capabilities) {
    const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    const bool hasKeyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (hasPointer && !pointer) {
        pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(pointer, &pointerListener, this);
    } else if (!hasPointer && pointer) {
        wl_pointer_destroy(pointer);
        pointer = nullptr;
        pointerIn = false;
    }
    if (hasKeyboard && !keyboard) {
        keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(keyboard, &keyboardListener, this);
    } else if (!hasKeyboard && keyboard) {
        wl_keyboard_destroy(keyboard);
        keyboard = nullptr;
    }
}

// Presses outside the game's own surface are dropped. The event carries window points, which the
// receiver shifts to the stage.
void WaylandWindow::State::pointerButton(std::uint32_t time, std::uint32_t button,
                                         std::uint32_t state) {
    if (!pointerIn) {
        return;
    }
    session::InputEvent e;
    const bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
    e.kind = down ? session::InputEvent::Kind::MouseDown : session::InputEvent::Kind::MouseUp;
    e.button = buttonFor(button);
    // Only a press moves the click counter; a release reports 1 whatever the count of its press.
    e.clicks = down ? clicks.press(button, time, pointerX, pointerY) : 1;
    e.at = {pointerX, pointerY};
    events.input(e);
}

// Looks the key up under the present layout and modifiers, so nothing can be sent before a keymap
// has arrived. Keys the game does not tell apart still go out, with code 0.
void WaylandWindow::State::key(std::uint32_t key, std::uint32_t state) {
    if (!keys) {
        return;
    }
    session::InputEvent e;
    e.kind = state == WL_KEYBOARD_KEY_STATE_PRESSED ? session::InputEvent::Kind::KeyDown
                                                    : session::InputEvent::Kind::KeyUp;
    // evdev's codes are xkb's less 8.
    e.keyCode = keyCodeFor(xkb_state_key_get_one_sym(keys, key + 8));
    e.alt = xkb_state_mod_name_is_active(keys, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
    if (e.kind == session::InputEvent::Kind::KeyDown) {
        // The keymap says which keys repeat; modifiers usually do not. A press of such a key still
        // ends the repeat of the one held before, as KeyRepeat follows only the latest key.
        repeat.pressed(key, xkb_keymap_key_repeats(keymap, key + 8), clock.nowMs());
        repeatPress = e;
    } else {
        repeat.released(key);
    }
    events.input(e);
}

// At most one repeat for each wait, however late it returns, because take() reckons the next from
// the present time.
void WaylandWindow::State::repeatDueKeys() {
    if (repeat.take(clock.nowMs())) {
        events.input(repeatPress);
    }
}

// The descriptor belongs to this call and is closed on each path; the mapping stays valid after
// that. The new keymap is compiled before the old one is let go, so a text that does not compile
// leaves the keyboard working as before.
void WaylandWindow::State::keymapFrom(std::uint32_t format, int fd, std::uint32_t size) {
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) {
        return;
    }
    if (!xkb) {
        xkb = xkb_context_new(static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES |
                                                             XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    }
    // The length is found with strnlen because the size the compositor gives counts the closing
    // zero byte, while a text without one must not be read past the mapping.
    xkb_keymap* map =
        xkb ? xkb_keymap_new_from_buffer(xkb, static_cast<const char*>(text),
                                         strnlen(static_cast<const char*>(text), size),
                                         XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS)
            : nullptr;
    munmap(text, size);
    if (!map) {
        return;  // the old one, if any, stands
    }
    if (keys) {
        xkb_state_unref(keys);
    }
    if (keymap) {
        xkb_keymap_unref(keymap);
    }
    // The state is tied to its keymap, so both are replaced together. It starts with no modifiers
    // held until the next modifiers event.
    keymap = map;
    keys = xkb_state_new(keymap);
}

// Run on entering the window and when the picture's scale changes. It does nothing while the
// pointer is elsewhere, as the compositor takes a cursor only from the client under the pointer;
// the next enter event makes up for it.
void WaylandWindow::State::setCursor() {
    if (!pointer || !pointerIn) {
        return;
    }
    // Cursor buffers take whole scales only, so 1.25 rounds up to 2 and a 24-point cursor is
    // loaded at 48 pixels.
    const int scale = std::max(1, int(std::ceil(this->scale())));
    // Loading a theme reads files, so it is kept until the scale changes.
    if (!cursorTheme || cursorThemeScale != scale) {
        if (cursorTheme) {
            wl_cursor_theme_destroy(cursorTheme);
        }
        const char* size = std::getenv("XCURSOR_SIZE");
        // An XCURSOR_SIZE that is missing, not a number or not above zero gives 24.
        const int points = size && std::atoi(size) > 0 ? std::atoi(size) : 24;
        cursorTheme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), points * scale, shm);
        cursorThemeScale = scale;
    }
    wl_cursor* cursor = nullptr;
    if (cursorTheme) {
        // Themes differ in what they call the plain arrow, hence the second name.
        cursor = wl_cursor_theme_get_cursor(cursorTheme, "default");
        if (!cursor) {
            cursor = wl_cursor_theme_get_cursor(cursorTheme, "left_ptr");
        }
    }
    if (!cursor || cursor->image_count == 0) {
        return;  // the compositor's own stays
    }
    wl_cursor_image* image = cursor->images[0];
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (!buffer) {
        return;
    }
    if (!cursorSurface) {
        cursorSurface = wl_compositor_create_surface(compositor);
    }
    // A picture that the scale does not divide is shown at 1 instead, larger.
    const int bufferScale = (image->width % scale == 0 && image->height % scale == 0) ? scale : 1;
    wl_surface_set_buffer_scale(cursorSurface, bufferScale);
    wl_surface_attach(cursorSurface, buffer, 0, 0);
    wl_surface_damage_buffer(cursorSurface, 0, 0, int(image->width), int(image->height));
    wl_surface_commit(cursorSurface);
    // The hotspot is in points of the cursor surface, not pixels of the picture: 8 pixels at a
    // buffer scale of 2 is 4.
    wl_pointer_set_cursor(pointer, pointerSerial, cursorSurface,
                          int(image->hotspot_x) / bufferScale, int(image->hotspot_y) / bufferScale);
}

// Takes the most exact source that has spoken: the fractional scale, then the surface's preferred
// whole scale, then the largest scale among the outputs it is on. Before any of these the guess
// from connect() serves, so the result is never zero.
double WaylandWindow::State::scale() const {
    if (usesFractionalScale() && fractionalScale120 > 0) {
        return fractionalScale120 / 120.0;
    }
    if (preferredScale > 0) {
        return preferredScale;
    }
    int largest = 0;
    for (wl_output* output : entered) {
        const auto it = outputScales.find(output);
        // An output that has not yet told its scale counts as 1.
        largest = std::max(largest, it == outputScales.end() ? 1 : it->second);
    }
    return largest > 0 ? largest : guessedScale;
}

// Filled at 1920 by 1080 gives exactly that; 800 by 600 without being filled still gives the
// stage's size. Either way the window counts as configured, which opens the way for the first
// picture.
void WaylandWindow::State::applySize(int w, int h, bool filled) {
    // A window of one size: the compositor's only where it fills the screen with it (a
    // kiosk's maximize), where the stage is then centred.
    const bool theirs = filled && w > 0 && h > 0;
    width = theirs ? w : stageWidth;
    height = theirs ? h : stageHeight;
    configured = true;
}

// Connects, gathers the globals and checks that the three the window cannot do without are there.
// Any failure is thrown as a StartupError, and the destructor then releases what was already made.
void WaylandWindow::State::connect() {
    display = wl_display_connect(nullptr);
    if (!display) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        throw host::StartupError(std::string("cannot reach the Wayland display") +
                                 (name ? std::string(" \"") + name + "\"" : std::string()) + ": " +
                                 std::strerror(errno));
    }
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, this);
    // The first round trip brings the globals, the second what the outputs and seat say.
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
        throw host::StartupError("the Wayland compositor broke the connection at once");
    }
    if (!compositor || !shm || !wmBase) {
        throw host::StartupError(
            "the Wayland compositor offers no window of the kind the game shows (it lacks "
            "wl_compositor 4, wl_shm or xdg_wm_base)");
    }
    // Starting from the densest output means the first picture is more likely too sharp than too
    // coarse, until the surface learns where it is.
    for (const auto& [output, scale] : outputScales) {
        guessedScale = std::max(guessedScale, scale);
    }
}

// Makes the surface and its attachments, then gives it a frame by one of two routes. Nothing is
// shown yet: show() sends the first request for a configure.
void WaylandWindow::State::makeWindow() {
    surface = wl_compositor_create_surface(compositor);
    wl_surface_add_listener(surface, &surfaceListener, this);
    // Taken only as a pair, since the scale is of no use without a viewport to size the buffer in
    // points.
    if (fractionalScales && viewporter) {
        fractionalScale =
            wp_fractional_scale_manager_v1_get_fractional_scale(fractionalScales, surface);
        wp_fractional_scale_v1_add_listener(fractionalScale, &fractionalListener, this);
        viewport = wp_viewporter_get_viewport(viewporter, surface);
    }
    canvas.emplace(shm);
    // Without a decoration manager there is nobody to ask for a title bar, so libdecor draws it
    // from the start.
    if (decorations) {
        makeToplevel();
    } else {
        makeLibdecorFrame();
    }
}

// The listeners and properties go on before the first commit, so the compositor knows the title,
// the identity and the fixed size when it answers with a configure.
void WaylandWindow::State::makeToplevel() {
    xdgSurface = xdg_wm_base_get_xdg_surface(wmBase, surface);
    xdg_surface_add_listener(xdgSurface, &xdgSurfaceListener, this);
    toplevel = xdg_surface_get_toplevel(xdgSurface);
    xdg_toplevel_add_listener(toplevel, &toplevelListener, this);
    xdg_toplevel_set_title(toplevel, title.c_str());
    xdg_toplevel_set_app_id(toplevel, appId.c_str());
    // One size, which even a tiling compositor floats.
    xdg_toplevel_set_min_size(toplevel, stageWidth, stageHeight);
    xdg_toplevel_set_max_size(toplevel, stageWidth, stageHeight);
    decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(decorations, toplevel);
    zxdg_toplevel_decoration_v1_add_listener(decoration, &decorationListener, this);
    // A request, not a command: decorationListener records the mode the compositor settles on.
    zxdg_toplevel_decoration_v1_set_mode(decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
}

// A compositor that offers decorations may still answer that the window draws its own: then
// libdecor frames it, made anew before its first picture (the answer comes with the first
// configure).
void WaylandWindow::State::frameItselfIfRefused() {
    // Nothing to do while the compositor frames the window, when libdecor already does, or once a
    // picture has been shown. Clearing `decoration` below also makes a second call return here.
    if (framedByCompositor || !decoration || shownWidth > 0) {
        return;
    }
    // The protocol wants these undone from the outside in: decoration, toplevel, then xdg_surface.
    // The wl_surface itself stays, with its canvas and scale objects, and is handed to libdecor.
    zxdg_toplevel_decoration_v1_destroy(decoration);
    decoration = nullptr;
    xdg_toplevel_destroy(toplevel);
    toplevel = nullptr;
    xdg_surface_destroy(xdgSurface);
    xdgSurface = nullptr;
    // The configure that came belonged to the toplevel now gone, so pictures wait for libdecor's
    // first one.
    configured = false;
    makeLibdecorFrame();
    // Mapped here because show() has already run and saw no frame then.
    libdecor_frame_map(frame);
}

// Also serves as the fallback after a refusal, so it relies only on the display and the surface
// being there. Equal minimum and maximum sizes, with resizing taken away, hold the window to the
// stage's size.
void WaylandWindow::State::makeLibdecorFrame() {
    decor = libdecor_new(display, &decorInterface);
    if (!decor) {
        throw host::StartupError("libdecor cannot frame the window");
    }
    frame = libdecor_decorate(decor, surface, &frameInterface, this);
    if (!frame) {
        throw host::StartupError("libdecor cannot frame the window");
    }
    libdecor_frame_set_title(frame, title.c_str());
    libdecor_frame_set_app_id(frame, appId.c_str());
    libdecor_frame_set_min_content_size(frame, stageWidth, stageHeight);
    libdecor_frame_set_max_content_size(frame, stageWidth, stageHeight);
    libdecor_frame_unset_capabilities(frame, LIBDECOR_ACTION_RESIZE);
}

// Takes things down with dependents before what they depend on, the connection last. Each check
// for null matters, as a constructor that throws half way leaves some of them unmade.
WaylandWindow::State::~State() {
    if (frameDone) {
        wl_callback_destroy(frameDone);
    }
    // Done by hand because members are destroyed after this body, by which time the connection
    // that the buffers belong to would be closed.
    canvas.reset();
    if (cursorSurface) {
        wl_surface_destroy(cursorSurface);
    }
    if (cursorTheme) {
        wl_cursor_theme_destroy(cursorTheme);
    }
    if (keys) {
        xkb_state_unref(keys);
    }
    if (keymap) {
        xkb_keymap_unref(keymap);
    }
    if (xkb) {
        xkb_context_unref(xkb);
    }
    if (pointer) {
        wl_pointer_destroy(pointer);
    }
    if (keyboard) {
        wl_keyboard_destroy(keyboard);
    }
    // The frame goes before its libdecor context, and both before the surface they decorate.
    if (frame) {
        libdecor_frame_unref(frame);
    }
    if (decor) {
        libdecor_unref(decor);
    }
    if (decoration) {
        zxdg_toplevel_decoration_v1_destroy(decoration);
    }
    if (toplevel) {
        xdg_toplevel_destroy(toplevel);
    }
    if (xdgSurface) {
        xdg_surface_destroy(xdgSurface);
    }
    if (viewport) {
        wp_viewport_destroy(viewport);
    }
    if (fractionalScale) {
        wp_fractional_scale_v1_destroy(fractionalScale);
    }
    if (surface) {
        wl_surface_destroy(surface);
    }
    for (const auto& [name, output] : outputsByName) {
        wl_output_destroy(output);
    }
    if (seat) {
        wl_seat_destroy(seat);
    }
    if (viewporter) {
        wp_viewporter_destroy(viewporter);
    }
    if (fractionalScales) {
        wp_fractional_scale_manager_v1_destroy(fractionalScales);
    }
    if (decorations) {
        zxdg_decoration_manager_v1_destroy(decorations);
    }
    if (wmBase) {
        xdg_wm_base_destroy(wmBase);
    }
    if (shm) {
        wl_shm_destroy(shm);
    }
    if (compositor) {
        wl_compositor_destroy(compositor);
    }
    if (registry) {
        wl_registry_destroy(registry);
    }
    if (display) {
        // Sends the destroy requests still queued, since disconnecting does not flush them.
        wl_display_flush(display);
        wl_display_disconnect(display);
    }
}

// --- the window -----------------------------------------------------------------------------

WaylandWindow::WaylandWindow(const std::string& title, const std::string& appId,
                             WindowEvents events)
    : state_(std::make_unique<State>()) {
    state_->title = title;
    state_->appId = appId;
    state_->events = std::move(events);
    // If this or the next call throws, state_ is already a complete member, so its destructor
    // still cleans up.
    state_->connect();
    state_->makeWindow();
}

WaylandWindow::~WaylandWindow() = default;

// The window appears only later, with the first picture; this just starts the exchange that leads
// to it.
void WaylandWindow::show() {
    State& s = *state_;
    if (s.frame) {
        libdecor_frame_map(s.frame);
    } else {
        // The first commit, without a picture, asks for the first configure.
        wl_surface_commit(s.surface);
    }
    wl_display_flush(s.display);
}

// Sleeps until the compositor speaks, the extra descriptor has input or the time is up, and
// delivers what came to the listeners before it returns. The result tells only whether the extra
// descriptor is readable; its bytes are left unread. A broken connection throws.
bool WaylandWindow::wait(int timeoutMs, int extraFd) {
    wl_display* d = state_->display;
    // A held key can shorten the sleep but not lengthen it: with 30 ms to the next repeat, a
    // timeout of 100 becomes 30, and so does a negative one, which means no limit. Rounding up
    // avoids waking just short of the due time.
    if (const std::optional<double> due = state_->repeat.dueMs()) {
        const int repeatMs = std::max(0, int(std::ceil(*due - state_->clock.nowMs())));
        timeoutMs = timeoutMs < 0 ? repeatMs : std::min(timeoutMs, repeatMs);
    }
    // Fails while events are still queued, so they are delivered first; otherwise poll could sleep
    // on events that were read already. Once it succeeds, a read or a cancel must follow on every
    // path.
    while (wl_display_prepare_read(d) != 0) {
        if (wl_display_dispatch_pending(d) < 0) {
            throw std::runtime_error("the Wayland connection broke");
        }
    }
    const bool flushed = wl_display_flush(d) >= 0 || errno == EAGAIN;
    pollfd fds[2] = {{wl_display_get_fd(d), short(POLLIN | (flushed ? 0 : POLLOUT)), 0},
                     {extraFd, POLLIN, 0}};
    // A negative extraFd is left out of the set, so only the compositor is waited for.
    int ready = poll(fds, extraFd >= 0 ? 2 : 1, timeoutMs);
    // An interrupting signal is no failure. It passes on as though nothing were ready, and a quit
    // byte written by its handler is seen by the next wait.
    if (ready < 0 && errno != EINTR) {
        wl_display_cancel_read(d);
        throw std::runtime_error(std::string("cannot wait for the compositor: ") +
                                 std::strerror(errno));
    }
    if (ready > 0 && (fds[0].revents & POLLIN)) {
        if (wl_display_read_events(d) < 0) {
            throw std::runtime_error("the Wayland connection broke");
        }
    } else {
        wl_display_cancel_read(d);
    }
    // The events just read reach the listeners here, so input and close calls run inside this
    // line.
    if (wl_display_dispatch_pending(d) < 0 ||
        (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP)))) {
        throw std::runtime_error("the Wayland connection broke");
    }
    // Outside the dispatch, so no listener is running on the objects this may destroy.
    state_->frameItselfIfRefused();
    state_->repeatDueKeys();
    return ready > 0 && extraFd >= 0 && (fds[1].revents & POLLIN);
}

// Needs the compositor's configure, its call for a new frame after the last picture, and a buffer
// it is not reading. All three arrive as events, so a caller that finds this false has only to
// wait again.
bool WaylandWindow::canPresent() const {
    return state_->configured && !state_->frameDone && state_->canvas->ready();
}

// Each side is rounded to the nearest pixel: 333 points at 1.25 is 416.25, so 416.
host::CanvasPixels WaylandWindow::pixels() const {
    const State& s = *state_;
    const double scale = s.scale();
    return {int(std::lround(s.width * scale)), int(std::lround(s.height * scale)), scale};
}

// True before the first picture too, since the shown scale starts at 0. It has the caller draw
// everything, which the canvas needs as a new size starts from an unfilled picture.
bool WaylandWindow::pictureLost() const {
    const State& s = *state_;
    const host::CanvasPixels now = pixels();
    return now.perPoint != s.shownScale || now.width != s.shownWidth || now.height != s.shownHeight;
}

int WaylandWindow::width() const {
    return state_->width;
}

int WaylandWindow::height() const {
    return state_->height;
}

// Call it only when canPresent() holds: it needs a free buffer and overwrites the pointer to the
// frame callback. Buffer, scale and callback request are all pending state that the single commit
// puts into effect together.
void WaylandWindow::present(const host::StagePainter::Draw& draw,
                            std::span<const render::PixelRect> changed) {
    State& s = *state_;
    const host::CanvasPixels now = pixels();
    s.canvas->attach(s.surface, now.width, now.height, draw, changed);
    // With a viewport the buffer's scale stays 1 and the destination gives the size in points,
    // even when the scale happens to be whole.
    if (s.usesFractionalScale()) {
        wp_viewport_set_destination(s.viewport, s.width, s.height);
    } else {
        // Without fractional scaling scale() returns only whole numbers, so the cast loses
        // nothing.
        wl_surface_set_buffer_scale(s.surface, int(now.perPoint));
    }
    // Must come before the commit, which is what ties the callback to this picture.
    s.frameDone = wl_surface_frame(s.surface);
    wl_callback_add_listener(s.frameDone, &frameListener, &s);
    wl_surface_commit(s.surface);
    if (now.perPoint != s.shownScale) {
        s.shownScale = now.perPoint;
        s.setCursor();  // the cursor at the new scale too
    }
    // Recorded last, as pictureLost() compares the next picture with these. A width above zero
    // also tells the rest of the code that a picture has been shown.
    s.shownWidth = now.width;
    s.shownHeight = now.height;
}

}  // namespace mirtok::wayland
