#include "movie/art/icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "movie/stage_layout.h"

namespace mirtok::movie::art {

namespace {

using player::Point;
using player::Rect;

constexpr std::array<std::array<int, 3>, 3> iconKeys{{{9, 1, 6}, {5, 8, 2}, {7, 3, 4}}};
constexpr const char* iconTotal = "35";
// Below this size a digit would be a blur: marks stand for them.
constexpr int smallestWithDigits = 32;

// Where the board's parts fall on whole pixels of an icon `size` pixels wide.
struct IconGrid {
    double line;  // stroke width, whole pixels
    Rect indicator;
    std::array<double, 4> columnEdges;  // left and right of each key column: l0 r0 l1 ... via pitch
    double keyLeft, keyTop, keyWidth, keyHeight, gapX, gapY;
};

IconGrid gridFor(int size) {
    const double n = size;
    IconGrid g{};
    g.line = std::max(1.0, std::round(n / 32));
    const double margin = std::max(1.0, std::round(n / 24));
    const double gap = std::max(1.0, std::round(n / 20));
    const double inner = n - 2 * margin;
    g.keyWidth = std::floor((inner - 2 * gap) / 3);
    const double used = 3 * g.keyWidth + 2 * gap;
    g.keyLeft = std::floor((n - used) / 2);
    g.gapX = gap;
    g.gapY = gap;
    g.keyHeight = std::floor((inner - gap) * 0.74 / 3 - gap * 2 / 3);
    const double keysHeight = 3 * g.keyHeight + 2 * gap;
    const double bottom = n - margin;
    g.keyTop = bottom - keysHeight;
    g.indicator = {g.keyLeft, margin, g.keyLeft + used, g.keyTop - gap};
    return g;
}

// A stroked rectangle whose line covers whole pixels just inside `box`.
player::Shape box(Rect r, double line, double corner) {
    const double h = line / 2;
    const Rect in{r.left + h, r.top + h, r.right - h, r.bottom - h};
    player::Shape s;
    if (corner <= 0) {
        s.path.rect(in);
    } else {
        s.path.moveTo({in.left + corner, in.top})
            .lineTo({in.right - corner, in.top})
            .quadTo({in.right, in.top}, {in.right, in.top + corner})
            .lineTo({in.right, in.bottom - corner})
            .quadTo({in.right, in.bottom}, {in.right - corner, in.bottom})
            .lineTo({in.left + corner, in.bottom})
            .quadTo({in.left, in.bottom}, {in.left, in.bottom - corner})
            .lineTo({in.left, in.top + corner})
            .quadTo({in.left, in.top}, {in.left + corner, in.top})
            .close();
    }
    s.stroke = player::Stroke{layout::purple, line};
    return s;
}

player::Shape filled(Rect r) {
    player::Shape s;
    s.path.rect(r);
    s.fill = player::Color(layout::purple);
    return s;
}

// A digit, or a mark where the icon is too small for one, centred in a box.
void addNumber(player::Clip& icon, const std::string& digits, Rect inside, double line,
               bool legible) {
    const Point centre{(inside.left + inside.right) / 2, (inside.top + inside.bottom) / 2};
    if (legible) {
        player::StaticText t;
        t.text = digits;
        t.size = std::round((inside.height() - 2 * line) * 1.05);
        t.color = layout::purple;
        t.align = player::Align::Center;
        // Our typeface's figures stand about 0.69 em tall.
        t.baseline = {centre.x, std::round(centre.y + 0.69 * t.size / 2)};
        icon.addStaticText(t);
        return;
    }
    // One pixel-wide bar per digit, one pixel apart.
    const double count = static_cast<double>(digits.size());
    const double width = 2 * count - 1;
    const double left = std::floor(centre.x - width / 2);
    const double top = std::floor(centre.y) - 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const double x = left + 2 * static_cast<double>(i);
        icon.addShape(filled({x, top - 0, x + 1, top + 1}));
    }
}

}  // namespace

std::unique_ptr<player::Clip> mainIcon(int size) {
    auto icon = std::make_unique<player::Clip>("MAINICON");
    const IconGrid g = gridFor(size);
    const bool legible = size >= smallestWithDigits;
    const double corner = size >= 48 ? std::round(size / 24.0) : 0;

    player::Shape paper;
    paper.path.rect({0, 0, static_cast<double>(size), static_cast<double>(size)});
    paper.fill = player::Color(0xffffff);
    icon->addShape(paper);

    icon->addShape(box(g.indicator, g.line, corner));
    addNumber(*icon, iconTotal, g.indicator, g.line, legible);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const double left = g.keyLeft + c * (g.keyWidth + g.gapX);
            const double top = g.keyTop + r * (g.keyHeight + g.gapY);
            const Rect key{left, top, left + g.keyWidth, top + g.keyHeight};
            icon->addShape(box(key, g.line, corner));
            addNumber(*icon,
                      std::to_string(iconKeys[static_cast<unsigned>(r)][static_cast<unsigned>(c)]),
                      key, g.line, legible);
        }
    }
    return icon;
}

}  // namespace mirtok::movie::art
