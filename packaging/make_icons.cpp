// mirtok-make-icons: the desktop's icons of the game, drawn by the same code as the window's
// icon, so that the menu, the taskbar and the window always show one picture.
// Usage: mirtok-make-icons OUTDIR ID SIZE... writes OUTDIR/hicolor/NxN/apps/ID.png for every
// SIZE and OUTDIR/hicolor/scalable/apps/ID.svg.
//        mirtok-make-icons --ico FILE SIZE... writes the Windows program's icon: one .ico
// holding every SIZE (up to 256) as a compressed PNG, as Windows since Vista reads them.

#include <charconv>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <cairo-svg.h>
#include <cairo.h>

#include "movie/art/icon.h"
#include "render/renderer.h"

namespace {

using namespace mirtok;
namespace fs = std::filesystem;

// The outlined board, as the large sizes draw it: the pixel boards of the small sizes would
// only scale up as blocks.
constexpr int svgSize = 256;

bool writePng(const fs::path& themeDir, const std::string& id, int size) {
    const fs::path dir = themeDir / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    fs::create_directories(dir);
    render::Renderer renderer;
    return renderer.render(*movie::art::mainIcon(size), size, size)
        .writePng((dir / (id + ".png")).string());
}

bool writeSvg(const fs::path& themeDir, const std::string& id) {
    const fs::path dir = themeDir / "scalable" / "apps";
    fs::create_directories(dir);
    const std::string path = (dir / (id + ".svg")).string();
    cairo_surface_t* surface = cairo_svg_surface_create(path.c_str(), svgSize, svgSize);
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);  // not Cairo's points
    cairo_t* cr = cairo_create(surface);
    render::Renderer renderer;
    renderer.draw(*movie::art::mainIcon(svgSize), cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);  // the file is complete only once finished
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

void putLittle(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

// The icon at `size` as a PNG file's bytes, through Cairo's own (compressing) writer.
std::string pngBytes(const render::Image& picture) {
    std::string bytes;
    const auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    if (cairo_surface_write_to_png_stream(picture.surface(), append, &bytes) !=
        CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("cannot encode the " + std::to_string(picture.width()) +
                                 " px icon");
    }
    return bytes;
}

// The icon as an icon's bitmap: a BITMAPINFOHEADER of twice the height (the colour image and
// the mask), 32-bit BGRA rows from the bottom up, then a mask with nothing masked.
std::string bitmapBytes(const render::Image& picture) {
    const int size = picture.width();
    std::string bytes;
    putLittle(bytes, 40, 4);
    putLittle(bytes, static_cast<std::uint32_t>(size), 4);
    putLittle(bytes, static_cast<std::uint32_t>(2 * size), 4);
    putLittle(bytes, 1, 2);   // planes
    putLittle(bytes, 32, 2);  // bits per pixel
    putLittle(bytes, 0, 4);   // uncompressed
    putLittle(bytes, static_cast<std::uint32_t>(size * size * 4), 4);
    putLittle(bytes, 0, 4);
    putLittle(bytes, 0, 4);
    putLittle(bytes, 0, 4);
    putLittle(bytes, 0, 4);
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            putLittle(bytes, 0xff000000u | picture.rgb(x, y), 4);
        }
    }
    const int maskRow = (size + 31) / 32 * 4;
    bytes.append(static_cast<std::size_t>(maskRow * size), '\0');
    return bytes;
}

// An ICONDIR, one ICONDIRENTRY per size, then the images: bitmaps up to 64 px, which every
// Windows reads; PNGs above, a twentieth of a bitmap's size (Windows reads those since Vista).
bool writeIco(const fs::path& file, const std::vector<int>& sizes) {
    std::vector<std::string> images;
    render::Renderer renderer;
    for (const int size : sizes) {
        const render::Image picture = renderer.render(*movie::art::mainIcon(size), size, size);
        images.push_back(size <= 64 ? bitmapBytes(picture) : pngBytes(picture));
    }
    std::string ico;
    putLittle(ico, 0, 2);
    putLittle(ico, 1, 2);  // an icon, not a cursor
    putLittle(ico, static_cast<std::uint32_t>(sizes.size()), 2);
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::uint32_t side = sizes[i] >= 256 ? 0 : static_cast<std::uint32_t>(sizes[i]);
        putLittle(ico, side, 1);  // 0 stands for 256
        putLittle(ico, side, 1);
        putLittle(ico, 0, 1);  // no palette
        putLittle(ico, 0, 1);
        putLittle(ico, 1, 2);   // planes
        putLittle(ico, 32, 2);  // bits per pixel
        putLittle(ico, static_cast<std::uint32_t>(images[i].size()), 4);
        putLittle(ico, offset, 4);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const std::string& image : images) {
        ico += image;
    }
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path());
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(ico.data(), static_cast<std::streamsize>(ico.size()));
    out.close();
    return static_cast<bool>(out);
}

int usage() {
    std::cerr << "usage: mirtok-make-icons OUTDIR ID SIZE...\n"
                 "       mirtok-make-icons --ico FILE SIZE...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        return usage();
    }
    const bool ico = std::string_view(argv[1]) == "--ico";
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i) {
        const std::string_view text = argv[i];
        int size = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
        if (ec != std::errc{} || end != text.data() + text.size() || size < 1 || size > 1024) {
            return usage();
        }
        if (ico && size > 256) {
            return usage();
        }
        sizes.push_back(size);
    }
    if (ico) {
        try {
            if (!writeIco(argv[2], sizes)) {
                std::cerr << "mirtok-make-icons: cannot write " << argv[2] << "\n";
                return 1;
            }
        } catch (const std::exception& e) {
            std::cerr << "mirtok-make-icons: " << e.what() << "\n";
            return 1;
        }
        return 0;
    }
    const fs::path themeDir = fs::path(argv[1]) / "hicolor";
    const std::string id = argv[2];
    try {
        for (const int size : sizes) {
            if (!writePng(themeDir, id, size)) {
                std::cerr << "mirtok-make-icons: cannot write the " << size << " px icon\n";
                return 1;
            }
        }
        if (!writeSvg(themeDir, id)) {
            std::cerr << "mirtok-make-icons: cannot write the scalable icon\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "mirtok-make-icons: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
