#pragma once
// A PNG writer for builds whose Cairo has no libpng (the wasm build): 8-bit RGB, stored
// without compression, which every PNG reader takes.

#include <string>

#include <cairo.h>

namespace mirtok::render {

// Writes an RGB24 image surface; false, with nothing written, where the file cannot be.
bool writeRgbPng(cairo_surface_t* surface, const std::string& path);

}  // namespace mirtok::render
