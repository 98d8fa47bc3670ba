/*
 * Writes patterned pictures with writeRgbPng, loads them again and compares each pixel, then
 * checks that failed writes leave nothing on disk. The same colour function fills the picture and
 * gives the values expected back, so no reference files are needed. Each test works in a temporary
 * folder that is removed with everything in it when the test ends.
 */
#include <gtest/gtest.h>

#include <cairo.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "render/png_file.h"

// The writer stands in for Cairo's where Cairo has no libpng; where it has, Cairo's reader
// checks every byte the writer puts down.
#if CAIRO_HAS_PNG_FUNCTIONS

namespace mirtok::render {
namespace {

namespace fs = std::filesystem;

// Each channel follows x and y differently, so that swapped channels, swapped axes or shifted rows
// would show. At (1, 2) red is 7 + 26, green 31 and blue 34 + 5, which makes 0x211f27.
std::uint32_t colourAt(int x, int y) {
    return static_cast<std::uint32_t>((x * 7 + y * 13) & 0xff) << 16 |
           static_cast<std::uint32_t>((x * 31) & 0xff) << 8 |
           static_cast<std::uint32_t>((y * 17 + 5) & 0xff);
}

std::uint32_t pixel(cairo_surface_t* surface, int x, int y) {
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    std::uint32_t p;
    __builtin_memcpy(&p, row + 4 * x, sizeof p);
    // The top byte of an RGB24 pixel is unused and may hold anything, so it is left out.
    return p & 0xffffff;
}

struct TemporaryDirectory {
    TemporaryDirectory() {
        std::string pattern = (fs::temp_directory_path() / "mirtok-png-test-XXXXXX").string();
        // mkdtemp writes the name it chose over the X's in pattern itself, which is why the string
        // must be writable and is read afterwards. On failure the path is empty.
        path = ::mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TemporaryDirectory() { fs::remove_all(path); }
    fs::path path;
};

TEST(PngFile, ReadsBackPixelForPixelAtEverySize) {
    TemporaryDirectory tmp;
    ASSERT_FALSE(tmp.path.empty());
    // One pixel; rows of odd length; more than one stored block (65535 bytes) of rows.
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{300, 230}}) {
        // At 300 by 230, a row is 3 * 300 bytes and a filter byte, 901 in all; the 207230 bytes of
        // rows need four such blocks.
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_surface_flush(image);
        unsigned char* data = cairo_image_surface_get_data(image);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = 0xff000000u | colourAt(x, y);
                __builtin_memcpy(data + y * cairo_image_surface_get_stride(image) + 4 * x, &p,
                                 sizeof p);
            }
        }
        cairo_surface_mark_dirty(image);
        const std::string file = (tmp.path / "picture.png").string();
        ASSERT_TRUE(writeRgbPng(image, file));
        cairo_surface_destroy(image);

        cairo_surface_t* read = cairo_image_surface_create_from_png(file.c_str());
        ASSERT_EQ(cairo_surface_status(read), CAIRO_STATUS_SUCCESS);
        // Cairo gives this format back for a PNG without alpha.
        ASSERT_EQ(cairo_image_surface_get_format(read), CAIRO_FORMAT_RGB24);
        ASSERT_EQ(cairo_image_surface_get_width(read), width);
        ASSERT_EQ(cairo_image_surface_get_height(read), height);
        int differing = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                differing += pixel(read, x, y) != colourAt(x, y);
            }
        }
        EXPECT_EQ(differing, 0);
        cairo_surface_destroy(read);
    }
}

TEST(PngFile, WritesNothingWhereTheFileCannotBe) {
    TemporaryDirectory tmp;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2, 2);
    EXPECT_FALSE(writeRgbPng(image, (tmp.path / "missing" / "picture.png").string()));
    // This folder does exist, so here it is the surface's format that is refused, and before any
    // file is made.
    cairo_surface_t* alpha = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
    EXPECT_FALSE(writeRgbPng(alpha, (tmp.path / "alpha.png").string()));
    EXPECT_TRUE(fs::is_empty(tmp.path));
    cairo_surface_destroy(alpha);
    cairo_surface_destroy(image);
}

}  // namespace
}  // namespace mirtok::render

#endif
