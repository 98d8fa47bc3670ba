/*
 * Checks how the sound and level settings pass from one run of the game to the next. A run is a
 * HeadlessGame built on a store; building another on the same store plays the part of starting the
 * program again. The settings are read back from what the player would see: frame 1 or 2 of the
 * `snd` clip for sound off or on, and the level text, which is one more than the stored
 * `calclevel`.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/movie/game_fixture.h"

namespace mirtok::testing {
namespace {

using movie::layout::exitButton;
using movie::layout::levelButton;

class TempDir {
  public:
    TempDir() {
        // A folder no other run has: made anew, never found (create_directory says which).
        std::random_device entropy;
        // create_directory returns false when the folder already exists, and another number is
        // drawn. Other failures throw, so they cannot keep the loop going.
        do {
            path_ = std::filesystem::temp_directory_path() /
                    ("mirtok-settings-" + std::to_string(entropy()));
        } while (!std::filesystem::create_directory(path_));
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The helpers take the game as an argument because these tests build their own, often several in
// turn, and leave the fixture's `game` unset.
class Settings : public GameFixture {
  protected:
    std::string levelShown(session::HeadlessGame& g) {
        return g.root().variable("leveltext").toText();
    }
    int soundFrame(session::HeadlessGame& g) {
        return g.root().child("snd")->timeline().currentFrame();
    }
};

TEST_F(Settings, FirstRunIsSoundOffAndLevelThree) {
    // Declared first and so destroyed last, after the store and the game that use the folder.
    TempDir dir;
    player::FileStore files(dir.path());
    session::HeadlessGame g(1, files);
    EXPECT_EQ(soundFrame(g), 1);
    EXPECT_EQ(levelShown(g), "3");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "mirtok.store")) << "nothing written yet";
}

TEST_F(Settings, SoundIsWrittenAtEveryToggleAndLevelOnlyByExit) {
    TempDir dir;
    player::FileStore files(dir.path());
    {
        session::HeadlessGame g(1, files);
        g.clickSoundToggle();
        EXPECT_EQ(soundFrame(g), 2);
        g.clickButton(levelButton);
        g.clickButton(levelButton);
    }  // closed by the window's close box: the level is not stored
    {
        session::HeadlessGame g(2, files);
        EXPECT_EQ(soundFrame(g), 2);
        EXPECT_EQ(levelShown(g), "3");
        // Each click raises the level by one, so six clicks take it from 3 to 9. The two clicks of
        // the run before left no trace.
        for (int i = 0; i < 6; ++i) {
            g.clickButton(levelButton);
        }
        EXPECT_EQ(levelShown(g), "9");
        g.clickButton(exitButton);
    }
    session::HeadlessGame g(3, files);
    EXPECT_EQ(levelShown(g), "9");
    EXPECT_EQ(g.root().variable("humtxt").toText() + g.root().variable("comptxt").toText(), "0:0");
}

TEST_F(Settings, StoredValuesOutOfRangeReadAsTheDefaults) {
    // The two values are judged apart: with 1 and 1e300 the sound stays on and only the level
    // falls back to 3. Fractions such as 0.5 and 3.5 count as out of range too.
    const struct {
        double snd;
        double calclevel;
        int frame;
        const char* shown;
    } cases[] = {{1, 8, 2, "9"},   {0, 0, 1, "1"},     {2, 9, 1, "3"},
                 {-1, -1, 1, "3"}, {0.5, 3.5, 1, "3"}, {1, 1e300, 2, "3"}};
    for (const auto& c : cases) {
        player::MemoryStore memory;
        memory.write("mirtok", {{"snd", c.snd}, {"calclevel", c.calclevel}});
        session::HeadlessGame g(1, memory);
        EXPECT_EQ(soundFrame(g), c.frame) << c.snd;
        EXPECT_EQ(levelShown(g), c.shown) << c.calclevel;
        // Corrected values are not written back.
        EXPECT_EQ(memory.read("mirtok").at("calclevel"), c.calclevel);
    }
}

TEST_F(Settings, BrokenOrUnwritableStoreGivesTheDefaultsAndTheGamePlaysOn) {
    TempDir dir;
    // The `snd=1` line is well formed, yet the sound is expected off: one unreadable line makes
    // the whole file count for nothing.
    std::ofstream(dir.path() / "mirtok.store") << "mirtok-store 1\nsnd=1\ncalclevel=\x01\x02";
    player::FileStore files(dir.path());
    session::HeadlessGame broken(1, files);
    EXPECT_EQ(soundFrame(broken), 1);
    EXPECT_EQ(levelShown(broken), "3");
    broken.clickKey(0, 0);
    EXPECT_TRUE(broken.waitForHumanTurn());

    player::MemoryStore failing;
    failing.failWrites = true;
    session::HeadlessGame g(1, failing);
    g.clickSoundToggle();
    EXPECT_EQ(soundFrame(g), 2) << "the toggle flips whatever the store does";
    g.clickButton(exitButton);
    // The failed write of the level must not keep the game from closing.
    EXPECT_EQ(g.closeRequests(), 1);
    EXPECT_TRUE(failing.read("mirtok").empty());
}

#ifdef _WIN32
TEST_F(Settings, StoreLivesUnderTheRoamingAppData) {
    const char* appData = std::getenv("APPDATA");
    ASSERT_NE(appData, nullptr);
    const auto where = player::defaultStoreDirectory();
    ASSERT_TRUE(where);
    EXPECT_EQ(*where, std::filesystem::path(appData) / "mirtok-calculator");
    EXPECT_FALSE(player::formerStoreDirectory());
}
#else
TEST_F(Settings, StoreLivesUnderTheUsersConfigDirectory) {
    TempDir dir;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    const auto where = player::defaultStoreDirectory();
    // Restored before the first assertion, since a failing ASSERT returns at once and would leave
    // later tests with the changed variable. One that was unset is unset again, not left empty.
    old ? setenv("XDG_CONFIG_HOME", saved.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(where);
    player::FileStore files(*where);
    session::HeadlessGame g(1, files);
    g.clickSoundToggle();
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "mirtok-calculator" / "mirtok.store"));
}
#endif

}  // namespace
}  // namespace mirtok::testing
