/*
 * Keeps the window's picture in two shared-memory buffers and hands them to the compositor in
 * turn. Each attach call picks a buffer that the compositor is not reading, brings it level with
 * the last picture by copying the rectangles it missed, lets the caller's function draw over that,
 * and attaches it to the surface with its damage. The busy flag is raised on attach and lowered by
 * the compositor's release event, so the Wayland connection must be dispatched between pictures.
 * The caller asks ready() first and commits the surface itself afterwards.
 */
#include "linux/wayland/shm_canvas.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "render/cairo_ptr.h"

namespace mirtok::wayland {

// Owns both the protocol object and the mapping. The release listener holds this object's address,
// so it lives behind a unique_ptr and is never copied or moved.
struct ShmCanvas::Buffer {
    wl_buffer* buffer = nullptr;
    unsigned char* pixels = nullptr;
    std::size_t bytes = 0;
    bool busy = false;  // the compositor reads it
    bool blank = true;  // never drawn: its pages not yet touched
    // What changed in the picture since this buffer last took it; all of it when new.
    std::vector<render::PixelRect> stale;

    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() {
        if (buffer) {
            wl_buffer_destroy(buffer);
        }
        if (pixels) {
            munmap(pixels, bytes);
        }
    }
};

namespace {

[[noreturn]] void noMemory(const char* what) {
    throw std::runtime_error(std::string("cannot share the window's pixels with the compositor (") +
                             what + ": " + std::strerror(errno) + ")");
}

}  // namespace

ShmCanvas::ShmCanvas(wl_shm* shm) : shm_(shm) {}

ShmCanvas::~ShmCanvas() = default;

void ShmCanvas::released(void* data, wl_buffer*) {
    static_cast<Buffer*>(data)->busy = false;
}

// No buffers yet counts as ready, because the first attach makes them.
bool ShmCanvas::ready() const {
    return buffers_.empty() ||
           std::any_of(buffers_.begin(), buffers_.end(), [](const auto& b) { return !b->busy; });
}

// Drops both buffers and makes two of the new size, neither of them drawn yet. last_ must be
// cleared along with them, as it points into the vector's buffers.
void ShmCanvas::resize(int width, int height) {
    static constexpr wl_buffer_listener listener{released};
    // The compositor keeps what it shows of a destroyed buffer until the next one comes.
    buffers_.clear();
    last_ = nullptr;
    width_ = width;
    height_ = height;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    const std::size_t bytes = std::size_t(stride) * height;
    for (int i = 0; i < 2; ++i) {
        auto b = std::make_unique<Buffer>();
        const int fd = memfd_create("mirtok-calculator", MFD_CLOEXEC);
        if (fd < 0) {
            noMemory("memfd_create");
        }
        if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
            close(fd);
            noMemory("ftruncate");
        }
        void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (pixels == MAP_FAILED) {
            close(fd);
            noMemory("mmap");
        }
        // Set only once mmap has succeeded, so the destructor never unmaps MAP_FAILED.
        b->pixels = static_cast<unsigned char*>(pixels);
        b->bytes = bytes;
        wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(bytes));
        b->buffer =
            wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
        // The mapping and the compositor's own copy of the descriptor outlive this one.
        close(fd);
        wl_buffer_add_listener(b->buffer, &listener, b.get());
        b->stale.push_back({0, 0, width, height});
        buffers_.push_back(std::move(b));
    }
}

void ShmCanvas::attach(wl_surface* surface, int width, int height,
                       const host::StagePainter::Draw& draw,
                       std::span<const render::PixelRect> changed) {
    const bool fresh = width != width_ || height != height_ || buffers_.empty();
    if (fresh) {
        resize(width, height);
    }
    // The one shown last, where the compositor let it go: it needs nothing copied.
    Buffer* free = last_ && !last_->busy ? last_ : nullptr;
    for (auto it = buffers_.begin(); !free && it != buffers_.end(); ++it) {
        free = (*it)->busy ? nullptr : it->get();
    }
    // Reached only when both buffers are still with the compositor, which a caller that checks
    // ready() does not meet.
    if (!free) {
        throw std::logic_error("no free buffer to draw the window's picture in");
    }
    Buffer& target = *free;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    if (target.blank && !last_) {
        // The paper's white where the stage is not; a later buffer copies the first instead, so
        // that one left unused costs no memory.
        std::memset(target.pixels, 0xff, target.bytes);
    }
    target.blank = false;
    if (last_ && last_ != &target) {
        // Rows are copied at 4 bytes a pixel: a rectangle from left 10 to right 20 moves 40 bytes
        // a row, starting 40 bytes in. Clamping keeps a rectangle that reaches past the picture
        // inside the mapping.
        for (const render::PixelRect& r : target.stale) {
            const int left = std::clamp(r.left, 0, width);
            const int right = std::clamp(r.right, 0, width);
            for (int y = std::max(r.top, 0); y < std::min(r.bottom, height); ++y) {
                const std::size_t at = std::size_t(y) * stride + std::size_t(left) * 4;
                std::memcpy(target.pixels + at, last_->pixels + at, std::size_t(right - left) * 4);
            }
        }
    }
    target.stale.clear();
    {
        const render::CairoSurface pixels(cairo_image_surface_create_for_data(
            target.pixels, CAIRO_FORMAT_RGB24, width, height, stride));
        {
            const render::CairoContext cr(cairo_create(pixels.get()));
            draw(cr.get());
        }
        cairo_surface_flush(pixels.get());
    }
    // The other buffer did not get this drawing, so it notes the rectangles to copy when its turn
    // comes. Past 32 of them the list shrinks to their bounding box, which may copy more than
    // needed but never less.
    for (auto& b : buffers_) {
        if (b.get() != &target) {
            b->stale.insert(b->stale.end(), changed.begin(), changed.end());
            if (b->stale.size() > 32) {
                // A buffer left unused a long while: one rectangle around all it missed.
                render::PixelRect all = b->stale.front();
                for (const render::PixelRect& r : b->stale) {
                    all = all.united(r);
                }
                b->stale.assign(1, all);
            }
        }
    }
    last_ = &target;
    target.busy = true;
    wl_surface_attach(surface, target.buffer, 0, 0);
    // Damage is in buffer pixels. A new size has no earlier picture on the surface to build on, so
    // all of it is damaged whatever the caller listed.
    if (fresh) {
        wl_surface_damage_buffer(surface, 0, 0, width, height);
    } else {
        for (const render::PixelRect& r : changed) {
            wl_surface_damage_buffer(surface, r.left, r.top, r.width(), r.height());
        }
    }
}

}  // namespace mirtok::wayland
