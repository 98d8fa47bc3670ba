// kwin-input: clicks of KWin's fake pointer, driven by lines on standard input, each answered
// "ok" once KWin has taken it in.
//
//   kwin-input
//     click X Y                 the pointer to the layout point (X, Y), left pressed, released
//
// KWin lets a client use fake input only when it was started with its permission checks off
// (KWIN_WAYLAND_NO_PERMISSION_CHECKS=1), as the test's own KWin is.

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "fake-input-client-protocol.h"

namespace {

void announce(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 3) {
        *static_cast<org_kde_kwin_fake_input**>(data) = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 3));
    }
}

void withdraw(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener{announce, withdraw};

// One command line; an error text, empty when it was sent.
std::string run(const std::string& line, org_kde_kwin_fake_input* input) {
    std::istringstream in(line);
    std::string verb;
    long x = -1, y = -1;
    in >> verb >> x >> y;
    if (verb != "click" || x < 0 || y < 0) {
        return "click X Y";
    }
    org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_int(int(x)),
                                                    wl_fixed_from_int(int(y)));
    org_kde_kwin_fake_input_button(input, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    org_kde_kwin_fake_input_button(input, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    return {};
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::cerr << "kwin-input: no Wayland display\n";
        return 1;
    }
    org_kde_kwin_fake_input* input = nullptr;
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, &input);
    wl_display_roundtrip(display);
    if (!input) {
        std::cerr << "kwin-input: the compositor offers no org_kde_kwin_fake_input 3\n";
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(input, "kwin-input", "the game's end-to-end tests");
    if (wl_display_roundtrip(display) < 0) {
        std::cerr << "kwin-input: the compositor refused fake input\n";
        return 1;
    }
    std::cout << "ready" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        const std::string error = run(line, input);
        if (wl_display_roundtrip(display) < 0) {
            std::cerr << "kwin-input: the compositor closed the connection\n";
            return 1;
        }
        std::cout << (error.empty() ? "ok" : "error: " + error) << std::endl;
    }
    org_kde_kwin_fake_input_destroy(input);
    wl_display_disconnect(display);
    return 0;
}
