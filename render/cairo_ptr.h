#pragma once
// Cairo's objects owned, so that an exception between making and freeing one leaks nothing,
// and the saved drawing state that is put back however a drawing step ends.

#include <memory>

#include <cairo.h>

namespace mirtok::render {

struct CairoDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

using CairoContext = std::unique_ptr<cairo_t, CairoDeleter>;
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoDeleter>;

// cairo_save on construction, cairo_restore on destruction.
class SavedState {
  public:
    explicit SavedState(cairo_t* cr) : cr_(cr) { cairo_save(cr_); }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;
    ~SavedState() { cairo_restore(cr_); }

  private:
    cairo_t* cr_;
};

}  // namespace mirtok::render
