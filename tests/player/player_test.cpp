#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "player/player.h"

namespace mirtok::player {
namespace {

class PlayerTest : public ::testing::Test {
  protected:
    ManualClock clock;
    SeededRandom random{1};
    RecordingSink sound;
    MemoryStore store;
    RecordingUrlOpener urls;
    Player player{{clock, random, sound, store, urls}, 1};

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

TEST_F(PlayerTest, ButtonInsideAHiddenParentTakesNoClick) {
    std::string log;
    auto parent = std::make_unique<Clip>("panel");
    parent->setPosition({100, 100});
    Clip& p = player.root().place(1, std::move(parent));
    auto child = std::make_unique<Clip>("b");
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
    EXPECT_EQ(player.root().child("one"), nullptr);
    EXPECT_EQ(player.layer(4)->name(), "two");
    EXPECT_EQ(player.attachMovie("nothing", "z", 5), nullptr);
    EXPECT_EQ(player.layer(5), nullptr);
}

TEST_F(PlayerTest, ClipMayRemoveItselfFromItsOwnScript) {
    player.registerClip("blink", [] {
        auto c = std::make_unique<Clip>("blink", 3);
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
    starter->timeline().setFrameScript(2, [this] { player.attachMovie("late", "late", 1); });
    player.root().place(1, std::move(starter));
    player.tick();
    EXPECT_EQ(player.layer(1)->timeline().currentFrame(), 1);
    player.tick();
    EXPECT_EQ(player.layer(1)->timeline().currentFrame(), 2);
}

TEST_F(PlayerTest, AdvanceTicksWhenFramesComeDueAndCatchesUpOnlyALittle) {
    auto clip = std::make_unique<Clip>("c", 100);
    Clip& c = player.root().place(1, std::move(clip));
    EXPECT_EQ(player.advance(60), 0);
    EXPECT_EQ(player.advance(10), 1);
    EXPECT_EQ(c.timeline().currentFrame(), 2);
    EXPECT_EQ(player.advance(10'000), 4) << "a long stall does not race through frames";
    EXPECT_EQ(player.advance(1e15), 4);
    EXPECT_EQ(player.advance(std::numeric_limits<double>::infinity()), 0) << "a broken clock";
    EXPECT_EQ(player.advance(70), 1);
}

TEST_F(PlayerTest, HostSetsRootVariablesAsTextWithoutRegardToCase) {
    player.root().setVariable("drow", -1);
    player.SetVariable(u"DROW", u"2");
    EXPECT_EQ(player.root().variable("drow").toText(), "2");
    EXPECT_EQ(player.root().variables().size(), 1u);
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
    l.removeMovieClip();
    player.keyDown(13);
    EXPECT_EQ(log, "down13;up27;");
}

TEST(RoundedRectTest, CornersAreRounded) {
    const RoundedRect r{{0, 0, 50, 50}, 4};
    EXPECT_TRUE(r.contains({25, 25}));
    EXPECT_TRUE(r.contains({0, 25}));
    EXPECT_TRUE(r.contains({4, 0}));
    EXPECT_FALSE(r.contains({0.5, 0.5}));
    EXPECT_FALSE(r.contains({50.5, 25}));
}

}  // namespace
}  // namespace mirtok::player
