// Pictures redrawn only where they changed must equal pictures drawn whole: followed through
// every state of mirtok-shot's cases and of the stage's picture tests, change by change, at the
// densities that screens have.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "player/local_store.h"
#include "render/renderer.h"
#include "session/drawn_state.h"
#include "tools/headless_game.h"

namespace mirtok::render {
namespace {

namespace layout = movie::layout;

constexpr double scales[] = {1, 1.25, 1.5, 1.75, 2, 3};

// The first differing pixel, or nothing.
std::string firstDifference(const Image& a, const Image& b) {
    // The two images must have the same size, since a's stride and height bound the reading of
    // both.
    const int stride = cairo_image_surface_get_stride(a.surface());
    // Comparing the raw bytes first keeps the usual case, equal pictures, quick; the slow search
    // by pixel runs only to name the place of a difference.
    if (std::memcmp(cairo_image_surface_get_data(a.surface()),
                    cairo_image_surface_get_data(b.surface()),
                    static_cast<std::size_t>(stride) * static_cast<std::size_t>(a.height())) == 0) {
        return {};
    }
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.rgb(x, y) != b.rgb(x, y)) {
                std::ostringstream s;
                s << "(" << x << ", " << y << "): " << std::hex << a.rgb(x, y) << " redrawn, "
                  << b.rgb(x, y) << " whole";
                return s.str();
            }
        }
    }
    // Reached when the bytes differ but no pixel's rgb() does, which counts as equal.
    return {};
}

// A canvas that keeps its picture and is redrawn where it changed, as the window's and the
// page's are, checked against a whole picture after every change.
class FollowedCanvas {
  public:
    // The size is rounded to the nearest pixel, halves upward: at 1.25 the height of 462.5 becomes
    // 463. It has to agree with the size that Renderer::render chooses, as firstDifference needs
    // equal sizes. The first picture is drawn whole, so that later partial redraws have something
    // to build on.
    FollowedCanvas(session::HeadlessGame& game, double scale)
        : game_(game),
          scale_(scale),
          image_(static_cast<int>(std::lround(layout::stageWidth * scale)),
                 static_cast<int>(std::lround(layout::stageHeight * scale))) {
        redraw(true);
    }

    // Redraws what changed, if anything did, and compares.
    void follow(const std::string& where) {
        // The number from drawnState stands for what was last drawn. While it stays the same
        // nothing is redrawn, compared or counted, so pictures_ counts changes and not calls.
        if (session::drawnState(game_.root()) == drawn_) {
            return;
        }
        redraw(false);
        // Drawn by a second renderer, because a renderer remembers its last picture to work out
        // the next damage; using renderer_ here would disturb the sequence under test.
        const Image expected =
            whole_.render(game_.root(), layout::stageWidth, layout::stageHeight, scale_);
        const std::string difference = firstDifference(image_, expected);
        EXPECT_EQ(difference, "") << where << " at scale " << scale_;
        ++pictures_;
        // Added only here, so the whole picture drawn by the constructor is in neither the count
        // nor the average.
        redrawnArea_ += area_;
    }

    int pictures() const { return pictures_; }
    // The share of the canvas that the redraws covered, on average.
    double meanRedrawnShare() const {
        // Two redraws that covered 10% and 30% of the canvas give 0.2. A canvas that never changed
        // gives 0 instead of dividing by zero.
        return pictures_ == 0 ? 0 : redrawnArea_ / pictures_ / (image_.width() * image_.height());
    }

  private:
    void redraw(bool whole) {
        area_ = 0;
        // update both draws into image_ and returns the rectangles it redrew, whose areas are
        // summed for the share.
        for (const PixelRect& r : renderer_.update(game_.root(), image_, scale_, whole)) {
            area_ += static_cast<double>(r.area());
        }
        // Taken right after the drawing with no step between, so that it describes the state that
        // image_ shows.
        drawn_ = session::drawnState(game_.root());
    }

    session::HeadlessGame& game_;
    double scale_;
    Renderer renderer_;
    Renderer whole_;
    Image image_;
    std::uint64_t drawn_ = 0;
    int pictures_ = 0;
    double area_ = 0;
    double redrawnArea_ = 0;
};

// mirtok-shot's steps, taken frame by frame, the canvas following each.
void takeShotStep(session::HeadlessGame& game, FollowedCanvas& canvas, const std::string& option,
                  const std::string& argument) {
    // Following after each single step keeps the damage to one frame's changes; several steps at
    // once could hide a fault in a frame between them.
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            game.step();
            canvas.follow(option + " " + argument + ", frame " + std::to_string(i + 1));
        }
    };
    if (option == "--press") {
        // The argument is two single digits with one character between them: "3,5" presses key (3,
        // 5).
        game.clickKey(argument[0] - '0', argument[2] - '0');
        canvas.follow("the press");
        // Runs on until the player may move again or the game is over. The bound of 200 frames
        // ends the loop if neither comes about.
        for (int i = 0; i < 200 && !game.state().gameended && !game.state().isplayersmove; ++i) {
            frames(1);
        }
    } else if (option == "--button") {
        // The order must be that of PanelButtonIndex, because the position in this list is cast to
        // it: "level" is found at 2 and clicks button 2.
        const char* names[] = {"new-game", "comp-begins", "level", "help", "more-games", "exit"};
        for (int i = 0; i < 6; ++i) {
            if (argument == names[i]) {
                game.clickButton(static_cast<layout::PanelButtonIndex>(i));
            }
        }
        canvas.follow(option + " " + argument);
    } else if (option == "--sound") {
        game.clickSoundToggle();
        canvas.follow(option);
    } else if (option == "--frames") {
        frames(std::stoi(argument));
    } else if (option == "--key") {
        // Down and up come with no frame between them, so the canvas is compared once for the
        // whole keystroke.
        game.player().keyDown(std::stoi(argument));
        game.player().keyUp(std::stoi(argument));
        canvas.follow(option + " " + argument);
    } else {
        // An option new to the cases file fails the test here instead of being passed over without
        // a comparison.
        ADD_FAILURE() << "a step this test does not take: " << option;
    }
}

struct ShotCase {
    std::string name;
    // The seed of a case whose line has no --seed.
    std::uint32_t seed = 1;
    std::vector<std::pair<std::string, std::string>> steps;
};

std::vector<ShotCase> shotCases() {
    // A file that cannot be opened gives an empty list and no error; the caller's check on the
    // number of cases catches that.
    std::ifstream in(MIRTOK_SHOT_CASES);
    std::vector<ShotCase> cases;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        ShotCase c;
        // Skips blank lines, from which no name can be read, and lines whose first word starts
        // with '#'.
        if (!(words >> c.name) || c.name[0] == '#') {
            continue;
        }
        for (std::string option; words >> option;) {
            std::string argument;
            // The other options are each followed by one argument. The line "x --seed 7 --press
            // 3,5 --sound" thus gives seed 7 and two steps, ("--press", "3,5") and ("--sound",
            // ""). Without this exception --sound would swallow the option after it.
            if (option != "--sound") {
                words >> argument;
            }
            if (option == "--seed") {
                c.seed = static_cast<std::uint32_t>(std::stoul(argument));
            } else if (option != "--scale") {  // every case is followed at every scale
                c.steps.emplace_back(option, argument);
            }
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

class DamageAtScale : public ::testing::TestWithParam<double> {};

TEST_P(DamageAtScale, RedrawnPicturesEqualWholeOnesThroughMirtokShotsCases) {
    const std::vector<ShotCase> cases = shotCases();
    // Stops a missing or nearly empty cases file from passing as a test with nothing to compare.
    ASSERT_GT(cases.size(), 30u);
    {
        const double scale = GetParam();
        int pictures = 0;
        double share = 0;
        for (const ShotCase& c : cases) {
            SCOPED_TRACE(c.name);
            // A new store and game for each case, so that no settings or moves carry over from the
            // one before.
            player::MemoryStore store;
            session::HeadlessGame game(c.seed, store);
            FollowedCanvas canvas(game, scale);
            for (const auto& [option, argument] : c.steps) {
                takeShotStep(game, canvas, option, argument);
            }
            pictures += canvas.pictures();
            // Multiplying by the count turns the average back into a sum, so each picture weighs
            // the same: 10 pictures at 0.1 and 30 at 0.3 give 10 / 40 = 0.25, not the 0.2 that
            // averaging the cases would give.
            share += canvas.meanRedrawnShare() * canvas.pictures();
        }
        EXPECT_GT(pictures, 100) << "the cases change the picture";
        // Not a speed figure: a damage that covered everything would hide every fault above.
        EXPECT_LT(share / pictures, 0.5) << "most redraws cover a small part of the stage";
    }
}

// The states the stage's picture tests set by hand, and the changes between them.
TEST_P(DamageAtScale, RedrawnPicturesEqualWholeOnesThroughTheStagesOwnChanges) {
    // The order matters, as each change starts from the state the one before it left: the ring is
    // hidden before it is shown, and the help is open when something under it changes and when its
    // OK is clicked.
    const std::vector<std::pair<const char*, std::function<void(session::HeadlessGame&)>>> changes =
        {
            {"scores widened",
             [](auto& g) {
                 g.root().setVariable("humtxt", std::string("88:"));
                 g.root().setVariable("comptxt", 345);
             }},
            {"scores back", [](auto& g) { g.root().setVariable("humtxt", std::string("0:")); }},
            {"a press answered", [](auto& g) { g.clickKey(1, 1), g.waitForHumanTurn(); }},
            {"the ring hidden",
             [](auto& g) { g.player().layer(layout::hintLayer)->setVisible(false); }},
            {"the ring shown",
             [](auto& g) { g.player().layer(layout::hintLayer)->setVisible(true); }},
            {"the ring moved",
             [](auto& g) {
                 // off the pixel grid
                 g.player().layer(layout::hintLayer)->setPosition({100.3, 200.6});
             }},
            {"a banner",
             [](auto& g) {
                 g.player()
                     .attachMovie("youwon", "youwon", layout::resultLayer)
                     ->setPosition(layout::resultBannerOrigin);
             }},
            {"another banner on its layer",
             [](auto& g) {
                 // Placed on the same layer and at the same point as "youwon", which was not
                 // removed first, so the redraw must clear what the old banner showed as well as
                 // draw the new one.
                 g.player()
                     .attachMovie("youlost", "youlost", layout::resultLayer)
                     ->setPosition(layout::resultBannerOrigin);
             }},
            {"the banner gone",
             [](auto& g) { g.player().layer(layout::resultLayer)->removeMovieClip(), g.step(); }},
            {"the help", [](auto& g) { g.clickButton(layout::helpButton); }},
            {"under the help",
             [](auto& g) { g.root().child("indicator")->setVariable("ind", 99); }},
            {"the help closed",
             [](auto& g) {
                 // the help's OK
                 g.clickAt({415, 338});
             }},
        };
    for (const double scale : scales) {
        player::MemoryStore store;
        session::HeadlessGame game(5, store);
        FollowedCanvas canvas(game, scale);
        for (const auto& [name, change] : changes) {
            change(game);
            // Compared once after the change is complete, so whatever happened inside it reaches
            // the canvas as a single redraw.
            canvas.follow(name);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, DamageAtScale, ::testing::ValuesIn(scales), [](const auto& info) {
    std::string name = std::to_string(info.param);
    // Test names may hold only letters, digits and underscores. "1.250000" loses its trailing
    // zeros, then its point, and becomes x125; "1.000000" is cut to "1." and becomes x1. The six
    // scales give six different names, which the suite needs.
    name.erase(name.find_last_not_of('0') + 1);
    std::erase(name, '.');
    return "x" + name;
});

// Of a pair that swapped places, where they overlap must be redrawn, though neither came,
// went, moved or changed.
TEST(Damage, ItemsThatSwapStackingAreRedrawnWhereTheyOverlap) {
    // The items are told apart by the addresses of these three, as they share one clip serial;
    // their contents do not matter.
    const player::ContentItem contents[3];
    const auto item = [&](int i, PixelRect pixels) {
        PictureOutline::Item it;
        it.clipSerial = 7;
        it.content = &contents[i];
        it.pixels = pixels;
        return it;
    };
    // a and b overlap in {20, 20, 30, 30}, while c lies clear of both and must stay out of the
    // damage.
    const PixelRect a{10, 10, 30, 30}, b{20, 20, 40, 40}, c{100, 100, 110, 110};
    const PictureOutline before({item(0, a), item(1, b), item(2, c)});
    // An outline compared with itself has no differences, so what the checks below find comes from
    // the changes made.
    EXPECT_TRUE(before.differencesFrom(before).empty());
    const std::vector<PixelRect> swapped =
        PictureOutline({item(1, b), item(0, a), item(2, c)}).differencesFrom(before);
    ASSERT_EQ(swapped.size(), 1u);
    // Asks only that the overlap is covered; the rectangle may be larger than that.
    EXPECT_TRUE(swapped[0].intersected(a.intersected(b)) == a.intersected(b));
    const std::vector<PixelRect> gone =
        PictureOutline({item(0, a), item(2, c)}).differencesFrom(before);
    // With b taken out, c moves from third place to second but keeps its order relative to a, so
    // b's own rectangle is the whole damage.
    EXPECT_EQ(gone, std::vector<PixelRect>{b});
}

// A window larger than the stage shows it placed within, on white, cut at its edges.
TEST(Damage, AStagePlacedOnALargerCanvasIsRedrawnAsDrawnWhole) {
    player::MemoryStore store;
    session::HeadlessGame game(1, store);
    const double scale = 1.5;
    // At 1.5 the stage is 690 by 555 pixels, so from here it reaches to (727, 576) and leaves a
    // margin on each side of the 800 by 640 canvas.
    const player::Point origin{37, 21};
    const player::Rect stage{0, 0, layout::stageWidth, layout::stageHeight};
    const auto drawn = [&](Renderer& r, Image& image, bool whole) {
        // The damage is asked for first and handed to drawWithin, with the same scale and origin
        // in both calls so that the rectangles fit the pixels drawn.
        const std::vector<PixelRect> rects =
            r.damage(game.root(), scale, image.width(), image.height(), whole, origin);
        const CairoContext cr(cairo_create(image.surface()));
        r.drawWithin(game.root(), cr.get(), scale, rects, origin, stage);
        // Cairo may hold drawing back, so the surface is flushed before its pixels are read
        // directly.
        cairo_surface_flush(image.surface());
        return rects;
    };
    Renderer followed;
    Image kept(800, 640);
    drawn(followed, kept, true);
    game.clickKey(2, 2);
    for (int frame = 0; frame < 40; ++frame) {
        game.step();
        const std::vector<PixelRect> rects = drawn(followed, kept, false);
        // A new renderer and a blank image for each frame, so the expected picture owes nothing to
        // earlier frames.
        Renderer whole;
        Image expected(800, 640);
        drawn(whole, expected, true);
        EXPECT_EQ(firstDifference(kept, expected), "") << "frame " << frame + 1;
        for (const PixelRect& r : rects) {
            EXPECT_GE(r.left, 0);
            EXPECT_LE(r.right, 800);
        }
    }
    // (20, 10) is left of and above the origin (37, 21). It must still be white after 40 partial
    // redraws.
    EXPECT_EQ(kept.rgb(20, 10), 0xffffffu) << "off the stage";
}

// Where a clip cuts a glyph at a fractional place, some Cairo releases draw it otherwise than
// where none does: a text partly redrawn would show a seam.
TEST(Damage, TextCutByARedrawnRectangleIsDrawnAsWhole) {
    player::Clip root("_root");
    // Both baselines fall between pixels, at scale 1 as well, which is where a clipped glyph could
    // come out differently.
    for (const player::Point baseline : {player::Point{36.3, 57.48}, player::Point{7.6, 24.83}}) {
        player::StaticText text;
        text.text = "48";
        text.size = 32;
        text.color = 0x9900cc;
        text.baseline = baseline;
        root.addStaticText(text);
    }
    Renderer renderer;
    for (const double scale : {1.0, 1.25, 1.75}) {
        const Image whole = renderer.render(root, 80, 70, scale);
        // The rectangles are in pixels of the scaled picture, so at each scale they cut the glyphs
        // in other places. The first three reach past the picture's edge, and the last two have
        // all four sides within it.
        for (const PixelRect cut :
             {PixelRect{40, 40, 200, 200}, PixelRect{17, 30, 200, 200}, PixelRect{3, 1, 200, 200},
              PixelRect{45, 20, 60, 50}, PixelRect{10, 5, 30, 22}}) {
            Image part(whole.width(), whole.height());
            {
                const CairoContext cr(cairo_create(part.surface()));
                renderer.drawWithin(root, cr.get(), scale, {&cut, 1});
            }
            cairo_surface_flush(part.surface());
            // Outside the cut, part was never drawn, and beyond the picture there are no pixels to
            // read, so the comparison keeps to what lies in both.
            const PixelRect within = cut.intersected({0, 0, whole.width(), whole.height()});
            int differing = 0;
            for (int y = within.top; y < within.bottom; ++y) {
                for (int x = within.left; x < within.right; ++x) {
                    // The comparison adds 1 for each differing pixel, which gives one message with
                    // a count in place of one for each pixel.
                    differing += part.rgb(x, y) != whole.rgb(x, y);
                }
            }
            EXPECT_EQ(differing, 0)
                << "cut at (" << cut.left << ", " << cut.top << ") at scale " << scale;
        }
    }
}

// The window's canvas at the desktop's scale against mirtok-shot's picture at that scale: the
// same pixels, also where the stage's size in pixels is not whole (370 x 1.25 = 462.5).
TEST(Damage, AStageOnTheWindowsCanvasIsMirtokShotsPictureAtEveryScale) {
    player::MemoryStore store;
    session::HeadlessGame game(1, store);
    game.clickKey(2, 2);
    game.step(6);
    const player::Rect stage{0, 0, layout::stageWidth, layout::stageHeight};
    for (const double scale : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        Renderer shot;
        const Image expected =
            shot.render(game.root(), layout::stageWidth, layout::stageHeight, scale);
        for (const player::Point origin : {player::Point{0, 0}, player::Point{13, 7}}) {
            // The extra pixel leaves a strip beyond the right and bottom edges even with the
            // origin at (0, 0), so that drawing past the stage would be seen there too.
            Image canvas(expected.width() + 2 * static_cast<int>(origin.x) + 1,
                         expected.height() + 2 * static_cast<int>(origin.y) + 1);
            Renderer window;
            const std::vector<PixelRect> all =
                window.damage(game.root(), scale, canvas.width(), canvas.height(), true, origin);
            {
                const CairoContext cr(cairo_create(canvas.surface()));
                window.drawWithin(game.root(), cr.get(), scale, all, origin, stage);
            }
            cairo_surface_flush(canvas.surface());
            int differing = 0;
            int offStage = 0;
            for (int y = 0; y < canvas.height(); ++y) {
                for (int x = 0; x < canvas.width(); ++x) {
                    // Takes the canvas pixel back to the stage's picture: with the origin at (13,
                    // 7), canvas pixel (13, 7) is compared with (0, 0).
                    const int sx = x - static_cast<int>(origin.x);
                    const int sy = y - static_cast<int>(origin.y);
                    if (sx >= 0 && sy >= 0 && sx < expected.width() && sy < expected.height()) {
                        differing += canvas.rgb(x, y) != expected.rgb(sx, sy);
                    } else {
                        // Anything but white outside the stage counts, whether drawn past its edge
                        // or left unpainted.
                        offStage += canvas.rgb(x, y) != 0xffffffu;
                    }
                }
            }
            EXPECT_EQ(differing, 0) << "at scale " << scale << ", origin " << origin.x;
            EXPECT_EQ(offStage, 0) << "at scale " << scale << ", origin " << origin.x;
        }
    }
}

TEST(Damage, NothingChangedDrawsNothingAndANewScaleDrawsAll) {
    player::MemoryStore store;
    session::HeadlessGame game(1, store);
    Renderer renderer;
    const PixelRect whole{0, 0, 460, 370};
    // Nothing has been drawn yet, so the first call returns the whole canvas although it was not
    // asked to. Each call also records the state it reports, so the order of the calls below is
    // part of the test.
    EXPECT_EQ(renderer.damage(game.root(), 1, 460, 370, false), std::vector<PixelRect>{whole});
    EXPECT_TRUE(renderer.damage(game.root(), 1, 460, 370, false).empty());
    EXPECT_EQ(renderer.damage(game.root(), 1, 460, 370, true), std::vector<PixelRect>{whole});
    const PixelRect larger{0, 0, 920, 740};
    // The game has not changed, but pixels drawn at the old scale are of no use at the new one.
    EXPECT_EQ(renderer.damage(game.root(), 2, 920, 740, false), std::vector<PixelRect>{larger});
    game.clickSoundToggle();
    const std::vector<PixelRect> toggled = renderer.damage(game.root(), 2, 920, 740, false);
    ASSERT_EQ(toggled.size(), 1u);
    // A fiftieth of 920 x 740 is 13616 pixels, so redrawing a large part of the panel would fail.
    EXPECT_LT(toggled[0].area(), larger.area() / 50) << "the toggle's label alone";
}

TEST(Damage, RectanglesMergeWhereTheyOverlapOrLieClose) {
    const PixelRect bounds{0, 0, 1000, 1000};
    // Overlapping rectangles are replaced by the smallest one that holds both, which here includes
    // two corners that neither covered.
    EXPECT_EQ(coalesced({{0, 0, 10, 10}, {5, 5, 20, 20}}, bounds),
              std::vector<PixelRect>({{0, 0, 20, 20}}));
    EXPECT_EQ(coalesced({{0, 0, 10, 10}, {900, 900, 990, 990}}, bounds).size(), 2u)
        << "far apart, merging would redraw the whole stage";
    // The first loses its part left of and above 0, and the second is cut from 1100 to 1000. The
    // third has equal left and right sides, so it has no area and vanishes.
    EXPECT_EQ(coalesced({{-5, -5, 10, 10}, {995, 0, 1100, 10}, {3, 3, 3, 9}}, bounds),
              std::vector<PixelRect>({{0, 0, 10, 10}, {995, 0, 1000, 10}}))
        << "cut to the canvas, and empty ones dropped";
    std::vector<PixelRect> many;
    for (int i = 0; i < 30; ++i) {
        // Thirty squares of 3 x 3 pixels, stepping 33 to the right and through five rows 200
        // apart, all within the bounds. They do not touch, so it takes the limit of 8 to force
        // them together.
        many.push_back({i * 33, (i % 5) * 200, i * 33 + 3, (i % 5) * 200 + 3});
    }
    const std::vector<PixelRect> few = coalesced(many, bounds, 8);
    EXPECT_LE(few.size(), 8u);
    for (const PixelRect& r : many) {
        bool covered = false;
        for (const PixelRect& f : few) {
            // The intersection equals r only if r lies wholly inside f, so each square must be
            // held by a single rectangle; two that cover half of it each do not count.
            covered = covered || f.intersected(r) == r;
        }
        EXPECT_TRUE(covered);
    }
}

}  // namespace
}  // namespace mirtok::render
