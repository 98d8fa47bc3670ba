/*
 * Puts Cairo drawings into an SDL window by one of two paths, chosen from the video driver's name.
 * SurfaceCanvas draws into the window's own surface; TextureCanvas draws into a streaming texture
 * that a renderer then copies to the window. Both go through drawOnPixels, which wraps the pixels
 * SDL hands out in a Cairo surface for the length of one drawing, and both present the picture at
 * the end of paint. Failures during construction throw StartupError, those in a later paint
 * runtime_error.
 */
#include "host/app/window_canvas.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "host/app/startup_error.h"
#include "render/cairo_ptr.h"
#include "render/image.h"

namespace mirtok::host {

namespace {

// One deleter for three SDL types: the overload follows from the pointer. unique_ptr does not call
// it on null.
struct SdlDeleter {
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// Call this straight after the failure, as a later SDL call may replace the error text.
std::string sdlError(std::string_view what) {
    return std::string(what) + ": " + SDL_GetError();
}

// SDL's 32-bit formats that lay their pixels out as Cairo's RGB24 does.
bool cairoCompatible(const SDL_Surface* s) {
    // Both hold red, green and blue in the same bits of a 32-bit word; they differ in the top
    // byte, which RGB24 leaves unused.
    return s->format->format == SDL_PIXELFORMAT_RGB888 ||
           s->format->format == SDL_PIXELFORMAT_ARGB8888;
}

double pixelsPerPoint(SDL_Window* window, int pixelWidth) {
    // Device pixels per window coordinate, from the widths alone: 800 pixels across a window 400
    // wide give 2. A width of 0 gives 1 instead of a division by zero.
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    return width > 0 ? double(pixelWidth) / width : 1;
}

// Cairo on pixels that SDL owns, drawn whole by `draw`.
void drawOnPixels(void* pixels, int width, int height, int pitch, double perPoint,
                  const WindowCanvas::Draw& draw) {
    // Cairo borrows the memory here, so the pixels must stay valid, and locked where SDL asks for
    // it, until this function returns.
    const render::CairoSurface target(cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24, width, height, pitch));
    {
        // The inner scope ends the context before the flush, so that its drawing is complete when
        // SDL gets the pixels back.
        const render::CairoContext cr(cairo_create(target.get()));
        draw(cr.get(), perPoint);
    }
    cairo_surface_flush(target.get());
}

// Holds a surface's lock for a scope. If locking fails the constructor throws, so the destructor
// never unlocks what was not locked.
class SurfaceLock {
  public:
    explicit SurfaceLock(SDL_Surface* surface) : surface_(surface) {
        if (SDL_LockSurface(surface_) != 0) {
            throw std::runtime_error(sdlError("cannot draw into the window"));
        }
    }
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;
    ~SurfaceLock() { SDL_UnlockSurface(surface_); }

  private:
    SDL_Surface* surface_;
};

// Holds the whole texture's lock for a scope, and with it the address and row length of its
// pixels. SDL gives them for writing and does not promise the previous picture in them, so the
// drawing has to cover everything.
class TextureLock {
  public:
    explicit TextureLock(SDL_Texture* texture) : texture_(texture) {
        if (SDL_LockTexture(texture_, nullptr, &pixels_, &pitch_) != 0) {
            throw std::runtime_error(sdlError("cannot draw into the window"));
        }
    }
    TextureLock(const TextureLock&) = delete;
    TextureLock& operator=(const TextureLock&) = delete;
    ~TextureLock() { SDL_UnlockTexture(texture_); }

    void* pixels() const { return pixels_; }
    int pitch() const { return pitch_; }

  private:
    SDL_Texture* texture_;
    void* pixels_ = nullptr;
    int pitch_ = 0;
};

class SurfaceCanvas final : public WindowCanvas {
  public:
    explicit SurfaceCanvas(SDL_Window* window) : window_(window) {
        // Asked for once here so that a window without a surface stops the start-up instead of the
        // first paint.
        if (!SDL_GetWindowSurface(window_)) {
            throw StartupError(sdlError("cannot draw into the window"));
        }
    }

    // A new size comes as a window event, which has the form paint the whole window anyway.
    bool pixelsChanged() const override { return false; }

    void paint(const Draw& draw) override {
        // Fetched anew at each paint: SDL owns the surface and replaces it when the window's size
        // changes, so a kept pointer would dangle.
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) {
            throw std::runtime_error(sdlError("cannot draw into the window"));
        }
        const double perPoint = pixelsPerPoint(window_, surface->w);
        if (cairoCompatible(surface)) {
            // Unlocks at the end of this branch, before the surface is shown.
            const SurfaceLock lock(surface);
            drawOnPixels(surface->pixels, surface->w, surface->h, surface->pitch, perPoint, draw);
        } else {
            // Any other pixel format: draw apart, and let SDL convert while it copies.
            const render::Image image(surface->w, surface->h);
            cairo_surface_t* s = image.surface();
            drawOnPixels(cairo_image_surface_get_data(s), image.width(), image.height(),
                         cairo_image_surface_get_stride(s), perPoint, draw);
            // Shares the image's pixels without copying them, so the image has to outlive it;
            // being declared later, the picture goes first.
            const std::unique_ptr<SDL_Surface, SdlDeleter> picture(
                SDL_CreateRGBSurfaceWithFormatFrom(
                    cairo_image_surface_get_data(s), image.width(), image.height(), 32,
                    cairo_image_surface_get_stride(s), SDL_PIXELFORMAT_RGB888));
            if (!picture || SDL_BlitSurface(picture.get(), nullptr, surface, nullptr) != 0) {
                throw std::runtime_error(sdlError("cannot draw into the window"));
            }
        }
        SDL_UpdateWindowSurface(window_);
    }

  private:
    SDL_Window* window_;
};

class TextureCanvas final : public WindowCanvas {
  public:
    TextureCanvas(SDL_Window* window, TextureMaker makeTexture)
        : window_(window),
          renderer_(SDL_CreateRenderer(window, -1, 0)),
          makeTexture_(std::move(makeTexture)) {
        if (!renderer_) {
            throw StartupError(sdlError("cannot draw on the window"));
        }
        if (!rebuildTexture()) {
            throw StartupError(sdlError("cannot draw on the window"));
        }
    }

    // size_ is what the current texture was made for, so a difference means that the next paint
    // must rebuild it.
    bool pixelsChanged() const override { return outputSize() != size_; }

    void paint(const Draw& draw) override {
        // Rebuilt before the lock, since the texture's pixels and size_ are used together below.
        if (pixelsChanged() && !rebuildTexture()) {
            throw std::runtime_error(sdlError("cannot draw on the window"));
        }
        {
            // This scope ends the lock before the copy: unlocking is what hands the new pixels to
            // the renderer.
            const TextureLock lock(texture_.get());
            drawOnPixels(lock.pixels(), size_.first, size_.second, lock.pitch(),
                         pixelsPerPoint(window_, size_.first), draw);
        }
        // Whole texture to whole output; their sizes were matched above, so the picture is not
        // stretched.
        SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
        SDL_RenderPresent(renderer_.get());
    }

  private:
    std::pair<int, int> outputSize() const {
        std::pair<int, int> size{0, 0};
        SDL_GetRendererOutputSize(renderer_.get(), &size.first, &size.second);
        return size;
    }

    // The old texture and its size stay until a new one is had: a failed rebuild is tried
    // again at the next paint.
    bool rebuildTexture() {
        const std::pair<int, int> size = outputSize();
        std::unique_ptr<SDL_Texture, SdlDeleter> texture(
            makeTexture_(renderer_.get(), size.first, size.second));
        if (!texture) {
            return false;
        }
        // Changed together, so that size_ describes the texture held, never one that could not be
        // made.
        texture_ = std::move(texture);
        size_ = size;
        return true;
    }

    SDL_Window* window_;
    std::unique_ptr<SDL_Renderer, SdlDeleter> renderer_;
    TextureMaker makeTexture_;
    std::unique_ptr<SDL_Texture, SdlDeleter> texture_;  // after the renderer: goes first
    std::pair<int, int> size_{0, 0};
};

}  // namespace

// Only the exact name "wayland" takes the texture path; any other driver name gets the window
// surface.
DrawingPath drawingPathFor(std::string_view driver) {
    return driver == "wayland" ? DrawingPath::StreamingTexture : DrawingPath::WindowSurface;
}

// The format matches the RGB24 that drawOnPixels writes, and streaming access is what lets
// SDL_LockTexture work. Null on failure; otherwise the caller owns the texture.
SDL_Texture* streamingTexture(SDL_Renderer* renderer, int width, int height) {
    return SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width,
                             height);
}

// The maker is called at construction and after each size change. The canvas takes ownership of
// what it returns, and takes null as failure.
std::unique_ptr<WindowCanvas> makeTextureCanvas(SDL_Window* window, TextureMaker makeTexture) {
    return std::make_unique<TextureCanvas>(window, std::move(makeTexture));
}

// The canvas keeps the bare window pointer, so it must be destroyed before the window.
std::unique_ptr<WindowCanvas> makeCanvas(SDL_Window* window, DrawingPath path) {
    if (path == DrawingPath::StreamingTexture) {
        return makeTextureCanvas(window, streamingTexture);
    }
    return std::make_unique<SurfaceCanvas>(window);
}

}  // namespace mirtok::host
