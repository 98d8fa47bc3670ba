#include "movie/art/icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "movie/palette.h"

namespace mirtok::movie::art {

namespace {

using player::Point;
using player::Rect;

constexpr std::array<std::array<int, 3>, 3> iconKeys{{{9, 1, 6}, {5, 8, 2}, {7, 3, 4}}};
constexpr int iconTotal = 35;
// From this size on, outlines and the typeface draw the board; below it, whole pixels do.
constexpr int smallestOutlined = 48;

// --- small sizes: pixel by pixel ---

enum Ink : std::uint8_t { paper, violet };

// Figures three pixels wide and five tall, for boards too small for the typeface.
constexpr std::array<std::array<std::string_view, 5>, 10> tinyFigures{{
    {"###", "#.#", "#.#", "#.#", "###"},
    {".#.", "##.", ".#.", ".#.", "###"},
    {"##.", "..#", ".#.", "#..", "###"},
    {"##.", "..#", ".#.", "..#", "##."},
    {"#.#", "#.#", "###", "..#", "..#"},
    {"###", "#..", "##.", "..#", "##."},
    {".##", "#..", "###", "#.#", "###"},
    {"###", "..#", ".#.", ".#.", ".#."},
    {"###", "#.#", "###", "#.#", "###"},
    {"###", "#.#", "###", "..#", "##."},
}};

// Where a pixel board's boxes fall: whole pixels, edges included. Too small for outlines
// around figures, the boxes are solid and the figures cut out of them.
struct PixelBoard {
    int size;
    int indicatorTop, indicatorBottom;
    int left, right;  // of the indicator and the key block
    int keyWidth, keyHeight;
    int gapX, gapY;  // between the boxes
    bool figures;    // figures inside the boxes, or marks where they do not fit
};

constexpr PixelBoard board16{16, 0, 3, 1, 14, 4, 3, 1, 1, false};
constexpr PixelBoard board32{32, 1, 7, 2, 29, 8, 7, 2, 1, true};

class Canvas {
  public:
    explicit Canvas(int size) : size_(size), pixels_(static_cast<std::size_t>(size * size)) {}
    void set(int x, int y, Ink ink) {
        if (x >= 0 && y >= 0 && x < size_ && y < size_) {
            pixels_[static_cast<std::size_t>(y * size_ + x)] = ink;
        }
    }
    void fill(int left, int top, int right, int bottom) {
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                set(x, y, violet);
            }
        }
    }
    // White figures centred in a violet box, one pixel apart; a box too low for them gets
    // white marks.
    void number(int value, int left, int top, int right, int bottom, bool figures) {
        const std::string digits = std::to_string(value);
        const int count = static_cast<int>(digits.size());
        if (!figures) {
            const int width = 3 * count - 1;
            const int x0 = (left + right + 1 - width) / 2;
            for (int i = 0; i < count; ++i) {
                for (int y = top + 1; y < bottom; ++y) {
                    set(x0 + 3 * i, y, paper);
                    set(x0 + 3 * i + 1, y, paper);
                }
            }
            return;
        }
        const int width = 4 * count - 1;
        const int x0 = (left + right + 1 - width) / 2;
        const int y0 = (top + bottom + 1 - 5) / 2;
        for (int i = 0; i < count; ++i) {
            const auto& glyph =
                tinyFigures[static_cast<unsigned>(digits[static_cast<unsigned>(i)] - '0')];
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < 3; ++x) {
                    if (glyph[static_cast<unsigned>(y)][static_cast<unsigned>(x)] == '#') {
                        set(x0 + 4 * i + x, y0 + y, paper);
                    }
                }
            }
        }
    }
    player::PaletteImage image() const {
        player::PaletteImage image;
        image.width = image.height = size_;
        image.palette = {player::Color(palette::paper), player::Color(palette::purple)};
        image.pixels.assign(pixels_.begin(), pixels_.end());
        return image;
    }

  private:
    int size_;
    std::vector<std::uint8_t> pixels_;
};

player::PaletteImage pixelIcon(const PixelBoard& b) {
    Canvas c(b.size);
    c.fill(b.left, b.indicatorTop, b.right, b.indicatorBottom);
    c.number(iconTotal, b.left, b.indicatorTop, b.right, b.indicatorBottom, b.figures);
    const int keysTop = b.indicatorBottom + 1 + b.gapY;
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) {
            const int x = b.left + col * (b.keyWidth + b.gapX);
            const int y = keysTop + r * (b.keyHeight + b.gapY);
            c.fill(x, y, x + b.keyWidth - 1, y + b.keyHeight - 1);
            c.number(iconKeys[static_cast<unsigned>(r)][static_cast<unsigned>(col)], x, y,
                     x + b.keyWidth - 1, y + b.keyHeight - 1, b.figures);
        }
    }
    return c.image();
}

// --- larger sizes: outlines and the typeface, laid out on a 48-unit board ---

// The line stays inside the box, so that boxes a gap apart stay apart.
player::Shape roundedBox(Rect box, double line, double corner) {
    const Rect r{box.left + line / 2, box.top + line / 2, box.right - line / 2,
                 box.bottom - line / 2};
    player::Shape s;
    s.path.roundedRect(r, corner, corner);
    s.stroke = player::Stroke{palette::purple, line};
    return s;
}

// As large as the box holds with a little paper above and below.
player::StaticText figures(int value, Rect box, double line, double u) {
    const double size = std::min(10 * u, (box.height() - 2 * line - std::max(2.0, u)) / 0.69);
    player::StaticText t;
    t.text = std::to_string(value);
    t.size = size;
    t.color = palette::purple;
    t.align = player::Align::Center;
    // Our typeface's figures stand about 0.69 em tall: centre them in the box.
    t.baseline = {(box.left + box.right) / 2, (box.top + box.bottom) / 2 + 0.69 * size / 2};
    return t;
}

// Edges on whole pixels and even line widths keep every line crisp.
Rect onPixels(Rect r) {
    return {std::round(r.left), std::round(r.top), std::round(r.right), std::round(r.bottom)};
}

void addOutlinedBoard(player::Clip& icon, int size) {
    const double u = size / 48.0;
    // Hairlines while the keys are small, then even widths on whole pixels.
    const double line = u < 1.5 ? 1 : 2 * std::round(0.6 * u);
    const double corner = 2 * u;
    const Rect indicator = onPixels({2 * u, 2 * u, 46 * u, 13 * u});
    icon.addShape(roundedBox(indicator, line, corner));
    icon.addStaticText(figures(iconTotal, indicator, line, u));
    const double gap = 2 * u;
    const double keysTop = 16 * u;
    const double keyWidth = (44 * u - 2 * gap) / 3;
    const double keyHeight = (46 * u - keysTop - 2 * gap) / 3;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const double left = 2 * u + c * (keyWidth + gap);
            const double top = keysTop + r * (keyHeight + gap);
            const Rect key = onPixels({left, top, left + keyWidth, top + keyHeight});
            icon.addShape(roundedBox(key, line, corner));
            icon.addStaticText(figures(iconKeys[static_cast<unsigned>(r)][static_cast<unsigned>(c)],
                                       key, line, u));
        }
    }
}

}  // namespace

std::unique_ptr<player::Clip> mainIcon(int size) {
    auto icon = std::make_unique<player::Clip>("MAINICON");
    if (size < smallestOutlined) {
        const PixelBoard& board = size < 32 ? board16 : board32;
        icon->addBitmap(player::Bitmap{
            std::make_shared<const player::PaletteImage>(pixelIcon(board)),
            {std::floor((size - board.size) / 2.0), std::floor((size - board.size) / 2.0)}});
        return icon;
    }
    player::Shape paper;
    paper.path.rect({0, 0, static_cast<double>(size), static_cast<double>(size)});
    paper.fill = player::Color(palette::paper);
    icon->addShape(std::move(paper));
    addOutlinedBoard(*icon, size);
    return icon;
}

}  // namespace mirtok::movie::art
