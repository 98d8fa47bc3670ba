// The clips the scripts attach at run time: the result banners, the hint ring and the help.

#include <memory>

#include "movie/movie.h"
#include "movie/stage_layout.h"

namespace mirtok::movie {

namespace {

using player::Point;
using player::StaticText;

constexpr int hintFrames = 15;

// The rules as the help panel sets them, line by line, with their baselines.
struct HelpLine {
    const char* text;
    double baseline;
};
constexpr HelpLine helpLines[] = {
    {" The Calculator has 9 keys arranged in 3 columns and 3", 74.35},
    {"rows. The keys bear random numbers from 1 to 9. A", 99.35},
    {"number, usually over 30, is selected on the indicator.", 123.35},
    {"The first player can push any of the nine keys thus", 147.35},
    {"decreasing the indicator number by the value of the", 171.35},
    {"pressed key. The second player can push any of the", 196.35},
    {"three keys in the column used by the first player, and", 220.35},
    {"then the first player can choose any key of the row", 244.35},
    {"previously used by the second player, and so on. The", 269.35},
    {"player which gets a negative number on the indicator", 293.35},
    {"loses.", 317.35},
};

// Banner texts are placed on the stage; the clips sit at their origins.
StaticText bannerText(const char* text, Point onStage, Point origin, player::Rgb color) {
    return StaticText{text, {onStage.x - origin.x, onStage.y - origin.y}, 18, color};
}

}  // namespace

void Movie::registerLibrary() {
    player_.registerClip("youwon", [] {
        auto c = std::make_unique<Clip>("youwon");
        c->addStaticText(bannerText("Congratulations,", {27, 338}, layout::resultBannerOrigin,
                                    layout::bannerRed));
        c->addStaticText(
            bannerText("you won!", {27, 358.1}, layout::resultBannerOrigin, layout::bannerRed));
        return c;
    });
    player_.registerClip("youlost", [] {
        auto c = std::make_unique<Clip>("youlost");
        c->addStaticText(
            bannerText("Sorry, you lost", {27, 352}, layout::resultBannerOrigin, layout::purple));
        return c;
    });
    player_.registerClip("gameover", [] {
        auto c = std::make_unique<Clip>("gameover");
        c->addStaticText(
            bannerText("Game over!", {278, 352}, layout::gameOverOrigin, layout::bannerGreen));
        return c;
    });
    player_.registerClip("hint", [] {
        auto c = std::make_unique<Clip>("hint", hintFrames);
        // The ring grows and fades over frames 1 to 14, then takes itself away.
        c->timeline().setFrameScript(hintFrames, [clip = c.get()] { clip->removeMovieClip(); });
        return c;
    });
    player_.registerClip("help", [this] {
        auto c = std::make_unique<Clip>("help");
        const Point o = layout::helpOrigin;
        c->addStaticText(
            StaticText{"MIRTOK Calculator", {59.8 - o.x, 26.35 - o.y}, 16, layout::purple});
        for (const HelpLine& line : helpLines) {
            c->addStaticText(
                StaticText{line.text, {17.8 - o.x, line.baseline - o.y}, 16, layout::purple});
        }
        c->addStaticText(StaticText{"OK", {402.2 - o.x, 344.45 - o.y}, 18, layout::purple});
        c->addButton(
            player::Button{player::RoundedRect{layout::helpOkHitArea.moved({-o.x, -o.y}), 3},
                           [this] { toggleHelp(); }});
        // Enter closes the help as the key goes down, Escape as it comes up.
        auto keys = std::make_unique<Clip>("keylistener");
        keys->onKeyDown = [this](int code) {
            if (code == player::keyEnter) {
                toggleHelp();
            }
        };
        keys->onKeyUp = [this](int code) {
            if (code == player::keyEscape) {
                toggleHelp();
            }
        };
        c->place(1, std::move(keys));
        return c;
    });
}

}  // namespace mirtok::movie
