/*
 * Opens a short-lived connection to the Wayland compositor, notes what it advertises, and closes
 * it again. The registry callbacks record a seat and bind the outputs; each output's scale event
 * then raises the shared maximum. Callbacks run only inside the two round trips, and all write to
 * one Outputs object on the caller's stack.
 */
#include "linux/wayland_outputs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <wayland-client.h>

namespace mirtok::host {

namespace {

struct Outputs {
    std::vector<std::unique_ptr<wl_output, decltype(&wl_output_destroy)>> bound;
    WaylandCompositor compositor;
};

void geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
              std::int32_t, const char*, const char*, std::int32_t) {}
void mode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void done(void*, wl_output*) {}
void scale(void* data, wl_output*, std::int32_t factor) {
    auto& outputs = *static_cast<Outputs*>(data);
    outputs.compositor.largestScale =
        std::max(outputs.compositor.largestScale, static_cast<int>(factor));
}

void text(void*, wl_output*, const char*) {}

// The two text entries fill the name and description slots, which belong to later protocol
// versions than the 2 bound below.
constexpr wl_output_listener outputListener{geometry, mode, done, scale, text, text};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
    auto& outputs = *static_cast<Outputs*>(data);
    // The advertisement alone answers the question, so the seat is never bound.
    if (std::strcmp(interface, wl_seat_interface.name) == 0) {
        outputs.compositor.seat = true;
        return;
    }
    // Version 2 brought the scale event.
    if (std::strcmp(interface, wl_output_interface.name) != 0 || version < 2) {
        return;
    }
    auto* output =
        static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
    outputs.bound.emplace_back(output, wl_output_destroy);
    wl_output_add_listener(output, &outputListener, &outputs);
}

void globalRemove(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener registryListener{global, globalRemove};

}  // namespace

WaylandCompositor waylandCompositor() {
    const std::unique_ptr<wl_display, decltype(&wl_display_disconnect)> display(
        wl_display_connect(nullptr), wl_display_disconnect);
    if (!display) {
        return {};
    }
    // Declared after the display and before the registry: destruction runs in reverse, so every
    // proxy is destroyed while the connection is still open.
    Outputs outputs;
    const std::unique_ptr<wl_registry, decltype(&wl_registry_destroy)> registry(
        wl_display_get_registry(display.get()), wl_registry_destroy);
    wl_registry_add_listener(registry.get(), &registryListener, &outputs);
    // The first round trip brings the outputs, the second what each says of itself.
    if (wl_display_roundtrip(display.get()) < 0 || wl_display_roundtrip(display.get()) < 0) {
        return {};
    }
    // Set only after both round trips succeed; a failure returns a fresh default, dropping even a
    // seat already seen.
    outputs.compositor.reached = true;
    return outputs.compositor;
}

}  // namespace mirtok::host
