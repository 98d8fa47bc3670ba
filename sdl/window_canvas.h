#pragma once
// The window's pixels, for Cairo to draw on and SDL to show. Two kinds, as the video driver
// allows: the window's own surface, which SDL's X11 driver gives with no GPU and no thread;
// and a streaming texture of an SDL renderer, the only way Wayland's gives, with as many
// pixels as the output has under the window's points.

#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include <SDL.h>
#include <cairo.h>

#include "render/pixel_rect.h"
#include "sdl/stage_painter.h"

namespace mirtok::host {

enum class DrawingPath { WindowSurface, StreamingTexture };

// How the window is made and drawn.
struct WindowSetup {
    DrawingPath path = DrawingPath::WindowSurface;
    // Window coordinates to the stage pixel: the X desktop's scale; 1 where the video driver
    // scales the window's points itself (Wayland).
    double scale = 1;
    // Asks for fullscreen where the compositor maximizes the window (a kiosk's): on Wayland,
    // where SDL keeps a maximized window of one size at that size.
    bool fullscreenWhenMaximized = false;
};

// The path for a video driver: Wayland's draws through a renderer, any other on the
// window's surface.
DrawingPath drawingPathFor(std::string_view driver);

class WindowCanvas {
  public:
    // Given a context on the whole window in pixels, which still holds the last picture.
    using Draw = StagePainter::Draw;

    virtual ~WindowCanvas() = default;
    // Whether the window's pixels changed in number since the last paint (moved to an output
    // of another scale): the next paint must draw them all.
    virtual bool pixelsChanged() const = 0;
    virtual CanvasPixels pixels() const = 0;
    // Lets `draw` paint the pixels within `changed`, then shows those. Throws
    // std::runtime_error where the pixels cannot be had; whatever `draw` throws goes on to the
    // caller, with nothing left locked.
    virtual void paint(const Draw& draw, std::span<const render::PixelRect> changed) = 0;
};

// Throws StartupError where the window cannot be drawn on at all.
std::unique_ptr<WindowCanvas> makeCanvas(SDL_Window* window, DrawingPath path);

// The streaming texture of a size that the renderer's canvas draws into; nullptr, with
// SDL_GetError saying why, where it cannot be had.
using TextureMaker = std::function<SDL_Texture*(SDL_Renderer* renderer, int width, int height)>;
SDL_Texture* streamingTexture(SDL_Renderer* renderer, int width, int height);
// The renderer's canvas, its textures made by `makeTexture` (a test's may fail).
std::unique_ptr<WindowCanvas> makeTextureCanvas(SDL_Window* window, TextureMaker makeTexture);

}  // namespace mirtok::host
