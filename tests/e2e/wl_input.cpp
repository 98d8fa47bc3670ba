// wl-input: a virtual pointer and a virtual keyboard on a Wayland compositor's seat, driven
// by lines on standard input, each answered "ok" once the compositor has taken it in.
//
//   wl-input WIDTH HEIGHT       the output layout's size in points, where clicks are aimed
//     move X Y                  the pointer to the layout point (X, Y)
//     click X Y [left|right]    moved there, pressed and released
//     key KEY[+KEY...]          e.g. Tab, shift+Tab, Escape: pressed in order, released back
//     layout WIDTH HEIGHT       the layout's new size, once an output came or went
//
// The compositor's seat has a pointer only while a client provides one, so this one stays for
// the whole test and is started before the game, which then finds the pointer at once. The
// keyboard carries a whole compiled keymap (evdev rules, pc105, us): clients compile what
// they are sent, and SDL 2.26 is known to crash on a minimal one.

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
};

void announce(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto& g = *static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g.seat) {
        g.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        g.pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        g.keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

void withdraw(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener{announce, withdraw};

uint32_t nowMs() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

template <auto Free>
struct Deleter {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};
using Context = std::unique_ptr<xkb_context, Deleter<xkb_context_unref>>;
using Keymap = std::unique_ptr<xkb_keymap, Deleter<xkb_keymap_unref>>;
using State = std::unique_ptr<xkb_state, Deleter<xkb_state_unref>>;

// The keyboard: a compiled keymap handed over in a sealed memory file, and the modifier state
// the compositor is told after each key.
class Keyboard {
  public:
    Keyboard(zwp_virtual_keyboard_v1* device, xkb_keymap* keymap)
        : device_(device), keymap_(keymap), state_(xkb_state_new(keymap)) {}

    bool sendKeymap() {
        std::unique_ptr<char, Deleter<std::free>> text(
            xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1));
        if (!text) {
            return false;
        }
        const size_t size = std::strlen(text.get()) + 1;
        const int fd = memfd_create("wl-input-keymap", MFD_CLOEXEC);
        if (fd < 0 || write(fd, text.get(), size) != static_cast<ssize_t>(size)) {
            return false;
        }
        zwp_virtual_keyboard_v1_keymap(device_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       static_cast<uint32_t>(size));
        close(fd);
        return true;
    }

    // The key whose first level gives the keysym; 0 when none does.
    xkb_keycode_t keycodeOf(const std::string& name) const {
        const std::string alias = name == "shift"  ? "Shift_L"
                                  : name == "ctrl" ? "Control_L"
                                  : name == "alt"  ? "Alt_L"
                                                   : name;
        const xkb_keysym_t wanted = xkb_keysym_from_name(alias.c_str(), XKB_KEYSYM_NO_FLAGS);
        if (wanted == XKB_KEY_NoSymbol) {
            return 0;
        }
        for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap_);
             k <= xkb_keymap_max_keycode(keymap_); ++k) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap_, k, 0, 0, &syms) == 1 &&
                syms[0] == wanted) {
                return k;
            }
        }
        return 0;
    }

    void key(xkb_keycode_t code, bool down) {
        // Wayland carries evdev codes, which XKB numbers from 8.
        zwp_virtual_keyboard_v1_key(
            device_, nowMs(), code - 8,
            down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        xkb_state_update_key(state_.get(), code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        zwp_virtual_keyboard_v1_modifiers(
            device_, xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_DEPRESSED),
            xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_LATCHED),
            xkb_state_serialize_mods(state_.get(), XKB_STATE_MODS_LOCKED),
            xkb_state_serialize_layout(state_.get(), XKB_STATE_LAYOUT_EFFECTIVE));
    }

  private:
    zwp_virtual_keyboard_v1* device_;
    xkb_keymap* keymap_;
    State state_;
};

struct Extent {
    uint32_t width, height;
};

void move(zwlr_virtual_pointer_v1* pointer, Extent layout, uint32_t x, uint32_t y) {
    zwlr_virtual_pointer_v1_motion_absolute(pointer, nowMs(), x, y, layout.width, layout.height);
    zwlr_virtual_pointer_v1_frame(pointer);
}

void click(zwlr_virtual_pointer_v1* pointer, Extent layout, uint32_t x, uint32_t y,
           uint32_t button) {
    move(pointer, layout, x, y);
    zwlr_virtual_pointer_v1_button(pointer, nowMs(), button, WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(pointer);
    zwlr_virtual_pointer_v1_button(pointer, nowMs(), button, WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer);
}

// One command line; an error text, empty when it was sent.
std::string run(const std::string& line, zwlr_virtual_pointer_v1* pointer, Extent& layout,
                Keyboard& keyboard) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "layout") {
        long width = 0, height = 0;
        in >> width >> height;
        if (width <= 0 || height <= 0) {
            return "layout WIDTH HEIGHT";
        }
        layout = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
        return {};
    }
    if (verb == "move" || verb == "click") {
        long x = -1, y = -1;
        std::string button = "left";
        in >> x >> y >> button;
        if (x < 0 || y < 0 || x >= layout.width || y >= layout.height ||
            (button != "left" && button != "right")) {
            return verb + " X Y" + (verb == "click" ? " [left|right]" : "") + " within the layout";
        }
        const auto px = static_cast<uint32_t>(x), py = static_cast<uint32_t>(y);
        if (verb == "move") {
            move(pointer, layout, px, py);
        } else {
            click(pointer, layout, px, py, button == "left" ? BTN_LEFT : BTN_RIGHT);
        }
        return {};
    }
    if (verb == "key") {
        std::string chord;
        in >> chord;
        std::vector<xkb_keycode_t> codes;
        std::istringstream parts(chord);
        for (std::string part; std::getline(parts, part, '+');) {
            const xkb_keycode_t code = keyboard.keycodeOf(part);
            if (!code) {
                return "no key gives " + part;
            }
            codes.push_back(code);
        }
        if (codes.empty()) {
            return "key KEY[+KEY...]";
        }
        for (const xkb_keycode_t code : codes) {
            keyboard.key(code, true);
        }
        for (auto c = codes.rbegin(); c != codes.rend(); ++c) {
            keyboard.key(*c, false);
        }
        return {};
    }
    return "unknown command: " + line;
}

}  // namespace

int main(int argc, char** argv) {
    Extent layout{};
    if (argc != 3 || (layout.width = static_cast<uint32_t>(std::atol(argv[1]))) == 0 ||
        (layout.height = static_cast<uint32_t>(std::atol(argv[2]))) == 0) {
        std::cerr << "usage: wl-input WIDTH HEIGHT   (then click X Y [left|right] | key KEY)\n";
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::cerr << "wl-input: no Wayland display\n";
        return 1;
    }
    Globals g;
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, &g);
    wl_display_roundtrip(display);
    if (!g.seat || !g.pointers || !g.keyboards) {
        std::cerr << "wl-input: the compositor offers no seat, virtual pointer or virtual "
                     "keyboard\n";
        return 1;
    }
    Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    Keymap keymap(
        context ? xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS)
                : nullptr);
    if (!keymap) {
        std::cerr << "wl-input: cannot compile the us keymap (xkb-data installed?)\n";
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
    Keyboard keyboard(zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g.keyboards, g.seat),
                      keymap.get());
    if (!keyboard.sendKeymap() || wl_display_roundtrip(display) < 0) {
        std::cerr << "wl-input: the compositor refused the devices\n";
        return 1;
    }
    std::cout << "ready" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        const std::string error = run(line, pointer, layout, keyboard);
        if (wl_display_roundtrip(display) < 0) {
            std::cerr << "wl-input: the compositor closed the connection\n";
            return 1;
        }
        std::cout << (error.empty() ? "ok" : "error: " + error) << std::endl;
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_disconnect(display);
    return 0;
}
