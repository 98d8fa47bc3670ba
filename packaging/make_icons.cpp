// mirtok-make-icons: the desktop's icons of the game, drawn by the same code as the window's
// icon, so that the menu, the taskbar and the window always show one picture.
// Usage: mirtok-make-icons OUTDIR ID SIZE... writes OUTDIR/hicolor/NxN/apps/ID.png for every
// SIZE and OUTDIR/hicolor/scalable/apps/ID.svg.

#include <charconv>
#include <exception>
#include <filesystem>
#include <iostream>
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

int usage() {
    std::cerr << "usage: mirtok-make-icons OUTDIR ID SIZE...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        return usage();
    }
    const fs::path themeDir = fs::path(argv[1]) / "hicolor";
    const std::string id = argv[2];
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i) {
        const std::string_view text = argv[i];
        int size = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
        if (ec != std::errc{} || end != text.data() + text.size() || size < 1 || size > 1024) {
            return usage();
        }
        sizes.push_back(size);
    }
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
