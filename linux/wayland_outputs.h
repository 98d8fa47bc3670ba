#pragma once
// What the Wayland compositor offers, asked before SDL starts.

namespace mirtok::host {

struct WaylandCompositor {
    bool reached = false;  // WAYLAND_DISPLAY answered
    // A wl_seat: the keyboard and pointer a player plays with. SDL 2.26's Wayland driver
    // crashes in SDL_Init on a compositor without one (a headless one).
    bool seat = false;
    // The largest scale among its outputs (the whole number Wayland gives clients; a
    // fractional output reports the next one up).
    int largestScale = 1;
};

// The compositor at WAYLAND_DISPLAY; `reached` false, and the rest as if nothing were
// offered, where it cannot be reached.
WaylandCompositor waylandCompositor();

}  // namespace mirtok::host
