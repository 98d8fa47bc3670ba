// The clips the scripts attach at run time: the result banners, the hint ring and the help.

#include <memory>

#include "movie/art/background.h"
#include "movie/art/hand_drawn.h"
#include "movie/art/hint_ring.h"
#include "movie/movie.h"
#include "movie/palette.h"
#include "movie/stage_layout.h"

namespace mirtok::movie {

namespace {

using player::Point;
using player::Rect;
using player::StaticText;

constexpr int hintFrames = art::hintRingFrames + 1;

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
constexpr double helpLeft = 17.8;
// Each justified line, with the space that ends it, reaches this far.
constexpr double helpLineAdvance = 423.15;

// Depths inside the help panel, bottom to top.
enum HelpDepth { backingDepth = 1, backdropDepth, textDepth, okDepth, listenerDepth };

// Banner texts are placed on the stage; the clips sit at their origins.
StaticText bannerText(const char* text, Point onStage, Point origin, player::Rgb color) {
    return StaticText{text, {onStage.x - origin.x, onStage.y - origin.y}, 18, color};
}

}  // namespace

void Movie::registerLibrary() {
    player_.registerClip("youwon", [] {
        auto c = std::make_unique<Clip>("youwon");
        c->addStaticText(bannerText("Congratulations,", {27, 338}, layout::resultBannerOrigin,
                                    palette::bannerRed));
        c->addStaticText(
            bannerText("you won!", {27, 358.1}, layout::resultBannerOrigin, palette::bannerRed));
        return c;
    });
    player_.registerClip("youlost", [] {
        auto c = std::make_unique<Clip>("youlost");
        c->addStaticText(
            bannerText("Sorry, you lost", {27, 352}, layout::resultBannerOrigin, palette::purple));
        return c;
    });
    player_.registerClip("gameover", [] {
        auto c = std::make_unique<Clip>("gameover");
        c->addStaticText(
            bannerText("Game over!", {278, 352}, layout::gameOverOrigin, palette::bannerGreen));
        return c;
    });
    player_.registerClip("hint", [] {
        auto c = std::make_unique<Clip>("hint", hintFrames);
        // The ring grows and fades over frames 1 to 14, then takes itself away.
        for (int frame = 1; frame <= art::hintRingFrames; ++frame) {
            c->addShape(art::hintRing(frame), 0, player::FrameSpan::only(frame));
        }
        c->timeline().setFrameScript(hintFrames, [clip = c.get()] { clip->removeMovieClip(); });
        return c;
    });
    player_.registerClip("help", [this] {
        auto c = std::make_unique<Clip>("help");
        const Point o = layout::helpOrigin;
        const Point toHelp{-o.x, -o.y};
        // An opaque sheet over the whole stage, with the stage's own backdrop drawn on it.
        player::Shape backing;
        backing.path.rect(Rect{0, 0, layout::stageWidth, layout::stageHeight}.moved(toHelp));
        backing.fill = player::Color(palette::paper);
        c->addShape(std::move(backing), backingDepth);
        auto backdrop = std::make_unique<Clip>("backdrop");
        backdrop->setPosition(toHelp);
        art::addBackgroundArt(*backdrop);
        c->place(backdropDepth, std::move(backdrop));

        c->addStaticText(StaticText{"MIRTOK Calculator   \u00a9 MIRTOK, free to play and share",
                                    {59.8 - o.x, 26.35 - o.y},
                                    16,
                                    palette::purple},
                         textDepth);
        for (std::size_t i = 0; i < std::size(helpLines); ++i) {
            StaticText line{helpLines[i].text,
                            {helpLeft - o.x, helpLines[i].baseline - o.y},
                            16,
                            palette::purple};
            // The last line of the paragraph stays flush left.
            line.justifiedAdvance = i + 1 < std::size(helpLines) ? helpLineAdvance : 0;
            c->addStaticText(std::move(line), textDepth);
        }

        art::PenStyle pen;
        pen.width = 2;
        pen.cornerRadius = 5;
        c->addShape(art::handDrawnOutline(Rect{385, 319.5, 445, 354.5}.moved(toHelp), pen,
                                          art::penSeed("help.ok")),
                    okDepth);
        c->addStaticText(StaticText{"OK", {402.2 - o.x, 344.45 - o.y}, 18, palette::purple},
                         okDepth);
        c->addButton(player::Button{player::RoundedRect{layout::helpOkHitArea.moved(toHelp), 3},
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
        c->place(listenerDepth, std::move(keys));
        return c;
    });
}

}  // namespace mirtok::movie
