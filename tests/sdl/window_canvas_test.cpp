/*
 * Paints through both kinds of window canvas and reads the shown pixels back from SDL, to check
 * size, colour, partial paints and recovery from exceptions. The fixture makes a hidden window and
 * the canvas for the drawing path under test; each test hands paint a cairo callback and the
 * rectangles that changed. A second fixture swaps in a texture canvas whose rebuilds fail on
 * demand.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "sdl/window_canvas.h"

namespace mirtok::host {
namespace {

constexpr int width = 46;
constexpr int height = 37;

// Both canvases on SDL's offscreen driver, the texture's through SDL's software renderer;
// with no GL anywhere, as the game asks on X11.
class WindowCanvasTest : public ::testing::TestWithParam<DrawingPath> {
  protected:
    // SDL reads the driver hint when video starts and the other two when a renderer or a window
    // surface is made, so all three are set first.
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("canvas", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        canvas_ = makeCanvas(window_, GetParam());
    }
    // Runs even after a failed assertion in SetUp, so the window may still be null here. The
    // canvas goes before the window it draws on, and the window before SDL itself.
    void TearDown() override {
        canvas_.reset();
        if (window_) {
            SDL_DestroyWindow(window_);
        }
        SDL_Quit();
    }

    // The shown pixel at the window's centre, 0xRRGGBB.
    std::uint32_t shownCentre() const { return shownAt(width / 2, height / 2); }
    // Reads one pixel from where the drawing path leaves it: the window's renderer for the
    // texture, the window's surface otherwise.
    std::uint32_t shownAt(int x, int y) const {
        std::uint32_t pixel = 0;
        const SDL_Rect centre{x, y, 1, 1};
        if (GetParam() == DrawingPath::StreamingTexture) {
            SDL_RenderReadPixels(SDL_GetRenderer(window_), &centre, SDL_PIXELFORMAT_RGB888, &pixel,
                                 4);
        } else {
            const SDL_Surface* s = SDL_GetWindowSurface(window_);
            // Rows are stepped by pitch, which may exceed width * 4; the 4 assumes a surface of
            // 32-bit pixels.
            std::memcpy(
                &pixel,
                static_cast<const unsigned char*>(s->pixels) + centre.y * s->pitch + centre.x * 4,
                4);
        }
        // The top byte of a 32-bit RGB pixel carries no colour and its value is not fixed, so it
        // is cut off before comparing.
        return pixel & 0xffffff;
    }

    SDL_Window* window_ = nullptr;
    std::unique_ptr<WindowCanvas> canvas_;
};

void fill(cairo_t* cr, double red, double green, double blue) {
    cairo_set_source_rgb(cr, red, green, blue);
    cairo_paint(cr);
}

const render::PixelRect wholeWindow[] = {{0, 0, width, height}};

TEST_P(WindowCanvasTest, DrawGetsTheWholeWindowAndWhatItDrawsIsShown) {
    int drawnWidth = 0, drawnHeight = 0;
    // Asked for before the paint, so the size is known to be right without a first picture.
    const CanvasPixels pixels = canvas_->pixels();
    canvas_->paint(
        [&](cairo_t* cr) {
            drawnWidth = cairo_image_surface_get_width(cairo_get_target(cr));
            drawnHeight = cairo_image_surface_get_height(cairo_get_target(cr));
            fill(cr, 0, 0, 1);
        },
        wholeWindow);
    EXPECT_EQ(drawnWidth, width);
    EXPECT_EQ(drawnHeight, height);
    EXPECT_EQ(pixels.width, width);
    EXPECT_EQ(pixels.height, height);
    EXPECT_EQ(pixels.perPoint, 1);
    EXPECT_EQ(shownCentre(), 0x0000ffu);
    EXPECT_FALSE(canvas_->pixelsChanged());
}

TEST_P(WindowCanvasTest, ADrawThatThrowsLeavesNothingLockedAndTheNextOneIsShown) {
    // Repeated because a lock kept by one failed paint would get in the way of the next; the
    // surface's lock count must be back at 0 after each.
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_THROW(canvas_->paint(
                         [](cairo_t* cr) {
                             fill(cr, 0, 1, 0);
                             throw std::runtime_error("the renderer failed");
                         },
                         wholeWindow),
                     std::runtime_error);
        if (GetParam() == DrawingPath::WindowSurface) {
            EXPECT_EQ(SDL_GetWindowSurface(window_)->locked, 0);
        }
    }
    canvas_->paint([](cairo_t* cr) { fill(cr, 1, 0, 0); }, wholeWindow);
    EXPECT_EQ(shownCentre(), 0xff0000u);
}

TEST_P(WindowCanvasTest, APaintOfWhatChangedKeepsTheRestOfTheLastPicture) {
    canvas_->paint([](cairo_t* cr) { fill(cr, 0, 0, 1); }, wholeWindow);
    const render::PixelRect corner[] = {{0, 0, 5, 4}};
    canvas_->paint(
        [&](cairo_t* cr) {
            cairo_rectangle(cr, 0, 0, 5, 4);
            // cairo_paint covers the whole clip, so without this the fill would turn the entire
            // picture red, not just the 5 x 4 corner.
            cairo_clip(cr);
            fill(cr, 1, 0, 0);
        },
        corner);
    // Columns 0 to 4 and rows 0 to 3 were repainted: 2,2 lies inside and turns red, while 6,2 lies
    // just to the right and keeps the blue of the first paint.
    EXPECT_EQ(shownAt(2, 2), 0xff0000u);
    EXPECT_EQ(shownAt(6, 2), 0x0000ffu);
    EXPECT_EQ(shownCentre(), 0x0000ffu);
}

// The renderer's canvas, whose texture rebuild can be made to fail, on the window above.
class TextureRebuildTest : public WindowCanvasTest {
  protected:
    void SetUp() override {
        WindowCanvasTest::SetUp();
        canvas_.reset();  // one renderer to a window
        // The function reads failRebuilds_ through this at each call, so a test can switch failure
        // on and off after the canvas exists. A null texture with SDL's error set is how SDL
        // itself reports such a failure.
        canvas_ = makeTextureCanvas(window_, [this](SDL_Renderer* r, int w, int h) {
            if (failRebuilds_) {
                SDL_SetError("out of video memory");
                return static_cast<SDL_Texture*>(nullptr);
            }
            return streamingTexture(r, w, h);
        });
    }
    bool failRebuilds_ = false;
};

// A window that grew needs a new texture. While that cannot be had, paint throws and the canvas
// goes on reporting changed pixels; once it can, the next paint draws at the new size.
TEST_P(TextureRebuildTest, AFailedRebuildKeepsTheCanvasAndTheNextPaintTriesAgain) {
    canvas_->paint([](cairo_t* cr) { fill(cr, 0, 0, 1); }, wholeWindow);
    SDL_SetWindowSize(window_, width + 10, height + 10);  // as on an output of another scale
    ASSERT_TRUE(canvas_->pixelsChanged());
    failRebuilds_ = true;
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(canvas_->paint([](cairo_t* cr) { fill(cr, 0, 1, 0); }, wholeWindow),
                     std::runtime_error);
        // Were the new size recorded before the texture was made, this would turn false after the
        // first failure and nothing would ask for the rebuild again.
        EXPECT_TRUE(canvas_->pixelsChanged()) << "the failed size was taken as had";
    }
    failRebuilds_ = false;
    int drawnWidth = 0;
    canvas_->paint(
        [&](cairo_t* cr) {
            drawnWidth = cairo_image_surface_get_width(cairo_get_target(cr));
            fill(cr, 1, 0, 0);
        },
        wholeWindow);
    EXPECT_EQ(drawnWidth, width + 10);
    // Still the old centre, 23,18, which lies inside the grown window of 56 x 47 too.
    EXPECT_EQ(shownCentre(), 0xff0000u);
    EXPECT_FALSE(canvas_->pixelsChanged());
}

// Only the streaming texture is listed, as the fixture always builds a texture canvas and shownAt
// picks its way of reading by this parameter.
INSTANTIATE_TEST_SUITE_P(Renderer, TextureRebuildTest,
                         ::testing::Values(DrawingPath::StreamingTexture));

INSTANTIATE_TEST_SUITE_P(Paths, WindowCanvasTest,
                         ::testing::Values(DrawingPath::WindowSurface,
                                           DrawingPath::StreamingTexture),
                         [](const auto& info) {
                             // Gives the tests readable suffixes in place of the index GoogleTest
                             // would use.
                             return info.param == DrawingPath::WindowSurface ? "WindowSurface"
                                                                             : "StreamingTexture";
                         });

}  // namespace
}  // namespace mirtok::host
