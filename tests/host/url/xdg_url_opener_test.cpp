/*
 * Launches real child processes through XdgUrlOpener, with a temporary directory first on PATH so
 * that a small script stands in for the desktop's xdg-open. The script leaves its arguments in a
 * file, which the tests read back to see what arrived. Each returned pid is then watched until the
 * process is gone from the system, which shows that it was reaped as well as ended.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "host/url/xdg_url_opener.h"

namespace mirtok::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// A process that has ended but was never waited for still answers kill(pid, 0).
bool gone(pid_t pid) {
    // Signal 0 sends nothing and only checks that the process exists. ESRCH is required because
    // kill can also fail with EPERM, which means the process is there.
    return kill(pid, 0) == -1 && errno == ESRCH;
}

// A temporary directory first on PATH; with `fakeXdgOpen`, it holds an `xdg-open` that writes
// the arguments it was given, each ended by a NUL, to `args` in the same directory.
class Path : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "mirtok-url-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so it needs the string's own
        // writable buffer, and dir_ can be set only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        const char* path = std::getenv("PATH");
        previousPath_ = path ? path : "";
    }
    void TearDown() override {
        setenv("PATH", previousPath_.c_str(), 1);
        fs::remove_all(dir_);
    }

    void fakeXdgOpen() {
        const fs::path script = dir_ / "xdg-open";
        // The script writes to a file named after its own pid and then renames it, so `args`
        // appears only when complete and scripts running together do not share a half-written
        // file. The temporary stream closes at the end of this statement; a script still open for
        // writing could fail to execute.
        std::ofstream(script) << "#!/bin/sh\n"
                              << "printf '%s\\0' \"$@\" > '" << (dir_ / "args.").string() << "'$$\n"
                              << "mv '" << (dir_ / "args.").string() << "'$$ '"
                              << (dir_ / "args").string() << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        // The old PATH stays behind the new directory because the script itself needs to find mv.
        setenv("PATH", (dir_.string() + ":" + previousPath_).c_str(), 1);
    }
    void onlyThisDirectoryOnPath() { setenv("PATH", dir_.c_str(), 1); }

    std::string argsReceived() const {
        std::ifstream in(dir_ / "args", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    const fs::path& dir() const { return dir_; }

  private:
    fs::path dir_;
    std::string previousPath_;
};

TEST_F(Path, TheAddressReachesXdgOpenAsOneLiteralArgumentAndTheChildIsReaped) {
    fakeXdgOpen();
    const std::string pwned = (dir() / "pwned").string();
    // Blanks, quotes, semicolons and command substitutions would be split or run if a shell read
    // them, and the last entry begins with a dash as an option would.
    const std::string urls[] = {
        "https://example.org/?from_calculator",
        "https://example.org/a b?x=1&y=2",
        "https://example.org/'quoted' \"twice\"",
        "https://example.org/;touch " + pwned + ";",
        "https://example.org/$(touch " + pwned + ")`touch " + pwned + "`",
        "-not-an-option *",
    };
    XdgUrlOpener opener;
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        // Without this, the wait below would be satisfied at once by the previous address's file.
        fs::remove(dir() / "args");
        const std::optional<pid_t> pid = opener.launch(url);
        ASSERT_TRUE(pid.has_value());
        ASSERT_TRUE(eventually([&] { return fs::exists(dir() / "args"); }));
        // Comparing the whole file also proves the number of arguments: `a b` split in two would
        // arrive with a NUL after each part.
        EXPECT_EQ(argsReceived(), url + '\0');
        // Nobody waits for the child but the handler.
        EXPECT_TRUE(eventually([&] { return gone(*pid); })) << "left a zombie";
    }
    EXPECT_FALSE(fs::exists(pwned)) << "a shell read the address";
}

TEST_F(Path, ManyOpensAtOnceLeaveNoZombie) {
    fakeXdgOpen();
    XdgUrlOpener opener;
    std::vector<pid_t> pids;
    // Pending SIGCHLDs merge into one, so children ending together can raise fewer signals than
    // there are children; reaping one child per signal would leave some behind.
    for (int i = 0; i < 20; ++i) {
        const std::optional<pid_t> pid = opener.launch("https://example.org/");
        ASSERT_TRUE(pid.has_value());
        pids.push_back(*pid);
    }
    EXPECT_TRUE(eventually([&] { return std::all_of(pids.begin(), pids.end(), gone); }))
        << "left a zombie";
}

TEST_F(Path, WithoutXdgOpenNothingHappens) {
    onlyThisDirectoryOnPath();
    XdgUrlOpener opener;
    EXPECT_EQ(opener.launch("https://example.org/"), std::nullopt);
    // open() reports nothing, so the check is just that it returns when there is no program to
    // run.
    opener.open("https://example.org/");
}

}  // namespace
}  // namespace mirtok::host
