/*
 * Puts Cairo's drawing into an SDL window by one of two routes behind the same interface. The
 * surface route draws into the window's surface itself, or into an image that SDL converts where
 * the formats differ; the texture route draws into a kept image and uploads rectangles of it. On
 * both, the draw callback meets the previous picture's pixels, which is why a paint can be limited
 * to the changed rectangles. Callers read pixels() to work those out, then call paint(), and a
 * change of size has to bring a whole repaint.
 */
#include "sdl/window_canvas.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "render/cairo_ptr.h"
#include "render/image.h"
#include "sdl/startup_error.h"

namespace mirtok::host {

namespace {

struct SdlDeleter {
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// Reads SDL's error at once, as a later SDL call could replace the message.
std::string sdlError(std::string_view what) {
    return std::string(what) + ": " + SDL_GetError();
}

// SDL's 32-bit formats that lay their pixels out as Cairo's RGB24 does.
bool cairoCompatible(const SDL_Surface* s) {
    // Cairo's RGB24 leaves the top byte of each pixel unused, so ARGB8888 fits as well as RGB888.
    return s->format->format == SDL_PIXELFORMAT_RGB888 ||
           s->format->format == SDL_PIXELFORMAT_ARGB8888;
}

double pixelsPerPoint(SDL_Window* window, int pixelWidth) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    // 1600 pixels across 800 points give 2; a width of zero falls back to 1 rather than dividing
    // by it.
    return width > 0 ? double(pixelWidth) / width : 1;
}

// Cairo on pixels that SDL owns, or ours.
void drawOnPixels(void* pixels, int width, int height, int pitch, const WindowCanvas::Draw& draw) {
    // The Cairo surface only borrows the pixels, so they must stay valid until this function
    // returns.
    const render::CairoSurface target(cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24, width, height, pitch));
    {
        // The context goes before the flush, so that the drawing is finished and in memory when
        // SDL reads the pixels.
        const render::CairoContext cr(cairo_create(target.get()));
        draw(cr.get());
    }
    cairo_surface_flush(target.get());
}

void drawOnImage(const render::Image& image, const WindowCanvas::Draw& draw) {
    cairo_surface_t* s = image.surface();
    drawOnPixels(cairo_image_surface_get_data(s), image.width(), image.height(),
                 cairo_image_surface_get_stride(s), draw);
}

std::vector<SDL_Rect> sdlRects(std::span<const render::PixelRect> rects) {
    std::vector<SDL_Rect> out;
    out.reserve(rects.size());
    for (const render::PixelRect& r : rects) {
        out.push_back(SDL_Rect{r.left, r.top, r.width(), r.height()});
    }
    return out;
}

// Holds the surface locked for a scope, so that an exception from the drawing still unlocks it.
// When locking fails the constructor throws, and the destructor does not run for a lock never
// taken.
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

class SurfaceCanvas final : public WindowCanvas {
  public:
    explicit SurfaceCanvas(SDL_Window* window) : window_(window) {
        // Asked for here so that a window without a surface fails at startup; the pointer is not
        // kept.
        if (!SDL_GetWindowSurface(window_)) {
            throw StartupError(sdlError("cannot draw into the window"));
        }
    }

    // A new size comes as a window event, which has the form paint the whole window anyway.
    bool pixelsChanged() const override { return false; }

    CanvasPixels pixels() const override {
        const SDL_Surface* surface = SDL_GetWindowSurface(window_);
        return surface ? CanvasPixels{surface->w, surface->h, pixelsPerPoint(window_, surface->w)}
                       : CanvasPixels{};
    }

    void paint(const Draw& draw, std::span<const render::PixelRect> changed) override {
        // Fetched anew at each paint, since SDL discards the window's surface when the window is
        // resized.
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) {
            throw std::runtime_error(sdlError("cannot draw into the window"));
        }
        const std::vector<SDL_Rect> rects = sdlRects(changed);
        if (cairoCompatible(surface)) {
            const SurfaceLock lock(surface);
            drawOnPixels(surface->pixels, surface->w, surface->h, surface->pitch, draw);
        } else {
            // Any other pixel format: draw apart, and let SDL convert while it copies.
            if (!image_ || image_->width() != surface->w || image_->height() != surface->h) {
                // A fresh image has no earlier picture in it, so the paint after a change of size
                // has to cover the whole window.
                image_.emplace(surface->w, surface->h);
            }
            drawOnImage(*image_, draw);
            cairo_surface_t* s = image_->surface();
            // Wraps the image's own pixels without copying them; freeing this surface leaves them
            // in place.
            const std::unique_ptr<SDL_Surface, SdlDeleter> picture(
                SDL_CreateRGBSurfaceWithFormatFrom(
                    cairo_image_surface_get_data(s), image_->width(), image_->height(), 32,
                    cairo_image_surface_get_stride(s), SDL_PIXELFORMAT_RGB888));
            if (!picture) {
                throw std::runtime_error(sdlError("cannot draw into the window"));
            }
            for (SDL_Rect r : rects) {
                SDL_Rect to = r;
                if (SDL_BlitSurface(picture.get(), &r, surface, &to) != 0) {
                    throw std::runtime_error(sdlError("cannot draw into the window"));
                }
            }
        }
        // Only what changed goes to the X server.
        SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    }

  private:
    SDL_Window* window_;
    std::optional<render::Image> image_;  // where the surface's format is not Cairo's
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
        // The first texture is made at once, so that a failure shows at startup and
        // pixelsChanged() has a size to compare with.
        if (!rebuildTexture()) {
            throw StartupError(sdlError("cannot draw on the window"));
        }
    }

    // Compares with the size of the last texture made, so it stays true until a paint has rebuilt
    // the texture for the new size.
    bool pixelsChanged() const override { return outputSize() != size_; }

    CanvasPixels pixels() const override {
        const auto [width, height] = outputSize();
        return {width, height, pixelsPerPoint(window_, width)};
    }

    void paint(const Draw& draw, std::span<const render::PixelRect> changed) override {
        // The rebuild comes first: the picture and the texture must have the output's size before
        // anything is drawn or uploaded.
        if (pixelsChanged() && !rebuildTexture()) {
            throw std::runtime_error(sdlError("cannot draw on the window"));
        }
        // A streaming texture's locked pixels need not hold the last picture: it is kept
        // here, and only what changed is uploaded.
        drawOnImage(*picture_, draw);
        cairo_surface_t* s = picture_->surface();
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        // A new texture holds nothing yet: it takes the whole picture.
        const render::PixelRect whole[] = {{0, 0, picture_->width(), picture_->height()}};
        for (const SDL_Rect& r : sdlRects(textureIsNew_ ? whole : changed)) {
            // Finds the rectangle's first byte at 4 bytes a pixel: with a stride of 3200, x 10 and
            // y 2 start at 2 * 3200 + 10 * 4 = 6440. The stride then lets SDL step from one row to
            // the next.
            if (SDL_UpdateTexture(texture_.get(), &r, data + r.y * stride + r.x * 4, stride) != 0) {
                throw std::runtime_error(sdlError("cannot draw on the window"));
            }
        }
        // Cleared only once the uploads have succeeded; when one throws on a new texture, the next
        // paint sends the whole picture again.
        textureIsNew_ = false;
        // The whole texture is copied even for a small change, since SDL does not promise to keep
        // the back buffer's contents after a present.
        SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
        SDL_RenderPresent(renderer_.get());
    }

  private:
    std::pair<int, int> outputSize() const {
        std::pair<int, int> size{0, 0};
        SDL_GetRendererOutputSize(renderer_.get(), &size.first, &size.second);
        return size;
    }

    // The old texture, its size and the kept picture stay until a new texture is had: a
    // failed rebuild is tried again at the next paint.
    bool rebuildTexture() {
        const std::pair<int, int> size = outputSize();
        std::unique_ptr<SDL_Texture, SdlDeleter> texture(
            makeTexture_(renderer_.get(), size.first, size.second));
        if (!texture) {
            return false;
        }
        texture_ = std::move(texture);
        size_ = size;
        if (!picture_ || picture_->width() != size_.first || picture_->height() != size_.second) {
            picture_.emplace(std::max(size_.first, 1), std::max(size_.second, 1));
        }
        textureIsNew_ = true;
        return true;
    }

    SDL_Window* window_;
    std::unique_ptr<SDL_Renderer, SdlDeleter> renderer_;
    TextureMaker makeTexture_;
    std::unique_ptr<SDL_Texture, SdlDeleter> texture_;  // after the renderer: goes first
    std::pair<int, int> size_{0, 0};
    std::optional<render::Image> picture_;  // the last picture, in the texture's layout
    bool textureIsNew_ = true;
};

}  // namespace

DrawingPath drawingPathFor(std::string_view driver) {
    return driver == "wayland" ? DrawingPath::StreamingTexture : DrawingPath::WindowSurface;
}

SDL_Texture* streamingTexture(SDL_Renderer* renderer, int width, int height) {
    // The format matches Cairo's RGB24, so rows are uploaded without rearranging the colours.
    return SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width,
                             height);
}

std::unique_ptr<WindowCanvas> makeTextureCanvas(SDL_Window* window, TextureMaker makeTexture) {
    return std::make_unique<TextureCanvas>(window, std::move(makeTexture));
}

std::unique_ptr<WindowCanvas> makeCanvas(SDL_Window* window, DrawingPath path) {
    if (path == DrawingPath::StreamingTexture) {
        return makeTextureCanvas(window, streamingTexture);
    }
    return std::make_unique<SurfaceCanvas>(window);
}

}  // namespace mirtok::host
