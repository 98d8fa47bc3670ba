// mirtok-web-icons: the installed page's icons, drawn by the code that draws the window's and
// the desktop's. Usage: mirtok-web-icons OUTDIR writes icon-192.png and icon-512.png, and
// icon-maskable-512.png, whose board keeps inside the circle that any launcher's mask leaves.

#include <cmath>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include <cairo.h>

#include "movie/art/icon.h"
#include "render/image.h"
#include "render/renderer.h"

namespace {

using namespace mirtok;
namespace fs = std::filesystem;

// A launcher may cut a maskable icon down to the circle of 80 % of its width: a square inside
// it is at most 0.8 / sqrt 2 of the width.
constexpr double maskableBoard = 0.5625;

// The icon at `board` px, centred on paper of `size` px.
bool writeIcon(const fs::path& file, int size, int board) {
    render::Image image(size, size);
    cairo_t* cr = cairo_create(image.surface());
    const double margin = (size - board) / 2;
    cairo_translate(cr, margin, margin);
    render::Renderer renderer;
    renderer.draw(*movie::art::mainIcon(board), cr);
    cairo_destroy(cr);
    cairo_surface_flush(image.surface());
    return image.writePng(file.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: mirtok-web-icons OUTDIR\n";
        return 2;
    }
    const fs::path dir = argv[1];
    try {
        fs::create_directories(dir);
        const int maskable = static_cast<int>(std::lround(512 * maskableBoard));
        const bool written = writeIcon(dir / "icon-192.png", 192, 192) &&
                             writeIcon(dir / "icon-512.png", 512, 512) &&
                             writeIcon(dir / "icon-maskable-512.png", 512, maskable);
        if (!written) {
            std::cerr << "mirtok-web-icons: cannot write the icons in " << dir << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "mirtok-web-icons: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
