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

struct ShmCanvas::Buffer {
    wl_buffer* buffer = nullptr;
    unsigned char* pixels = nullptr;
    std::size_t bytes = 0;
    bool busy = false;  // the compositor reads it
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

bool ShmCanvas::ready() const {
    return buffers_.empty() ||
           std::any_of(buffers_.begin(), buffers_.end(), [](const auto& b) { return !b->busy; });
}

void ShmCanvas::resize(int width, int height) {
    static constexpr wl_buffer_listener listener{released};
    // The compositor keeps what it shows of a destroyed buffer until the next one comes.
    buffers_.clear();
    picture_.emplace(width, height);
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
        b->pixels = static_cast<unsigned char*>(pixels);
        b->bytes = bytes;
        wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(bytes));
        b->buffer =
            wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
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
    const auto free =
        std::find_if(buffers_.begin(), buffers_.end(), [](const auto& b) { return !b->busy; });
    if (free == buffers_.end()) {
        throw std::logic_error("no free buffer to draw the window's picture in");
    }
    cairo_surface_t* picture = picture_->surface();
    {
        const render::CairoContext cr(cairo_create(picture));
        draw(cr.get());
    }
    cairo_surface_flush(picture);
    for (auto& b : buffers_) {
        b->stale.insert(b->stale.end(), changed.begin(), changed.end());
    }
    Buffer& target = **free;
    const unsigned char* from = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    for (const render::PixelRect& r : target.stale) {
        const int left = std::clamp(r.left, 0, width);
        const int right = std::clamp(r.left + r.width(), 0, width);
        for (int y = std::max(r.top, 0); y < std::min(r.top + r.height(), height); ++y) {
            const std::size_t at = std::size_t(y) * stride + std::size_t(left) * 4;
            std::memcpy(target.pixels + at, from + at, std::size_t(right - left) * 4);
        }
    }
    target.stale.clear();
    target.busy = true;
    wl_surface_attach(surface, target.buffer, 0, 0);
    if (fresh) {
        wl_surface_damage_buffer(surface, 0, 0, width, height);
    } else {
        for (const render::PixelRect& r : changed) {
            wl_surface_damage_buffer(surface, r.left, r.top, r.width(), r.height());
        }
    }
}

}  // namespace mirtok::wayland
