/*
 * Exercises text measuring, drawing and the drawn-state number on small clip trees built by hand,
 * with no game behind them. The drawing tests fill a root clip, render it to an image and judge
 * the pixels, most of them through the bounding box of whatever is not white, so expected
 * positions are plain arithmetic on the rectangles given. The layout tests look at glyph positions
 * and advances directly and need no image, but one of them draws first, because the typeface is
 * shared between measuring and drawing. The last test renders nothing and compares numbers taken
 * before and after each change.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <memory>
#include <string>

#include "player/clip.h"
#include "render/font.h"
#include "render/renderer.h"
#include "render/text_layout.h"
#include "session/drawn_state.h"

namespace mirtok::render {
namespace {

using player::Clip;

constexpr std::uint32_t white = 0xffffff;
constexpr player::Rgb purple = 0x9900cc;

// The columns and rows of an image that hold anything but white.
struct Ink {
    // The bounds start inside out, so the first inked pixel sets all four: at x = 22, min(1 << 30,
    // 22) and max(-1, 22) both give 22. With no ink, right stays -1, which is what any() tests.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool any() const { return right >= 0; }
};

Ink inkOf(const Image& image) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.rgb(x, y) != white) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    return ink;
}

// The field holds no text itself: it shows the variable of this name, which a test sets on the
// clip that owns the field. Size 16 is what the baseline and advance sums below count on.
player::TextField field(std::string variable, player::Rect rect, player::Align align) {
    player::TextField f;
    f.variable = std::move(variable);
    f.rect = rect;
    f.size = 16;
    f.color = purple;
    f.align = align;
    return f;
}

TEST(TextLayout, JustifiedLineWidensOnlyItsSpacesToTheGivenAdvance) {
    const std::string text = "rows. The keys bear random numbers from 1 to 9. A";
    const double target = 423.15;
    const LaidOutLine plain = layOutLine(text, 16);
    const LaidOutLine justified = layOutLine(text, 16, target);
    // One glyph per byte, spaces included, lets the loop below use the same index for the text and
    // for the glyphs.
    ASSERT_EQ(justified.glyphs.size(), text.size());
    ASSERT_LT(plain.advance, target);
    EXPECT_EQ(justified.glyphs.front().x, 0);
    // What each glyph's pen moves on to the next; a space's widening shows as its own step.
    const auto step = [&](const LaidOutLine& line, std::size_t i) {
        // Reads glyph i + 1, so i must stop one short of the last glyph, as the loop's condition
        // sees to.
        return line.glyphs[i + 1].x - line.glyphs[i].x;
    };
    // Zero means that no space has been met yet. The first space sets the widened step, and each
    // later one must match it, so the slack is shared out evenly.
    double widenedSpace = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != ' ') {
            EXPECT_NEAR(step(justified, i), step(plain, i), 1e-9) << "letter " << i;
        } else if (widenedSpace == 0) {
            widenedSpace = step(justified, i);
            EXPECT_GT(widenedSpace, step(plain, i));
        } else {
            EXPECT_NEAR(step(justified, i), widenedSpace, 1e-9) << "space " << i;
        }
    }
    // The text ends in "A", with no space after it, while the target counts one. The line's own
    // advance therefore falls short of 423.15 by exactly one widened space.
    EXPECT_NEAR(justified.advance + widenedSpace, target, 1e-9) << "closing space included";
    const LaidOutLine tooWide = layOutLine(text, 16, 10);
    EXPECT_DOUBLE_EQ(tooWide.advance, plain.advance) << "a line already wider stays as it is";
}

TEST(TextLayout, AdvancesScaleWithTheSize) {
    EXPECT_GT(textAdvance("0", 16), 0);
    // So tight a tolerance holds only if advances are not rounded to whole pixels at either size.
    EXPECT_NEAR(textAdvance("New Game", 32), 2 * textAdvance("New Game", 16), 1e-9);
    EXPECT_EQ(textAdvance("", 16), 0);
}

// Text is measured while other text has just been drawn turned, or at another size: what the
// typeface was last set up for must not reach the measure, or the same stage would lay out
// differently from one run to the next with the order in which it first drew.
TEST(TextLayout, AdvancesAreTheTypefacesWhateverWasDrawnBefore) {
    Clip root("_root");
    player::StaticText turned;
    turned.text = "MIRTOK";
    turned.size = 40;
    turned.baseline = {100, 100};
    turned.rotationDegrees = 60;
    root.addStaticText(turned);
    Renderer renderer;
    renderer.render(root, 200, 200);

    // Glyphs that nothing else draws, so that this is the first time they are measured.
    for (const char* text : {"{", "}", "~", "|"}) {
        // Measured before cairo is asked below; the other way round, the reference measurement
        // would be the first use of the glyph.
        const double measured = textAdvance(text, 100);
        // A single pixel is enough: the context is only there to measure with, and nothing is
        // painted on it.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(surface);
        cairo_set_font_face(cr, Font::stage().face());
        cairo_set_font_size(cr, 100);
        cairo_font_options_t* options = cairo_font_options_create();
        // With metrics hinting on, cairo may round advances to whole pixels, far coarser than the
        // 0.05 allowed below.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, text, &extents);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        EXPECT_GT(extents.x_advance, 0) << text;
        EXPECT_NEAR(measured, extents.x_advance, 0.05) << text;
    }
}

struct FieldCase {
    player::Align align;
    const char* text;
};

TEST(Renderer, FieldsAlignInsideTheirInsetAndSitOnTheBaseline) {
    // The rectangle is x, y, width, height. An inset of 2 leaves columns 22 to 118 (20 + 120 - 2)
    // for the text, with their middle at 70.
    const player::Rect rect{20, 10, 120, 40};
    for (const FieldCase& c :
         {FieldCase{player::Align::Left, "12:"}, FieldCase{player::Align::Center, "-4"},
          FieldCase{player::Align::Right, "10:"}}) {
        Clip root("_root");
        root.addTextField(field("v", rect, c.align));
        root.setVariable("v", std::string(c.text));
        Renderer renderer;
        const Ink ink = inkOf(renderer.render(root, 140, 60));
        ASSERT_TRUE(ink.any()) << c.text;
        EXPECT_GE(ink.left, 22);
        EXPECT_LE(ink.right, 118);
        const double baseline = 10 + 2 + ascentEm * 16;  // 29.64
        EXPECT_LE(ink.bottom, baseline + 1) << "digits and ':' stand on the baseline";
        EXPECT_GE(ink.bottom, baseline - 2);
        const double advance = textAdvance(c.text, 16);
        // A right-aligned text starts its whole advance before 118, a centred one half its advance
        // before 70. Ink does not fill the advance exactly, hence the 3 pixels allowed at both
        // ends.
        const double start = c.align == player::Align::Left    ? 22
                             : c.align == player::Align::Right ? 118 - advance
                                                               : 70 - advance / 2;
        EXPECT_NEAR(ink.left, start, 3) << c.text;
        EXPECT_NEAR(ink.right, start + advance, 3) << c.text;
    }
}

TEST(Renderer, EmptyOrUndefinedFieldAndHiddenClipsDrawNothing) {
    Clip root("_root");
    root.addTextField(field("unset", {0, 0, 100, 30}, player::Align::Left));
    root.addTextField(field("empty", {0, 0, 100, 30}, player::Align::Left));
    root.setVariable("empty", std::string());
    auto child = std::make_unique<Clip>("hidden");
    child->addTextField(field("v", {0, 0, 100, 30}, player::Align::Left));
    // A value that would show if the clip did, so a blank image can only come from the clip being
    // hidden.
    child->setVariable("v", 42);
    root.place(1, std::move(child)).setVisible(false);
    Renderer renderer;
    EXPECT_FALSE(inkOf(renderer.render(root, 100, 30)).any());
}

TEST(Renderer, PaletteBitmapsStayPixelArtWhenScaled) {
    auto image = std::make_shared<player::PaletteImage>();
    image->width = 2;
    image->height = 1;
    // Entry 0 is black with zero alpha: if its alpha were ignored, the left pixel would come out
    // black instead of leaving the white paper.
    image->palette = {player::Color(0, 0), player::Color(purple)};
    image->pixels = {0, 1};
    Clip root("_root");
    root.addBitmap(player::Bitmap{image, {1, 1}});
    Renderer renderer;
    // At scale 2 the bitmap's corner (1, 1) lands on (2, 2). Its first pixel then covers columns 2
    // and 3, its second columns 4 and 5, both on rows 2 and 3.
    const Image big = renderer.render(root, 4, 3, 2);
    for (int y = 2; y < 4; ++y) {
        EXPECT_EQ(big.rgb(2, y), white) << "palette entry 0 is clear";
        EXPECT_EQ(big.rgb(3, y), white);
        EXPECT_EQ(big.rgb(4, y), purple) << "one stage pixel is two by two, unblurred";
        EXPECT_EQ(big.rgb(5, y), purple);
    }
    EXPECT_EQ(big.rgb(6, 2), white);
}

TEST(Renderer, ShapesBlendByTheirAlphaAndChildrenSitAtTheirOrigin) {
    Clip root("_root");
    auto child = std::make_unique<Clip>("square");
    child->setPosition({10, 10});
    player::Shape square;
    square.path.rect({0, 0, 10, 10});
    square.fill = player::Color(0x000000, 128);
    child->addShape(square);
    root.place(1, std::move(child));
    Renderer renderer;
    const Image image = renderer.render(root, 30, 30);
    EXPECT_EQ(image.rgb(5, 5), white);
    const std::uint32_t inside = image.rgb(15, 15);
    // Alpha 128 of 255 lets 127/255 of the white through, so the blue channel is about 127. The
    // square covers 10 to 20 both ways, which puts (5, 5) and (25, 25) outside it.
    EXPECT_NEAR(static_cast<int>(inside & 0xff), 127, 2) << "half black over white";
    EXPECT_EQ(image.rgb(25, 25), white);
}

TEST(Renderer, KeptShapesFollowTheirClip) {
    Clip root("_root");
    auto child = std::make_unique<Clip>("ring");
    player::Shape ring;
    ring.path.circle({0, 0}, 8);
    ring.stroke = player::Stroke{purple, 2};
    child->addShape(ring);
    // The tree takes over the clip and leaves child empty, so moving it later goes through the
    // reference that place returns.
    Clip& c = root.place(1, std::move(child));
    c.setPosition({15, 15});
    // One renderer serves every draw here; a new one each time would have nothing kept from the
    // draw before.
    Renderer kept;
    const Image first = kept.render(root, 60, 60);
    const Image again = kept.render(root, 60, 60);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 60; ++x) {
            ASSERT_EQ(first.rgb(x, y), again.rgb(x, y));
        }
    }
    c.setPosition({40, 40});
    const Ink moved = inkOf(kept.render(root, 60, 60));
    // Radius 8 plus half the line of 2 reaches 9 from the centre, hence 40 - 9 = 31 and 40 + 9 =
    // 49. At scale 0.5 the right edge falls to 24.5.
    EXPECT_NEAR(moved.left, 31, 1) << "drawn where the clip now is, not where it was kept";
    EXPECT_NEAR(moved.right, 49, 1);
    const Ink scaled = inkOf(kept.render(root, 60, 60, 0.5));
    EXPECT_NEAR(scaled.right, 25, 1) << "and at the scale it is drawn at";
}

TEST(DrawnState, ChangesExactlyWithWhatIsDrawn) {
    Clip root("_root");
    root.addTextField(field("v", {0, 0, 50, 20}, player::Align::Left));
    Clip& child = root.place(1, std::make_unique<Clip>("c", 2));
    const std::uint64_t start = session::drawnState(root);
    // Asking twice with no change between must give the same number, or the inequalities below
    // would prove nothing.
    EXPECT_EQ(session::drawnState(root), start);
    root.setVariable("v", 3);
    const std::uint64_t withText = session::drawnState(root);
    EXPECT_NE(withText, start);
    root.setVariable("other", 3);
    EXPECT_EQ(session::drawnState(root), withText) << "a variable no field shows changes nothing";
    // Nothing was added to this clip, so it is its current frame alone that must move the number.
    child.timeline().gotoAndStop(2);
    EXPECT_NE(session::drawnState(root), withText);
    // Taken afresh on frame 2, so that the last check sees the effect of hiding and not that of
    // the frame change.
    const std::uint64_t onTwo = session::drawnState(root);
    child.setVisible(false);
    EXPECT_NE(session::drawnState(root), onTwo);
}

}  // namespace
}  // namespace mirtok::render
