#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "player/local_store.h"
#include "player/url_opener.h"
#include "sdl/desktop_game.h"

namespace mirtok::host {
namespace {

namespace fs = std::filesystem;

// The run every desktop shares, with a form that stands in for the window: it is handed the
// platform's opener and the settings store under the player's config folder, which keeps what
// the form wrote for the next run, and the run ends with 0.
TEST(DesktopGame, HandsTheFormThePlatformsOpenerAndTheKeptSettings) {
    const fs::path home = fs::path(testing::TempDir()) / "desktop_game_test";
    fs::remove_all(home);
    fs::create_directories(home);
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", home.c_str(), 1), 0);
    ASSERT_EQ(setenv("XDG_DATA_HOME", (home / "data").c_str(), 1), 0);

    player::RecordingUrlOpener urls;
    std::string seen;
    const auto run = [&](double level) {
        DesktopPlatform platform{urls, {}};
        platform.runForm = [&](const FormServices& services) {
            const player::StoreData kept = services.store.read("mirtok");
            const auto found = kept.find("calclevel");
            seen += found == kept.end() ? "none" : std::to_string(int(found->second));
            services.store.write("mirtok", {{"calclevel", level}});
            services.urls.open("https://example.org/");
            ASSERT_TRUE(services.whenShown);
        };
        EXPECT_EQ(runDesktopGame(platform), 0);
    };
    run(4);
    run(2);
    EXPECT_EQ(seen, "none4");
    EXPECT_EQ(urls.opened.size(), 2u);
    EXPECT_TRUE(fs::exists(home / "mirtok-calculator"));
    fs::remove_all(home);
}

}  // namespace
}  // namespace mirtok::host
