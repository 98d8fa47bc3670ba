// The game screen as the renderer draws it, checked at the pixels where a fault would show.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "movie/art/icon.h"
#include "player/local_store.h"
#include "render/renderer.h"
#include "tools/headless_game.h"

namespace mirtok::render {
namespace {

namespace layout = movie::layout;
using Point = player::Point;

constexpr std::uint32_t white = 0xffffff;
// Compared exactly, with no tolerance: a blurred grid line would mix with the white and fail.
constexpr std::uint32_t gridBlue = 0xd5f2ff;

// The bounds start inside out, so the first pixel added sets all of them. Check count before
// trusting them: an empty box has left at 1 << 30 and right at -1.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
    void add(int x, int y) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
        ++count;
    }
};

// Where a pixel of `region` satisfies `test`.
Box where(const Image& image, int left, int top, int right, int bottom,
          const std::function<bool(std::uint32_t)>& test) {
    // The right and bottom limits are left out: a region from 20 to 235 reads columns 20 to 234.
    // The box is in image coordinates, not relative to the region.
    Box box;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (test(image.rgb(x, y))) {
                box.add(x, y);
            }
        }
    }
    return box;
}

// The size is taken from the first image, so both must be equally large; here they are always two
// draws of the same stage.
Box differences(const Image& a, const Image& b) {
    Box box;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.rgb(x, y) != b.rgb(x, y)) {
                box.add(x, y);
            }
        }
    }
    return box;
}

// The shift binds tighter than the mask, so this takes bits 16 to 23: 0xff33cc gives 0xff.
int red(std::uint32_t c) {
    return static_cast<int>(c >> 16 & 0xff);
}
int green(std::uint32_t c) {
    return static_cast<int>(c >> 8 & 0xff);
}
int blue(std::uint32_t c) {
    return static_cast<int>(c & 0xff);
}

// Near a colour, as anti-aliased ink at its darkest is.
std::function<bool(std::uint32_t)> near(std::uint32_t want, int tolerance = 24) {
    // Each channel is held to the tolerance on its own. For 0x9900cc and 24, red may run from 129
    // to 177, which keeps out the pink 0xff33cc with its red of 255. Both arguments are captured
    // by value because the function returned outlives them.
    return [want, tolerance](std::uint32_t c) {
        return std::abs(red(c) - red(want)) <= tolerance &&
               std::abs(green(c) - green(want)) <= tolerance &&
               std::abs(blue(c) - blue(want)) <= tolerance;
    };
}

class StagePictures : public ::testing::Test {
  protected:
    Image draw() { return renderer.render(game.root(), layout::stageWidth, layout::stageHeight); }
    // The human presses a key and the computer answers; the ring starts over its key.
    Point pressAndAwaitAnswer(int row, int column) {
        game.clickKey(row, column);
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void. For the same reason a missing hint falls back to a default point below
        // instead of ending the test here.
        EXPECT_TRUE(game.waitForHumanTurn());
        const player::Clip* hint = game.player().layer(layout::hintLayer);
        EXPECT_NE(hint, nullptr);
        return hint ? hint->position() : Point{};
    }

    // Must stay above the game: members are built in this order and destroyed in reverse, so the
    // store is ready when the game is given it and outlasts the game.
    player::MemoryStore store;
    session::HeadlessGame game{5, store};
    Renderer renderer;
};

#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)  // wasm has no processes, Windows no fork
// The stage drawn in a fresh process, after the icon or not, as one string of pixels.
std::string stageDrawnInAFreshProcess(bool iconFirst) {
    // The child writes its pixels into out[1] and the parent reads them from out[0]; each closes
    // the end it does not use.
    int out[2];
    if (::pipe(out) != 0) {
        return "no pipe";
    }
    // Whatever the child draws changes only its own copy of memory, so the parent hands the second
    // call the same state as the first.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        Renderer renderer;
        if (iconFirst) {
            // The picture is dropped; only what drawing it leaves behind matters to the stage
            // drawn next by the same renderer.
            renderer.render(*movie::art::mainIcon(48), 48, 48);
        }
        player::MemoryStore store;
        session::HeadlessGame game(5, store);
        const Image image = renderer.render(game.root(), layout::stageWidth, layout::stageHeight);
        std::string pixels;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const std::uint32_t p = image.rgb(x, y);
                // Four bytes a pixel, in the machine's own byte order, which is enough for
                // comparing two strings made on the same machine.
                pixels.append(reinterpret_cast<const char*>(&p), sizeof p);
            }
        }
        // The picture is larger than a pipe usually holds, so this call waits while the parent
        // reads. _exit then ends the child at once, without running the test program's own exit
        // handlers a second time.
        const bool written =
            ::write(out[1], pixels.data(), pixels.size()) == static_cast<ssize_t>(pixels.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(out[1]);
    std::string pixels;
    char buffer[65536];
    // Reading comes to an end only when no write end is open any more, which is why the parent
    // closes its own first. It must also come before waitpid: a child blocked on a full pipe would
    // never exit.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        pixels.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return pixels;
}

TEST(StagePicture, SameWhateverWasDrawnBefore) {
    // The window draws its icon before the stage, the headless tool does not: glyphs first
    // drawn after others, at other sizes, must come out the same.
    const std::string alone = stageDrawnInAFreshProcess(false);
    // 680,800 bytes. A failed pipe or a child that stopped midway gives a string of another length
    // and ends the test here, before two equally broken strings could pass as the same.
    ASSERT_EQ(alone.size(), 460u * 370u * 4u);
    // Compared inside EXPECT_TRUE, so that a mismatch does not print both pictures as text.
    EXPECT_TRUE(alone == stageDrawnInAFreshProcess(true));
}
#endif

TEST_F(StagePictures, BackgroundIsSquaredPaperWithTheBitmapsInPlace) {
    const Image image = draw();
    // Hairlines fill rows and columns 30, 60, ...; never the stage's edges.
    EXPECT_EQ(image.rgb(6, 30), gridBlue);
    // White on both sides shows that the line is one pixel thick and falls exactly on row 30.
    // Column 6 lies clear of the upright lines at multiples of 30.
    EXPECT_EQ(image.rgb(6, 29), white);
    EXPECT_EQ(image.rgb(6, 31), white);
    EXPECT_EQ(image.rgb(240, 6), gridBlue);
    EXPECT_EQ(image.rgb(6, 0), white);
    EXPECT_EQ(image.rgb(0, 6), white);
    EXPECT_EQ(image.rgb(459, 369), white);
    // The region searched reaches past the bitmap on the left and right, so ink drawn beside its
    // place is found and fails the bounds: it must stay in columns 180 to 263.
    const Box bow = where(image, 170, 305, 280, 370, near(0x9900cc, 8));
    ASSERT_GT(bow.count, 0);
    EXPECT_GE(bow.left, 180);
    EXPECT_LT(bow.right, 180 + 84);
    EXPECT_GE(bow.top, 318);
    const Box mark = where(image, 420, 240, 460, 300, near(0x9900cc, 8));
    ASSERT_GT(mark.count, 0);
    // A place of 16 by 25 pixels from (439, 259), so columns 439 to 454 and rows 259 to 283.
    EXPECT_GE(mark.left, 439);
    EXPECT_LT(mark.right, 439 + 16);
    EXPECT_GE(mark.top, 259);
    EXPECT_LT(mark.bottom, 259 + 25);
}

TEST_F(StagePictures, KeysIndicatorAndButtonsSitInTheirRectangles) {
    const Image image = draw();
    const auto purple = near(0x9900cc, 40);
    // Each key's outline and digit stay within a pixel or two of its 50 x 50 square.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const Point centre = layout::keyCentre(r, c);
            const int x = static_cast<int>(centre.x), y = static_cast<int>(centre.y);
            // The window reaches 9 pixels beyond the outline on each side, so an outline drawn too
            // large shows up instead of being cut off.
            const Box ink = where(image, x - 34, y - 34, x + 34, y + 34, purple);
            EXPECT_NEAR(ink.left, x - 25, 2) << r << c;
            EXPECT_NEAR(ink.right, x + 25, 2) << r << c;
            EXPECT_NEAR(ink.top, y - 25, 2) << r << c;
            EXPECT_NEAR(ink.bottom, y + 25, 2) << r << c;
            // This smaller window ends 10 pixels inside the outline, so what it counts is the
            // digit alone.
            const Box digit = where(image, x - 15, y - 15, x + 15, y + 15, purple);
            EXPECT_GT(digit.count, 20) << "the key's value shows";
        }
    }
    const Box indicator = where(image, 20, 5, 235, 100, purple);
    EXPECT_NEAR(indicator.left, 32, 2);
    EXPECT_NEAR(indicator.right, 222, 2);
    EXPECT_NEAR(indicator.top, 18, 2);
    EXPECT_NEAR(indicator.bottom, 88, 2);
    for (const auto& b : layout::panelButtons) {
        const int x = static_cast<int>(b.faceCentre.x), y = static_cast<int>(b.faceCentre.y);
        const Box face = where(image, x - 70, y - 22, x + 70, y + 22, purple);
        EXPECT_NEAR(face.left, x - 60, 2) << b.label;
        EXPECT_NEAR(face.right, x + 60, 2) << b.label;
        // The face is 35 high, so its edges fall on half pixels if the centre is whole; the
        // tolerance of 2 takes that in.
        EXPECT_NEAR(face.top, y - 17.5, 2) << b.label;
        EXPECT_NEAR(face.bottom, y + 17.5, 2) << b.label;
    }
}

// The keys' values, the indicator's and the level's numbers stand on their baselines, centred
// in their fields.
TEST_F(StagePictures, NumbersStandOnTheirBaselinesCentredInTheirFields) {
    const Image image = draw();
    struct Number {
        std::string what;
        double centre;
        double baseline;
        int halfWidth;
        int height;
    };
    // Each centre is the middle of the field's left and right edges: (407 + 437) / 2 = 422 for the
    // level. Half width and height bound the search so that it takes in the number but not the
    // frame around it: for a key, 15 against an outline at 25.
    std::vector<Number> numbers{{"indicator", (49 + 202.95) / 2, 68.85, 60, 32},
                                {"level", (407 + 437) / 2.0, 144.61, 12, 20}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const Point key = layout::keyCentre(r, c);
            numbers.push_back(
                {"key " + std::to_string(r) + std::to_string(c), key.x, key.y + 12.48, 15, 26});
        }
    }
    for (const Number& n : numbers) {
        const int x = static_cast<int>(n.centre);
        const int y = static_cast<int>(n.baseline);
        const Box ink =
            where(image, x - n.halfWidth, y - n.height, x + n.halfWidth, y + 4, near(0x9900cc, 60));
        ASSERT_GT(ink.count, 20) << n.what;
        // Half a pixel is added because row n covers n to n + 1. For the indicator's baseline of
        // 68.85, the lowest inked row may be 67, 68 or 69.
        EXPECT_NEAR(ink.bottom + 0.5, n.baseline, 1.5) << n.what;
        // Columns left to right cover the span up to right + 1, so ink in columns 120 to 131 has
        // its middle at 126.
        EXPECT_NEAR((ink.left + ink.right + 1) / 2.0, n.centre, 2) << n.what;
    }
}

TEST_F(StagePictures, ScoreColonSitsOnTheSeamAndGrowsOutward) {
    const auto purple = near(0x9900cc, 60);
    const Box score = where(draw(), 340, 325, 453, 344, purple);
    // 411 is the seam where the two score fields meet; ink on both sides of it shows that both are
    // drawn.
    EXPECT_LT(score.left, 411);
    EXPECT_GT(score.right, 411);
    // The colon belongs to the human's text, so it stays at the seam while the digits before it
    // push outward.
    game.root().setVariable("humtxt", std::string("88:"));
    game.root().setVariable("comptxt", 345);
    const Box wide = where(draw(), 340, 325, 453, 344, purple);
    EXPECT_LT(wide.left, score.left - 5) << "the human's score grows leftward";
    EXPECT_GT(wide.right, score.right + 5) << "the computer's rightward";
}

TEST_F(StagePictures, ComputersLineShowsPinkAndTheRestPurple) {
    pressAndAwaitAnswer(1, 1);
    const Image image = draw();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const Point centre = layout::keyCentre(r, c);
            const int x = static_cast<int>(centre.x), y = static_cast<int>(centre.y);
            // The game's own state says which keys are in the computer's line: their clip, such as
            // "bt02" for row 0 and column 2, has a digit1 that is not empty. The pixels are then
            // held against that.
            const bool marked = !game.root()
                                     .child("bt" + std::to_string(r) + std::to_string(c))
                                     ->variable("digit1")
                                     .toText()
                                     .empty();
            // With the default tolerance pink needs a red of at least 231 and purple one of at
            // most 177, so no pixel counts as both.
            const int pink = where(image, x - 15, y - 18, x + 15, y + 15, near(0xff33cc)).count;
            const int purple = where(image, x - 15, y - 18, x + 15, y + 15, near(0x9900cc)).count;
            if (marked) {
                EXPECT_GT(pink, 15) << r << c;
                // Not one purple pixel may remain, so the pink digit has to cover the one beneath
                // it exactly.
                EXPECT_EQ(purple, 0) << "pink drawn over the purple digit " << r << c;
            } else {
                EXPECT_EQ(pink, 0) << r << c;
            }
        }
    }
}

TEST_F(StagePictures, HintRingGrowsAndFadesOverTheComputersKey) {
    const Point key = pressAndAwaitAnswer(0, 0);
    struct Frame {
        int frame;
        double outerRadius;  // radius plus half the line
    };
    int previousStrength = 1 << 30;
    // The radii fit a growth of 2.25 a frame: 3.5 + 7 x 2.25 = 19.25 on frame 8, and 6 x 2.25 more
    // makes 32.75 on frame 14.
    for (const Frame f : {Frame{1, 3.5}, Frame{8, 19.25}, Frame{14, 32.75}}) {
        player::Clip* hint = game.player().layer(layout::hintLayer);
        ASSERT_NE(hint, nullptr);
        ASSERT_EQ(hint->timeline().currentFrame(), f.frame);
        const Image with = draw();
        // Drawing once with and once without the ring leaves the ring as the only difference,
        // whatever key and digit lie under it. The game must not step between the two draws, and
        // the hint must be shown again afterwards.
        hint->setVisible(false);
        const Image without = draw();
        hint->setVisible(true);
        const Box ring = differences(with, without);
        EXPECT_NEAR(ring.left, key.x - f.outerRadius, 1.5) << f.frame;
        EXPECT_NEAR(ring.right, key.x + f.outerRadius, 1.5) << f.frame;
        EXPECT_NEAR(ring.top, key.y - f.outerRadius, 1.5) << f.frame;
        EXPECT_NEAR(ring.bottom, key.y + f.outerRadius, 1.5) << f.frame;
        int strongest = 0;
        for (int y = ring.top; y <= ring.bottom; ++y) {
            for (int x = ring.left; x <= ring.right; ++x) {
                // The ring's strength is the largest drop in red that it causes anywhere. It has
                // to shrink from each frame looked at to the next; the huge starting value lets
                // the first one pass.
                strongest = std::max(strongest, red(without.rgb(x, y)) - red(with.rgb(x, y)));
            }
        }
        EXPECT_LT(strongest, previousStrength) << "fainter on frame " << f.frame;
        previousStrength = strongest;
        // Goes from frame 1 to 8, then from 8 to 14, to match the frames listed above.
        game.step(f.frame == 1 ? 7 : 6);
    }
}

TEST_F(StagePictures, HelpPanelCoversTheWholeGame) {
    game.clickButton(layout::helpButton);
    const Image open = draw();
    // Opaque: what happens under it changes no pixel.
    game.root().child("indicator")->setVariable("ind", 99);
    game.root().setVariable("leveltext", 7);
    game.root().setVariable("humtxt", std::string("5:"));
    EXPECT_EQ(differences(open, draw()).count, 0);
    const Box ok = where(open, 375, 310, 455, 365, near(0x9900cc, 40));
    EXPECT_NEAR(ok.left, 385, 2);
    EXPECT_NEAR(ok.right, 445, 2);
    // Every rule line spans the same width, but the last.
    const Box line1 = where(open, 0, 60, 460, 78, near(0x9900cc, 60));
    const Box line10 = where(open, 0, 280, 439, 296, near(0x9900cc, 60));  // left of the "!"
    EXPECT_NEAR(line1.right, line10.right, 3);
    // Guards the comparison before it: two lines that both ended early would also agree with each
    // other.
    EXPECT_GT(line1.right, 425);
    const Box line11 = where(open, 0, 305, 100, 320, near(0x9900cc, 60));
    // The window runs to column 99, so a last line stretched to the full width would have ink well
    // past 70.
    EXPECT_LT(line11.right, 70) << "the last line is set flush left";
}

struct BannerCase {
    const char* clip;
    std::uint32_t color;
    int left, top, right, bottom;  // where its text must lie
};

TEST_F(StagePictures, BannersInTheirColoursAndPlaces) {
    const BannerCase cases[] = {
        {"youwon", 0xff0000, 27, 322, 160, 364},
        {"youlost", 0x9900cc, 27, 337, 150, 357},
        {"gameover", 0x009900, 278, 337, 375, 357},
    };
    // The stage without a banner, drawn once and used as the background for every case.
    const Image plain = draw();
    for (const BannerCase& c : cases) {
        // The names are compared as std::string because comparing two char pointers would compare
        // addresses. The first two banners share a layer and an origin, while "gameover" has its
        // own.
        player::Clip* banner = game.player().attachMovie(
            c.clip, c.clip,
            c.clip == std::string("gameover") ? layout::gameOverLayer : layout::resultLayer);
        ASSERT_NE(banner, nullptr);
        banner->setPosition(c.clip == std::string("gameover") ? layout::gameOverOrigin
                                                              : layout::resultBannerOrigin);
        const Box ink = where(draw(), 0, 300, 380, 370, near(c.color, 40));
        // The colour search proves the right ink is there; this box also holds the faint edge
        // pixels that the search misses, so it is the one measured against the limits.
        const Box changed = differences(plain, draw());
        ASSERT_GT(ink.count, 30) << c.clip;
        EXPECT_GE(changed.left, c.left - 1) << c.clip;
        EXPECT_LE(changed.right, c.right) << c.clip;
        EXPECT_GE(changed.top, c.top) << c.clip;
        EXPECT_LE(changed.bottom, c.bottom) << c.clip;
        // The banner has to go before the next case, or its pixels would count among the
        // differences from the plain stage and stretch the next banner's box.
        banner->removeMovieClip();
        game.step();
    }
}

}  // namespace
}  // namespace mirtok::render
