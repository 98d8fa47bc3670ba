#pragma once
// What the Wayland compositor says of its outputs, asked before SDL starts.

namespace mirtok::host {

// The largest scale among the outputs of the compositor at WAYLAND_DISPLAY (the whole number
// Wayland gives clients; a fractional output reports the next one up); 1 where it cannot be
// reached.
int waylandOutputScale();

}  // namespace mirtok::host
