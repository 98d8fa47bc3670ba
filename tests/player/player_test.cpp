/*
 * Feeds a player mouse, key, tick and clock input and checks the resulting log strings, display
 * lists and frame numbers. The fixture supplies the player's clock, random source, sound sink,
 * store and URL opener, so a test can move time by hand. Clips reach the root either by direct
 * placing or through a registered factory that attachMovie looks up by name. tick() steps frames
 * regardless of the clock, while runDueFrames() works out from the clock how many to run.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "player/player.h"

namespace mirtok::player {
namespace {

StaticText label(std::string text) {
    StaticText t;
    t.text = std::move(text);
    return t;
}

TextField boundTo(std::string variable) {
    TextField f;
    f.variable = std::move(variable);
    return f;
}

class PlayerTest : public ::testing::Test {
  protected:
    // These are handed to the player below, so they must be declared before it: members are built
    // in order and destroyed in reverse, which keeps them alive for as long as the player.
    ManualClock clock;
    SeededRandom random{1};
    RecordingSink sound;
    MemoryStore store;
    RecordingUrlOpener urls;
    Player player{{clock, random, sound, store, urls}, 1};

    // The handler holds log by reference, so the string has to outlive any click sent to the clip.
    // The root owns the returned clip.
    Clip& placeButton(int depth, std::string name, Rect area, std::string& log) {
        auto clip = std::make_unique<Clip>(name);
        clip->addButton(Button{RoundedRect{area, 0}, [&log, name] { log += name + ";"; }});
        return player.root().place(depth, std::move(clip));
    }
};

TEST_F(PlayerTest, TopmostVisibleButtonTakesTheClick) {
    std::string log;
    placeButton(1, "low", {0, 0, 100, 100}, log);
    Clip& high = placeButton(2, "high", {50, 50, 150, 150}, log);
    player.mouseDown({75, 75});
    player.mouseUp({75, 75});
    high.setVisible(false);
    player.mouseDown({75, 75});
    player.mouseUp({75, 75});
    EXPECT_EQ(log, "high;low;");
}

TEST_F(PlayerTest, OnlyTheLeftButtonWorksButtons) {
    std::string log;
    placeButton(1, "b", {0, 0, 100, 100}, log);
    for (const MouseButton other : {MouseButton::Right, MouseButton::Middle, MouseButton::Other}) {
        player.mouseDown({50, 50}, other);
        player.mouseUp({50, 50}, other);
    }
    EXPECT_EQ(log, "");
    // Another button pressed and let go meanwhile neither ends nor spoils the left's press.
    player.mouseDown({50, 50}, MouseButton::Left);
    player.mouseDown({50, 50}, MouseButton::Right);
    player.mouseUp({50, 50}, MouseButton::Right);
    EXPECT_EQ(log, "");
    player.mouseUp({50, 50}, MouseButton::Left);
    EXPECT_EQ(log, "b;");
}

TEST_F(PlayerTest, ButtonInsideAHiddenParentTakesNoClick) {
    std::string log;
    auto parent = std::make_unique<Clip>("panel");
    parent->setPosition({100, 100});
    Clip& p = player.root().place(1, std::move(parent));
    auto child = std::make_unique<Clip>("b");
    // The area is in the clip's own coordinates: with the parent at (100, 100) it covers 100 to
    // 110 on the stage, and (105, 105) lands on (5, 5) inside it.
    child->addButton(Button{RoundedRect{{0, 0, 10, 10}, 0}, [&log] { log += "b;"; }});
    p.place(1, std::move(child));
    player.mouseDown({105, 105});  // the child's area, offset by its parent
    player.mouseUp({105, 105});
    p.setVisible(false);
    player.mouseDown({105, 105});
    player.mouseUp({105, 105});
    EXPECT_EQ(log, "b;");
}

TEST_F(PlayerTest, AttachingToAnOccupiedLayerReplacesTheClip) {
    int made = 0;
    player.registerClip("ring",
                        [&made] { return std::make_unique<Clip>("x" + std::to_string(++made)); });
    Clip* first = player.attachMovie("ring", "one", 4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "one");
    player.attachMovie("ring", "two", 4);
    // The replaced clip is looked up by name, not through first, which must not be followed once
    // its layer has been taken over.
    EXPECT_EQ(player.root().child("one"), nullptr);
    EXPECT_EQ(player.layer(4)->name(), "two");
    EXPECT_EQ(player.attachMovie("nothing", "z", 5), nullptr);
    EXPECT_EQ(player.layer(5), nullptr);
}

TEST_F(PlayerTest, ClipMayRemoveItselfFromItsOwnScript) {
    player.registerClip("blink", [] {
        auto c = std::make_unique<Clip>("blink", 3);
        // The first tick enters frame 2 and the second enters 3, where the clip is removed while
        // its own script is still running. The clip must therefore stay alive until that script
        // returns.
        c->timeline().setFrameScript(3, [clip = c.get()] { clip->removeMovieClip(); });
        return c;
    });
    player.attachMovie("blink", "blink", 2);
    EXPECT_TRUE(player.animating());
    player.tick();
    player.tick();
    EXPECT_EQ(player.root().child("blink"), nullptr);
    player.tick();  // collects the removed clip; nothing dangles
    EXPECT_FALSE(player.animating());
}

TEST_F(PlayerTest, ClipAttachedDuringATickStartsMovingOnTheNext) {
    auto starter = std::make_unique<Clip>("starter", 2);
    player.registerClip("late", [] { return std::make_unique<Clip>("late", 5); });
    // Layer 1 is the starter's own layer, so attaching here replaces the clip whose script is
    // running. The newcomer is still on frame 1 after that tick and reaches 2 on the next.
    starter->timeline().setFrameScript(2, [this] { player.attachMovie("late", "late", 1); });
    player.root().place(1, std::move(starter));
    player.tick();
    EXPECT_EQ(player.layer(1)->timeline().currentFrame(), 1);
    player.tick();
    EXPECT_EQ(player.layer(1)->timeline().currentFrame(), 2);
}

TEST_F(PlayerTest, FramesComeDueOnTheClockAndCatchUpOnlyALittle) {
    Clip& c = player.root().place(1, std::make_unique<Clip>("c", 100));
    const double frame = 1000.0 / Player::frameRate;
    ASSERT_TRUE(player.nextFrameDueMs().has_value());
    EXPECT_DOUBLE_EQ(*player.nextFrameDueMs(), frame);
    // No frame is expected at 60 ms and one at 70, so the test holds only for a frame period above
    // 60 and up to 70 ms.
    clock.advance(60);
    EXPECT_EQ(player.runDueFrames(), 0);
    clock.advance(10);
    EXPECT_EQ(player.runDueFrames(), 1);
    EXPECT_EQ(c.timeline().currentFrame(), 2);
    // The next due time is two whole periods from the start, not one period after the late call at
    // 70 ms, so lateness does not add up.
    EXPECT_DOUBLE_EQ(*player.nextFrameDueMs(), 2 * frame);
    clock.advance(10'000);
    EXPECT_EQ(player.runDueFrames(), 4) << "a long stall does not race through frames";
    EXPECT_EQ(player.runDueFrames(), 0) << "and the rest of the stall is let go";
    clock.advance(frame);
    EXPECT_EQ(player.runDueFrames(), 1);
    clock.advance(std::numeric_limits<double>::infinity());
    EXPECT_EQ(player.runDueFrames(), 0) << "a broken clock";
}

TEST_F(PlayerTest, IdlePlayerIsNeverDueAndDoesNotReplayTheIdleSpell) {
    auto blink = std::make_unique<Clip>("blink", 3);
    // Frame 1's script runs when the clip is placed, so the timeline has already stopped when the
    // due time is asked for.
    blink->timeline().setFrameScript(1, [clip = blink.get()] { clip->timeline().stop(); });
    Clip& b = player.root().place(1, std::move(blink));
    std::string log;
    b.addButton(Button{RoundedRect{{0, 0, 10, 10}, 0}, [&b] { b.timeline().play(); }});
    EXPECT_FALSE(player.nextFrameDueMs().has_value()) << "nothing plays: nothing to wake for";
    clock.advance(5000);
    EXPECT_EQ(player.runDueFrames(), 0);
    player.mouseDown({5, 5});
    player.mouseUp({5, 5});
    ASSERT_TRUE(player.nextFrameDueMs().has_value());
    EXPECT_GT(*player.nextFrameDueMs(), clock.nowMs()) << "the first frame comes after the click";
    EXPECT_EQ(player.runDueFrames(), 0) << "no catch-up for the idle spell";
    clock.advance(1000.0 / Player::frameRate);
    EXPECT_EQ(player.runDueFrames(), 1);
    EXPECT_EQ(b.timeline().currentFrame(), 2);
}

TEST_F(PlayerTest, OwnContentAndChildrenShareOneDepthOrder) {
    Clip& root = player.root();
    root.addStaticText(label("below all"));
    root.place(1, std::make_unique<Clip>("one"));
    root.addTextField(boundTo("between"), 2);
    root.place(3, std::make_unique<Clip>("three"));
    root.addStaticText(label("on top"), 4);
    std::string order;
    for (const DisplayEntry& e : root.displayList()) {
        // An entry holds either a child clip or a piece of the clip's own content, so content is
        // read only once child is null.
        if (e.child) {
            order += e.child->name() + ";";
        } else if (const auto* t = std::get_if<StaticText>(&e.content->content)) {
            order += t->text + ";";
        } else if (const auto* f = std::get_if<TextField>(&e.content->content)) {
            order += f->variable + ";";
        }
    }
    EXPECT_EQ(order, "below all;one;between;three;on top;");
    EXPECT_NE(root.textField("BETWEEN"), nullptr);
    EXPECT_EQ(root.textField("nothing"), nullptr);
}

TEST_F(PlayerTest, ContentShowsOnItsFramesOnly) {
    auto toggle = std::make_unique<Clip>("toggle", 2);
    toggle->timeline().setFrameScript(1, [clip = toggle.get()] { clip->timeline().stop(); });
    // Both labels sit at depth 0 with spans that do not overlap, so just one of them shows at a
    // time; the shape is given no span and shows on both frames.
    toggle->addStaticText(label("off"), 0, FrameSpan::only(1));
    toggle->addStaticText(label("on"), 0, FrameSpan::only(2));
    toggle->addShape(Shape{Path{}.rect({0, 0, 70, 20}), std::nullopt, Stroke{0x9900cc, 1}});
    Clip& t = player.root().place(1, std::move(toggle));
    auto texts = [&t] {
        std::string out;
        for (const DisplayEntry& e : t.displayList()) {
            if (const auto* s = std::get_if<StaticText>(&e.content->content)) {
                out += s->text;
            } else {
                out += "[shape]";
            }
        }
        return out;
    };
    EXPECT_EQ(texts(), "off[shape]");
    t.timeline().gotoAndStop(2);
    EXPECT_EQ(texts(), "on[shape]");
}

TEST_F(PlayerTest, SoundsAreStartedByExportNameWithTheirSamples) {
    // The fixture's player is already bound to its own sink, so a second player is built around
    // this one, which is declared first and outlives it.
    struct Capture final : SoundSink {
        std::vector<std::pair<std::string, std::shared_ptr<const PcmSound>>> got;
        std::vector<std::string> prepared;
        void start(std::string_view name, std::shared_ptr<const PcmSound> pcm) override {
            got.emplace_back(std::string(name), std::move(pcm));
        }
        void prepare(std::string_view name, const std::shared_ptr<const PcmSound>&) override {
            prepared.emplace_back(name);
        }
    } sink;
    Player p{{clock, random, sink, store, urls}, 1};
    auto beep = std::make_shared<const PcmSound>(PcmSound{11025, {1, 2, 3}});
    p.registerSound("beep", beep);
    EXPECT_EQ(sink.prepared, std::vector<std::string>{"beep"}) << "readied before its first start";
    p.startSound("BEEP");
    // An unknown name still reaches the sink, with null samples, so a sink has to cope with a null
    // pcm.
    p.startSound("unknown");
    ASSERT_EQ(sink.got.size(), 2u);
    EXPECT_EQ(sink.got[0].second, beep) << "export names match without regard to case";
    EXPECT_EQ(sink.got[1].second, nullptr);
}

TEST_F(PlayerTest, HostSetsRootVariablesAsTextWithoutRegardToCase) {
    player.root().setVariable("drow", -1);
    // Names that differ only in case share one variable: the number -1 is replaced by the text
    // "2", and the count stays at one.
    player.SetVariable(u"DROW", u"2");
    EXPECT_EQ(player.root().variable("drow").toText(), "2");
    EXPECT_EQ(player.root().variables().size(), 1u);
    // UTF-16 from the host reads back as UTF-8: U+00E9 becomes the two bytes C3 A9.
    player.SetVariable(u"note", u"\u00e9t\u00e9");
    EXPECT_EQ(player.root().variable("note").toText(), "\xc3\xa9t\xc3\xa9");
}

TEST_F(PlayerTest, CommandsReachTheHostAsUtf16) {
    std::u16string seen;
    player.setCommandHandler([&seen](std::u16string_view command, std::u16string_view args) {
        seen = std::u16string(command) + u"|" + std::u16string(args);
    });
    player.fsCommand("iswin", "1,2,3");
    EXPECT_EQ(seen, u"iswin|1,2,3");
}

TEST_F(PlayerTest, TimerCountsWholeMillisecondsFromTheStart) {
    // The fraction is cut off, not rounded.
    clock.advance(66.9);
    EXPECT_EQ(player.getTimer(), 66);
}

TEST_F(PlayerTest, KeyEventsReachListenersOnTheStage) {
    std::string log;
    auto listener = std::make_unique<Clip>("keys");
    listener->onKeyDown = [&log](int code) { log += "down" + std::to_string(code) + ";"; };
    listener->onKeyUp = [&log](int code) { log += "up" + std::to_string(code) + ";"; };
    Clip& l = player.root().place(1, std::move(listener));
    l.setVisible(false);  // hidden clips still hear keys
    player.keyDown(13);
    player.keyUp(27);
    // Removal takes effect at once for keys: no tick runs between it and the last keyDown, yet
    // nothing more is logged.
    l.removeMovieClip();
    player.keyDown(13);
    EXPECT_EQ(log, "down13;up27;");
}

TEST(RoundedRectTest, CornersAreRounded) {
    // Edges count as inside, so (0, 25) is in. Taking 4 as the radius, the corner's circle is
    // centred on (4, 4): (4, 0) is exactly 4 away and in, while (0.5, 0.5) is about 4.95 away and
    // out.
    const RoundedRect r{{0, 0, 50, 50}, 4};
    EXPECT_TRUE(r.contains({25, 25}));
    EXPECT_TRUE(r.contains({0, 25}));
    EXPECT_TRUE(r.contains({4, 0}));
    EXPECT_FALSE(r.contains({0.5, 0.5}));
    EXPECT_FALSE(r.contains({50.5, 25}));
}

}  // namespace
}  // namespace mirtok::player
