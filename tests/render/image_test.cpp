#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "render/image.h"

namespace mirtok::render {
namespace {

namespace fs = std::filesystem;

class ImageFile : public testing::Test {
  protected:
    void SetUp() override {
        // A folder no other run has: made anew, never found (create_directory says which).
        std::random_device entropy;
        for (;;) {
            dir_ = fs::temp_directory_path() / ("mirtok-image-" + std::to_string(entropy()));
            if (fs::create_directory(dir_)) {
                break;
            }
        }
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Noise does not compress: its PNG is some hundreds of kilobytes.
    static Image noise() {
        Image image(300, 300);
        cairo_surface_t* s = image.surface();
        cairo_surface_flush(s);
        std::mt19937 random(1);
        unsigned char* data = cairo_image_surface_get_data(s);
        const int bytes = cairo_image_surface_get_stride(s) * image.height();
        for (int i = 0; i < bytes; ++i) {
            data[i] = static_cast<unsigned char>(random());
        }
        cairo_surface_mark_dirty(s);
        return image;
    }

    fs::path dir_;
};

TEST_F(ImageFile, WritesAWholePngOrNothing) {
    const Image image = noise();
    const fs::path whole = dir_ / "whole.png";
    ASSERT_TRUE(image.writePng(whole.string()));
    const auto size = fs::file_size(whole);
    EXPECT_GT(size, 100'000u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1)
        << "nothing left beside it";

    EXPECT_FALSE(image.writePng((dir_ / "no such folder" / "x.png").string()));

    // A new picture replaces the old one (Windows' rename refuses to, unless asked).
    ASSERT_TRUE(image.writePng(whole.string()));
    EXPECT_EQ(fs::file_size(whole), size);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);

#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)  // node's and Windows' know no size limit
    // A disk that fills midway, while a new picture replaces the old: the writes beyond the
    // limit fail.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = size / 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = noise().writePng(whole.string());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(fs::file_size(whole), size) << "the old picture stays whole";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1)
        << "no part of a picture left behind";
#endif
}

}  // namespace
}  // namespace mirtok::render
