/*
 * Checks that the embedded bytes and the system's font file hold the same face, first by glyph
 * numbers and advances and then by a drawn line, and that loading something else throws an error
 * naming its path. Lines are compared as the raw bytes of a Cairo surface. The last test writes a
 * small file of its own and removes it when done.
 */
#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "render/font.h"

namespace mirtok::render {
namespace {

// What a line of text in a face looks like, as the bytes of its picture.
std::vector<unsigned char> picture(const Font& font, const char* text) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 480, 40);
    cairo_t* cr = cairo_create(surface);
    cairo_set_font_face(cr, font.face());
    cairo_set_font_size(cr, 16);
    cairo_move_to(cr, 2, 28);
    cairo_show_text(cr, text);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // The bytes belong to the surface and must be copied before it is destroyed. A row of 480
    // one-byte pixels is already a multiple of 4, so no padding gets into the comparison.
    std::vector<unsigned char> bytes(data, data + cairo_image_surface_get_stride(surface) *
                                                      cairo_image_surface_get_height(surface));
    cairo_surface_destroy(surface);
    return bytes;
}

// The installed game loads the font package's file, development builds and their pictures the
// embedded copy: both must be one face, or the stage would lay out differently.
TEST(Font, TheEmbeddedCopyIsTheInstalledFace) {
    if (embeddedFontBytes().empty()) {
        GTEST_SKIP() << "built without the embedded copy";
    }
    const std::unique_ptr<Font> embedded = Font::fromBytes(embeddedFontBytes());
    const std::unique_ptr<Font> installed = Font::fromFile(systemFontFile());
    // With the printable ASCII added below, 0x20 to 0x7e, this makes 97 characters.
    std::u32string characters = U"\u00a9\u00a0";
    for (char32_t c = 0x20; c < 0x7f; ++c) {
        characters += c;
    }
    for (const char32_t c : characters) {
        const unsigned glyph = embedded->glyphIndex(c);
        // Glyph 0 stands for a missing character. Two faces that both lacked it would agree, so
        // agreement alone is not enough.
        ASSERT_NE(glyph, 0u) << "U+" << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(installed->glyphIndex(c), glyph) << "U+" << std::hex << static_cast<unsigned>(c);
        EXPECT_EQ(installed->advanceEm(glyph), embedded->advanceEm(glyph))
            << "U+" << std::hex << static_cast<unsigned>(c);
    }
    const char* line = "The Calculator has 9 keys \xc2\xa9 MIRTOK, free to play and share";
    EXPECT_EQ(picture(*installed, line), picture(*embedded, line));
}

TEST(Font, WhatIsNoFontIsRefusedByName) {
    // The process number keeps test runs at the same time from sharing the file.
    const std::filesystem::path notAFont =
        std::filesystem::temp_directory_path() / ("mirtok-font-test-" + std::to_string(::getpid()));
    std::FILE* file = std::fopen(notAFont.string().c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("not a typeface\n", file);
    std::fclose(file);
    const std::filesystem::path missing = notAFont.string() + "-missing";
    for (const std::filesystem::path& path : {notAFont, missing}) {
        try {
            Font::fromFile(path);
            ADD_FAILURE() << path << " was taken for a font";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove(notAFont);
}

}  // namespace
}  // namespace mirtok::render
