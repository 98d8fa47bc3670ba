// What the stage and the overlays draw, read from the display list as a renderer reads it.

#include <cmath>
#include <set>
#include <variant>

#include "tests/movie/game_fixture.h"

namespace mirtok::testing {
namespace {

// What an entry of a display list is: a child clip's name, a field's variable, a static
// text's text, or the kind of picture.
std::string describe(const player::DisplayEntry& e) {
    // The child has to be tested first: the visit below dereferences e.content, which itemsOf
    // treats as possibly null.
    if (e.child) {
        return e.child->name();
    }
    return std::visit(
        [](const auto& item) -> std::string {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, player::TextField>) {
                return item.variable;
            } else if constexpr (std::is_same_v<T, player::StaticText>) {
                // Quotes tell a static text reading Exit apart from a child clip or a variable
                // with that same name.
                return "\"" + item.text + "\"";
            } else if constexpr (std::is_same_v<T, player::Shape>) {
                return "shape";
            } else {
                return "bitmap";
            }
        },
        e.content->content);
}

// Does not descend: a child clip adds its name alone, and its own contents take a second call on
// that child. The first entry lies lowest.
std::vector<std::string> drawn(const player::Clip& clip) {
    std::vector<std::string> out;
    for (const player::DisplayEntry& e : clip.displayList()) {
        out.push_back(describe(e));
    }
    return out;
}

// The pointers lead to the drawn content itself, not to copies, which is why the tests gather them
// again after a click or a step.
template <typename T>
std::vector<const T*> itemsOf(const player::Clip& clip) {
    std::vector<const T*> out;
    for (const player::DisplayEntry& e : clip.displayList()) {
        if (e.content) {
            if (const T* item = std::get_if<T>(&e.content->content)) {
                out.push_back(item);
            }
        }
    }
    return out;
}

class Stage : public GameFixture {
  protected:
    void SetUp() override { start(); }
};

TEST_F(Stage, ElementsLieInTheirDepthOrder) {
    EXPECT_EQ(drawn(root()), (std::vector<std::string>{
                                 "background", "bt00", "bt01", "bt02", "bt10", "bt11", "bt12",
                                 "bt20", "bt21", "bt22", "indicator", "hostreply", "wait", "snd",
                                 "leveltext", "buttons", "humtxt", "comptxt", "\"Hum. Comp.\""}));
    EXPECT_EQ(drawn(key(1, 2)), (std::vector<std::string>{"shape", "digit", "digit1"}))
        << "the face under the purple value, the pink one on top";
    EXPECT_EQ(drawn(*root().child("indicator")), (std::vector<std::string>{"shape", "ind"}));
    const std::vector<std::string> panel = drawn(*root().child("buttons"));
    // Twelve shapes at two per button stand for six buttons; the count leaves their places in the
    // list open, and only the last entry is pinned.
    EXPECT_EQ(std::count(panel.begin(), panel.end(), "shape"), 12) << "a fill and an outline each";
    EXPECT_EQ(panel.back(), "\"Exit\"");
}

TEST_F(Stage, BackgroundIsLetteringThenSquaredPaperThenTheTwoPictures) {
    const player::Clip& background = *root().child("background");
    EXPECT_EQ(drawn(background),
              (std::vector<std::string>{"\"MIRTOK GAMES\"", "shape", "bitmap", "bitmap"}));
    const player::StaticText& lettering = *itemsOf<player::StaticText>(background).front();
    EXPECT_EQ(lettering.color, player::Color(0xd5f2ff));
    EXPECT_NEAR(lettering.rotationDegrees, 38, 2);

    const player::Shape& grid = *itemsOf<player::Shape>(background).front();
    ASSERT_TRUE(grid.stroke);
    EXPECT_EQ(grid.stroke->color, player::Color(0xd5f2ff));
    EXPECT_EQ(grid.stroke->width, 1);
    // The sets drop the drawing order, so the lines may come in any sequence as long as their
    // positions match.
    std::set<double> rows, columns;
    const auto& steps = grid.path.steps();
    // Steps are taken in pairs, the start and the end of one line; an odd number would make i + 1
    // read past the end.
    ASSERT_EQ(steps.size() % 2, 0u);
    for (std::size_t i = 0; i < steps.size(); i += 2) {
        const player::Point a = steps[i].to, b = steps[i + 1].to;
        if (a.y == b.y) {  // across the full width
            EXPECT_EQ(std::abs(b.x - a.x), 460);
            rows.insert(a.y);
        } else {  // over the full height
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(std::abs(b.y - a.y), 370);
            columns.insert(a.x);
        }
    }
    // On the middle of pixel row or column 30, 60, ...: one whole pixel at scale 1.
    std::set<double> wantRows, wantColumns;
    // Twelve rows end at 30 * 12 + 0.5 = 360.5, inside the height of 370, and fifteen columns end
    // at 450.5, inside the width of 460. Halves are exact in a double, so the sets can be compared
    // for equality.
    for (int k = 1; k <= 12; ++k)
        wantRows.insert(30 * k + 0.5);
    for (int k = 1; k <= 15; ++k)
        wantColumns.insert(30 * k + 0.5);
    EXPECT_EQ(rows, wantRows);
    EXPECT_EQ(columns, wantColumns);

    const auto bitmaps = itemsOf<player::Bitmap>(background);
    EXPECT_EQ(bitmaps[0]->image->width, 84);
    EXPECT_EQ(bitmaps[0]->topLeft.x, 180);
    EXPECT_EQ(bitmaps[0]->topLeft.y + bitmaps[0]->image->height, 370) << "on the bottom edge";
    EXPECT_EQ(bitmaps[1]->image->width, 16);
    EXPECT_EQ(bitmaps[1]->topLeft.x, 439);
    EXPECT_EQ(bitmaps[1]->topLeft.y, 259);
}

TEST_F(Stage, SoundToggleLabelTellsTheSetting) {
    player::Clip& snd = *root().child("snd");
    // With no text or several, the count in brackets comes back instead, such as "(2)", so a
    // failure shows how many were drawn and front() is not called on an empty vector.
    const auto label = [&] {
        const auto texts = itemsOf<player::StaticText>(snd);
        return texts.size() == 1 ? texts.front()->text : "(" + std::to_string(texts.size()) + ")";
    };
    EXPECT_EQ(label(), "Sound off");
    EXPECT_EQ(itemsOf<player::Shape>(snd).size(), 1u);
    game->clickSoundToggle();
    EXPECT_EQ(label(), "Sound on");
    EXPECT_EQ(itemsOf<player::Shape>(snd).size(), 1u) << "the frame shows on both";
    const player::StaticText& t = *itemsOf<player::StaticText>(snd).front();
    // The baseline is relative to the clip, so the clip's position is added before the comparison.
    EXPECT_NEAR(snd.position().x + t.baseline.x, 389.25, 1e-9);
    EXPECT_NEAR(snd.position().y + t.baseline.y, 360.95, 1e-9);
    EXPECT_EQ(t.size, 13);
}

TEST_F(Stage, HintRingShowsOneShapePerFrame) {
    player::Clip& hint = *game->player().attachMovie("hint", "hint", movie::layout::hintLayer);
    double lastRadius = 0;
    // Frame 1 shows as soon as the clip is attached, so fourteen frames take thirteen steps; the
    // guard below keeps the clip on its last frame for the final radius check.
    for (int frame = 1; frame <= 14; ++frame) {
        SCOPED_TRACE(::testing::Message() << "frame " << frame);
        const auto shapes = itemsOf<player::Shape>(hint);
        ASSERT_EQ(shapes.size(), 1u);
        // The distance of the path's first point from the clip's origin serves as the radius,
        // which holds for a ring centred there.
        const double radius =
            std::hypot(shapes[0]->path.steps().front().to.x, shapes[0]->path.steps().front().to.y);
        EXPECT_GT(radius, lastRadius) << "the ring grows";
        lastRadius = radius;
        if (frame < 14) {
            game->step();
        }
    }
    EXPECT_NEAR(lastRadius, 28.07, 0.005);
}

TEST_F(Stage, HelpCoversTheStageWithItsOwnBackdropAndJustifiedRules) {
    game->clickButton(movie::layout::helpButton);
    const player::Clip& help = *game->player().layer(movie::layout::helpLayer);
    const std::vector<std::string> order = drawn(help);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], "shape");
    EXPECT_EQ(order[1], "backdrop");
    EXPECT_EQ(order.back(), "keylistener");

    const player::Shape& backing = *itemsOf<player::Shape>(help).front();
    EXPECT_EQ(backing.fill, player::Color(0xffffff));
    const player::Clip& backdrop = *help.child("backdrop");
    EXPECT_EQ(backdrop.stagePosition().x, 0);
    EXPECT_EQ(backdrop.stagePosition().y, 0);
    EXPECT_EQ(drawn(backdrop), drawn(*root().child("background")));

    std::vector<double> justified;
    for (const player::StaticText* t : itemsOf<player::StaticText>(help)) {
        // The rule lines are picked out by type size and left edge; the edge is a sum of doubles,
        // hence the tolerance.
        if (t->size == 16 && std::abs(help.position().x + t->baseline.x - 17.8) < 1e-9) {
            justified.push_back(t->justifiedAdvance);
        }
    }
    // Parentheses matter: they give ten elements of 423.15, where braces would give the two
    // elements 10 and 423.15.
    std::vector<double> want(10, 423.15);
    want.push_back(0);  // "loses." stays flush left
    EXPECT_EQ(justified, want);
}

}  // namespace
}  // namespace mirtok::testing
