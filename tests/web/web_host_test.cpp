/*
 * Runs the browser host without a browser: Page supplies a hand-moved clock, recorded sounds and
 * links and a storage held in memory, and builds the game on them. Tests send input events, move
 * time on in frames, then look at what draw and describe return. Both give null when there is
 * nothing new, so an earlier call also clears the way for the next check. The pixel conversion,
 * the store and the seed rule are tested apart from the game.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "movie/stage_layout.h"
#include "render/renderer.h"
#include "tools/headless_game.h"
#include "web/browser_game.h"
#include "web/canvas_pixels.h"
#include "web/web_store.h"

namespace mirtok::web {
namespace {

using Kind = session::InputEvent::Kind;
using Button = session::InputEvent::MouseButton;

// Setting refuse makes reads find nothing and writes fail, while the texts already held stay in
// the map untouched.
class FakeStorage final : public TextStorage {
  public:
    std::optional<std::string> get(std::string_view key) const override {
        if (refuse) {
            return std::nullopt;
        }
        const auto it = texts.find(std::string(key));
        return it == texts.end() ? std::nullopt : std::optional(it->second);
    }
    bool set(std::string_view key, std::string_view text) override {
        if (refuse) {
            return false;
        }
        texts[std::string(key)] = text;
        return true;
    }
    std::map<std::string, std::string> texts;
    bool refuse = false;
};

TEST(CanvasBytes, TakeCairosPixelsInTheCanvassOrder) {
    render::Image image(3, 2);
    cairo_t* cr = cairo_create(image.surface());
    // The first and third colours have different red and blue, so a swap of the two would show.
    // 0.6 of 255 is 153 and 0.8 of it is 204.
    const struct {
        int x;
        double r, g, b;
        std::uint8_t bytes[4];
    } cases[] = {{0, 1, 0, 0, {255, 0, 0, 255}},
                 {1, 0, 0.6, 0, {0, 153, 0, 255}},
                 {2, 0.6, 0, 0.8, {153, 0, 204, 255}}};
    for (const auto& c : cases) {
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_rectangle(cr, c.x, 1, 1, 1);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    // Cairo may hold drawing back, so the pixels in memory are sure to be up to date only after a
    // flush.
    cairo_surface_flush(image.surface());
    std::vector<std::uint8_t> out{1, 2, 3};  // rewritten, not appended to
    toCanvasBytes(image, out);
    ASSERT_EQ(out.size(), 3u * 2u * 4u);
    for (const auto& c : cases) {
        EXPECT_EQ(out[static_cast<std::size_t>(c.x) * 4], 255) << "row 0 stays white";
        // Row 1 starts right after the three pixels of row 0 with no padding between, four bytes
        // to a pixel: for x = 2 that is (3 + 2) * 4 = 20, the last four of the 24 bytes.
        const std::size_t at = (3 + static_cast<std::size_t>(c.x)) * 4;
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + at, out.begin() + at + 4),
                  std::vector<std::uint8_t>(c.bytes, c.bytes + 4))
            << "pixel " << c.x;
    }
}

TEST(WebStore, ReadsTheStorageByTheDesktopsRules) {
    // A text that breaks the rules yields an empty store, not the part that could be read: "snd=1"
    // without its final newline is dropped even though the header line is good.
    const struct {
        const char* what;
        std::optional<std::string> text;
        player::StoreData expected;
    } cases[] = {
        {"nothing stored", std::nullopt, {}},
        {"a store", "mirtok-store 1\ncalclevel=8\nsnd=1\n", {{"calclevel", 8}, {"snd", 1}}},
        {"not a store", "{\"snd\":1}", {}},
        {"cut short", "mirtok-store 1\nsnd=1", {}},
        {"a key no store holds", "mirtok-store 1\nsnd level=1\n", {}},
    };
    for (const auto& c : cases) {
        FakeStorage storage;
        if (c.text) {
            storage.texts[WebStore::keyFor("mirtok")] = *c.text;
        }
        EXPECT_EQ(WebStore(storage).read("mirtok"), c.expected) << c.what;
    }
}

TEST(WebStore, WritesOneTextUnderOneKeyAndReportsARefusal) {
    FakeStorage storage;
    WebStore store(storage);
    // snd is given first, but the text checked below starts with calclevel: the order of the
    // initialiser does not carry over.
    EXPECT_TRUE(store.write("mirtok", {{"snd", 1}, {"calclevel", 4}}));
    ASSERT_EQ(storage.texts.size(), 1u);
    EXPECT_EQ(storage.texts.begin()->second, "mirtok-store 1\ncalclevel=4\nsnd=1\n");
    EXPECT_EQ(store.read("mirtok"), (player::StoreData{{"calclevel", 4}, {"snd", 1}}));
    storage.refuse = true;
    EXPECT_FALSE(store.write("mirtok", {{"snd", 0}}));
    EXPECT_FALSE(store.write("mirtok", {{"bad key", 0}})) << "what no text can hold";
}

// storage is declared before store, which is built on it. A Page has to outlive its game and stay
// in place, since the error callback handed to the game captures this.
struct Page {
    player::ManualClock clock;
    player::RecordingSink sound;
    FakeStorage storage;
    WebStore store{storage};
    player::RecordingUrlOpener urls;
    std::vector<std::string> errors;

    std::unique_ptr<BrowserGame> start(std::uint32_t seed, double scale = 1) {
        return std::make_unique<BrowserGame>(
            PageServices{clock, sound, store, urls,
                         [this](std::string_view m) { errors.emplace_back(m); }},
            seed, scale);
    }
    // Lets time pass as the page's animation frames would, until nothing animates.
    void settle(BrowserGame& game) {
        // A thousand frames of 1000 / 60 ms come to about 16.7 seconds of game time, a limit for
        // an animation that would not end. The clock is moved by hand, so time has to pass before
        // each runDueFrames.
        for (int i = 0; i < 1000 && game.nextFrameDueMs(); ++i) {
            clock.advance(1000.0 / 60);
            game.runDueFrames();
        }
    }
};

session::InputEvent mouse(Kind kind, Button button, player::Point at) {
    session::InputEvent e;
    e.kind = kind;
    e.button = button;
    e.at = at;
    return e;
}

session::InputEvent key(Kind kind, int code) {
    session::InputEvent e;
    e.kind = kind;
    e.keyCode = code;
    return e;
}

void click(BrowserGame& game, player::Point at) {
    game.input(mouse(Kind::MouseDown, Button::Left, at));
    game.input(mouse(Kind::MouseUp, Button::Left, at));
}

player::Point buttonAt(movie::layout::PanelButtonIndex b) {
    return movie::layout::panelButtons[static_cast<unsigned>(b)].faceCentre;
}

std::vector<std::uint8_t> headlessPicture(session::HeadlessGame& game, double scale) {
    render::Renderer renderer;
    std::vector<std::uint8_t> bytes;
    toCanvasBytes(
        renderer.render(game.root(), movie::layout::stageWidth, movie::layout::stageHeight, scale),
        bytes);
    return bytes;
}

// The page draws what the headless game (and so mirtok-shot) draws, at every density.
TEST(BrowserGame, DrawsTheHeadlessGamesPicturesAtThePagesDensity) {
    for (const double scale : {1.0, 1.5, 2.0}) {
        Page page;
        auto game = page.start(7, scale);
        player::MemoryStore store;
        session::HeadlessGame headless(7, store);
        const CanvasPicture* first = game->draw();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->width, std::lround(460 * scale));
        EXPECT_EQ(first->height, std::lround(370 * scale));
        EXPECT_EQ(first->rgba, headlessPicture(headless, scale)) << "the deal, scale " << scale;

        click(*game, movie::layout::keyCentre(1, 1));
        page.settle(*game);
        // The page was run until nothing moved, while waitForHumanTurn may stop with an animation
        // still going; the extra steps bring the headless game to the same still picture.
        headless.clickKey(1, 1);
        headless.waitForHumanTurn();
        headless.step(20);  // the ring has gone
        const CanvasPicture* answered = game->draw();
        ASSERT_NE(answered, nullptr);
        EXPECT_EQ(answered->rgba, headlessPicture(headless, scale)) << "answered, scale " << scale;
    }
}

TEST(BrowserGame, DrawsOnlyOnChangeAndAsksForNoFrameWhileIdle) {
    Page page;
    auto game = page.start(1);
    ASSERT_NE(game->draw(), nullptr);
    // Null because nothing changed since the last draw; passing true further down asks for the
    // picture all the same.
    EXPECT_EQ(game->draw(), nullptr);
    EXPECT_FALSE(game->nextFrameDueMs()) << "the deal is shown and nothing animates";
    EXPECT_NE(game->draw(true), nullptr);

    game->setScale(2);
    const CanvasPicture* zoomed = game->draw();
    ASSERT_NE(zoomed, nullptr);
    EXPECT_EQ(zoomed->width, 920);

    click(*game, movie::layout::keyCentre(0, 0));
    EXPECT_NE(game->draw(), nullptr) << "the press shows at once";
    EXPECT_TRUE(game->nextFrameDueMs()) << "the computer's pause runs on frames";
    page.settle(*game);
    EXPECT_FALSE(game->nextFrameDueMs());
    EXPECT_TRUE(page.errors.empty());
}

TEST(BrowserGame, PassesInputThroughTheWindowsFilter) {
    Page page;
    auto game = page.start(1);
    game->draw();
    EXPECT_TRUE(
        game->input(mouse(Kind::MouseDown, Button::Right, buttonAt(movie::layout::helpButton))));
    EXPECT_FALSE(
        game->input(mouse(Kind::MouseUp, Button::Right, buttonAt(movie::layout::helpButton))));
    EXPECT_TRUE(game->input(key(Kind::KeyDown, session::keyTab)));
    EXPECT_EQ(game->draw(), nullptr) << "none of it reached the movie";

    EXPECT_FALSE(game->input(key(Kind::KeyDown, player::keyEnter)));
    EXPECT_EQ(game->draw(), nullptr) << "Enter means nothing while the help is closed";
    // Forced, since nothing has changed, and copied, so it can still be compared after the help
    // has been drawn.
    const std::vector<std::uint8_t> plain = game->draw(true)->rgba;
    click(*game, buttonAt(movie::layout::helpButton));
    ASSERT_NE(game->draw(), nullptr) << "the help opened";
    // The two keys act at different moments: Escape on release, Enter on the way down. Hence no
    // change here and one after KeyUp.
    game->input(key(Kind::KeyDown, player::keyEscape));
    EXPECT_EQ(game->draw(), nullptr) << "Escape closes as it comes up";
    game->input(key(Kind::KeyUp, player::keyEscape));
    ASSERT_NE(game->draw(), nullptr);
    EXPECT_EQ(game->picture().rgba, plain);
    click(*game, buttonAt(movie::layout::helpButton));
    // Takes the change made by opening the help, so the picture drawn after Enter can come only
    // from Enter.
    game->draw();
    game->input(key(Kind::KeyDown, player::keyEnter));
    ASSERT_NE(game->draw(), nullptr) << "Enter closes as it goes down";
    EXPECT_EQ(game->picture().rgba, plain);
}

TEST(BrowserGame, ExitStoresTheLevelAndEndsTheGame) {
    Page page;
    auto game = page.start(1);
    click(*game, buttonAt(movie::layout::levelButton));
    click(*game, buttonAt(movie::layout::moreGamesButton));
    EXPECT_EQ(page.urls.opened.size(), 1u);
    EXPECT_FALSE(game->ended());
    EXPECT_TRUE(page.storage.texts.empty()) << "the level waits for Exit";
    click(*game, buttonAt(movie::layout::exitButton));
    EXPECT_TRUE(game->ended());
    EXPECT_FALSE(game->nextFrameDueMs());
    // The layer shows level 3 at the start and 4 after one press, yet the value stored is 3:
    // calclevel is one below the number shown.
    EXPECT_EQ(page.store.read("mirtok").at("calclevel"), 3);
    click(*game, buttonAt(movie::layout::moreGamesButton));
    EXPECT_EQ(page.urls.opened.size(), 1u) << "an ended game takes no input";
    EXPECT_TRUE(page.errors.empty());
}

TEST(BrowserGame, PlaysWithTheDefaultsWhenStorageIsRefused) {
    Page page;
    page.storage.refuse = true;
    auto game = page.start(1);
    const auto& area = movie::layout::soundToggleHitArea;
    click(*game, {(area.left + area.right) / 2, (area.top + area.bottom) / 2});
    click(*game, movie::layout::keyCentre(2, 2));
    // The sound is off by default, so a recorded start shows that the toggle worked without a
    // store. No time has passed, so only the player's own press is in the list.
    EXPECT_EQ(page.sound.started, std::vector<std::string>{"humanmove"})
        << "the toggle still works";
    click(*game, buttonAt(movie::layout::exitButton));
    EXPECT_TRUE(game->ended());
    EXPECT_TRUE(page.errors.empty()) << "a refused store says nothing";
}

// The page reads the layer after every change; it costs a reading only when something moved.
TEST(BrowserGame, DescribesTheLayerOnlyWhenTheStageOrTheTurnChanged) {
    Page page;
    auto game = page.start(4);
    game->draw();
    const std::string* first = game->describe();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->find("\"news\":[]"), std::string::npos) << "the deal needs no news";
    EXPECT_EQ(game->describe(), nullptr);
    game->draw(true);
    EXPECT_EQ(game->describe(), nullptr) << "the same stage drawn again";

    // The computer is asked to begin: the keys lock, and the picture stays as it was.
    click(*game, buttonAt(movie::layout::compBeginsButton));
    // The picture has no change to show, but the turn has passed, so describe must go by more than
    // draw does.
    EXPECT_EQ(game->draw(), nullptr);
    const std::string* locked = game->describe();
    ASSERT_NE(locked, nullptr);
    EXPECT_NE(locked->find("The computer's turn."), std::string::npos);
    for (const char* key :
         {"bt00", "bt01", "bt02", "bt10", "bt11", "bt12", "bt20", "bt21", "bt22"}) {
        // Finds the key's object by its opening characters, then the next closing brace. The ten
        // characters before that brace must be "on":false, which works because "on" is the last
        // name written for an item.
        const std::size_t at = locked->find(std::string("{\"id\":\"") + key + '"');
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_EQ(locked->compare(locked->find('}', at) - 10, 10, "\"on\":false"), 0)
            << key << " may not be pressed: " << *locked;
    }

    page.settle(*game);
    game->draw();
    const std::string* answered = game->describe();
    ASSERT_NE(answered, nullptr);
    EXPECT_NE(answered->find("\"The computer pressed "), std::string::npos) << *answered;
    EXPECT_NE(answered->find("Your turn: "), std::string::npos);
}

// ?seed=N on the page, MIRTOK_SEED=N on the desktop: one rule.
TEST(DealSeed, IsTheWholeTextAsAnUnsigned32BitNumber) {
    // 4294967295 is the largest value 32 bits hold; one more is refused and does not wrap round to
    // 0. A sign, a space, a trailing letter and a hex prefix are refused too, with no part of the
    // text used.
    const struct {
        const char* text;
        std::optional<std::uint32_t> seed;
    } cases[] = {{"7", 7u},
                 {"4294967295", 4294967295u},
                 {"", std::nullopt},
                 {"4294967296", std::nullopt},
                 {"-1", std::nullopt},
                 {" 7", std::nullopt},
                 {"7x", std::nullopt},
                 {"0x10", std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(session::dealSeedFrom(c.text), c.seed) << '"' << c.text << '"';
    }
}

TEST(BrowserGame, ReportsAFailingServiceAndGoesOn) {
    struct FailingOpener final : player::UrlOpener {
        void open(std::string_view) override { throw std::runtime_error("no tab today"); }
    };
    Page page;
    FailingOpener opener;
    // Built by hand because Page::start passes page.urls, and here the opener has to throw. The
    // opener and the page are declared first, so both outlive the game.
    BrowserGame game(PageServices{page.clock, page.sound, page.store, opener,
                                  [&](std::string_view m) { page.errors.emplace_back(m); }},
                     1, 1);
    game.draw();
    click(game, buttonAt(movie::layout::moreGamesButton));
    // The exception must be caught on the way out of the press and its text handed to the error
    // callback once; if it got through input, click would throw.
    EXPECT_EQ(page.errors, std::vector<std::string>{"no tab today"});
    click(game, movie::layout::keyCentre(0, 1));
    EXPECT_NE(game.draw(), nullptr) << "the next press plays";
}

}  // namespace
}  // namespace mirtok::web
