#pragma once
// The window's pixels in memory shared with the compositor (wl_shm), two buffers so that one
// can be drawn while the compositor still reads the other. Cairo draws only what changed, into
// a buffer brought up to the last picture first: it takes from the buffer shown last only what
// changed since it was shown itself.

#include <memory>
#include <span>
#include <vector>

#include <wayland-client.h>

#include "render/pixel_rect.h"
#include "sdl/stage_painter.h"

namespace mirtok::wayland {

class ShmCanvas {
  public:
    explicit ShmCanvas(wl_shm* shm);
    ShmCanvas(const ShmCanvas&) = delete;
    ShmCanvas& operator=(const ShmCanvas&) = delete;
    ~ShmCanvas();

    // Whether a buffer is free to draw the next picture into.
    bool ready() const;
    // Draws the picture of `width` x `height` pixels where `changed`, and attaches the buffer
    // that then holds it to `surface`, damaged there. Throws std::runtime_error where the
    // memory cannot be had. A new size starts from white and takes the whole picture.
    void attach(wl_surface* surface, int width, int height, const host::StagePainter::Draw& draw,
                std::span<const render::PixelRect> changed);

  private:
    struct Buffer;
    void resize(int width, int height);
    static void released(void* data, wl_buffer* buffer);

    wl_shm* shm_;
    int width_ = 0;
    int height_ = 0;
    Buffer* last_ = nullptr;  // the one that holds the last picture
    std::vector<std::unique_ptr<Buffer>> buffers_;
};

}  // namespace mirtok::wayland
