/*
 * Drives XdgUrlOpener with real child processes instead of mocks. The fixture puts a directory of
 * its own first on PATH and writes a shell script named xdg-open there, so launch() starts that
 * script and hands back its pid. The tests then poll until that pid no longer exists, which shows
 * that the child both ended and was reaped. How SIGCHLD is handled belongs to the whole process,
 * so tests that need it in a known state at the start run their bodies in a separate process and
 * report through its exit code.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "linux/xdg_url_opener.h"

namespace mirtok::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Children end and signals arrive at their own pace, so tests poll. The condition is tried before
// the deadline on each round, so one that comes true during the last sleep still counts.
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
    // Signal 0 delivers nothing and only checks that the pid exists. ESRCH is required because
    // kill can also fail for a process that is there, with EPERM.
    return kill(pid, 0) == -1 && errno == ESRCH;
}

// A temporary directory first on PATH; with `fakeXdgOpen`, it holds an `xdg-open` that writes
// the arguments it was given, each ended by a NUL, to `args` in the same directory.
class Path : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "mirtok-url-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so dir_ can be set only after this call.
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
        // The script writes to a name made from its own pid and then renames it, so a test that
        // sees `args` sees the whole file, never a half-written one.
        writeXdgOpen("printf '%s\\0' \"$@\" > '" + (dir_ / "args.").string() + "'$$\n" + "mv '" +
                     (dir_ / "args.").string() + "'$$ '" + (dir_ / "args").string() + "'\n");
    }
    // An `xdg-open` that stays until it is killed.
    void lingeringXdgOpen() { writeXdgOpen("exec sleep 60\n"); }
    void writeXdgOpen(const std::string& body) {
        const fs::path script = dir_ / "xdg-open";
        // The temporary stream closes at the end of this statement. The script must be complete
        // and no longer open for writing before it is run.
        std::ofstream(script) << "#!/bin/sh\n" << body;
        fs::permissions(script, fs::perms::owner_all);
        // The old PATH stays behind the new directory because the scripts themselves need mv and
        // sleep.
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
    // After a plain address come ones with characters a shell would split on, expand or run. The
    // last starts with a dash and ends in a wildcard.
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
        // Without this, the file left by the previous address would satisfy the wait below at
        // once.
        fs::remove(dir() / "args");
        const std::optional<pid_t> pid = opener.launch(url);
        ASSERT_TRUE(pid.has_value());
        ASSERT_TRUE(eventually([&] { return fs::exists(dir() / "args"); }));
        // The ending NUL makes this a check on the number of arguments too: "a b" split in two
        // would arrive as a, NUL, b, NUL.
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
    // Pending SIGCHLDs merge into one, so children that end close together may raise a single
    // signal. Reaping just one child per signal would leave zombies here.
    for (int i = 0; i < 20; ++i) {
        const std::optional<pid_t> pid = opener.launch("https://example.org/");
        ASSERT_TRUE(pid.has_value());
        pids.push_back(*pid);
    }
    EXPECT_TRUE(eventually([&] { return std::all_of(pids.begin(), pids.end(), gone); }))
        << "left a zombie";
}

TEST_F(Path, TheGamesOtherChildrenAreLeftForTheirOwnWait) {
    fakeXdgOpen();
    XdgUrlOpener opener;
    const std::optional<pid_t> first = opener.launch("https://example.org/");
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(eventually([&] { return gone(*first); }));

    // Ends while the handler is in place, and is still there to be waited for after it.
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // _exit skips the exit handlers and stdio buffers copied from the test process. The 7 is
        // looked for in the status below.
        _exit(7);
    }
    // The end of this child raises SIGCHLD again. A handler that waited for any child at all would
    // also take `other`, and the waitpid below would then fail.
    const std::optional<pid_t> second = opener.launch("https://example.org/");
    ASSERT_TRUE(second.has_value());
    ASSERT_TRUE(eventually([&] { return gone(*second); }));
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other) << "the handler reaped a child not its own";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
}

TEST_F(Path, NothingMoreStartsWhileSixtyFourChildrenAreUnreapedUntilOneIsReaped) {
    lingeringXdgOpen();
    XdgUrlOpener opener;
    std::vector<pid_t> pids;
    for (int i = 0; i < 64; ++i) {
        const std::optional<pid_t> pid = opener.launch("https://example.org/");
        ASSERT_TRUE(pid.has_value()) << i;
        pids.push_back(*pid);
    }
    EXPECT_EQ(opener.launch("https://example.org/"), std::nullopt) << "a child left untracked";
    // The script execs sleep, so this pid is the sleep itself and the signal leaves no process
    // behind.
    kill(pids.back(), SIGTERM);
    ASSERT_TRUE(eventually([&] { return gone(pids.back()); }));
    const std::optional<pid_t> again = opener.launch("https://example.org/");
    ASSERT_TRUE(again.has_value()) << "the reaped child's place was not given back";
    // The old pid is free for the system to reuse, so it must not be signalled again in the loop
    // below.
    pids.back() = *again;
    for (const pid_t pid : pids) {
        kill(pid, SIGTERM);
    }
    EXPECT_TRUE(eventually([&] { return std::all_of(pids.begin(), pids.end(), gone); }));
}

// The handler goes in once per process: each of these starts a process of its own, in
// which the test's body runs from the start (and cleans up its own directory).
class FreshProcess : public Path {
  protected:
    void SetUp() override {
        // The "fast" style only forks, so the child would inherit any SIGCHLD handler set by
        // earlier tests.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        Path::SetUp();
    }
    // _Exit skips destructors and TearDown, hence the removal here. The exit code is what
    // EXPECT_EXIT checks in the parent.
    [[noreturn]] void finish(bool ok) {
        fs::remove_all(dir());
        std::_Exit(ok ? 0 : 1);
    }
};

std::atomic<int> previousCalls{0};
void countingHandler(int) {
    ++previousCalls;
}
void countingInfoHandler(int, siginfo_t*, void*) {
    ++previousCalls;
}

TEST_F(FreshProcess, TheHandlerThatWasThereBeforeStillGetsTheSignal) {
    for (const bool withInfo : {false, true}) {
        SCOPED_TRACE(withInfo ? "SA_SIGINFO" : "plain");
        EXPECT_EXIT(
            {
                fakeXdgOpen();
                struct sigaction before = {};
                sigemptyset(&before.sa_mask);
                if (withInfo) {
                    // The two kinds of handler take different arguments, and SA_SIGINFO says which
                    // one is set, so passing the signal on has to work for both forms.
                    before.sa_sigaction = &countingInfoHandler;
                    before.sa_flags = SA_SIGINFO;
                } else {
                    before.sa_handler = &countingHandler;
                }
                sigaction(SIGCHLD, &before, nullptr);
                XdgUrlOpener opener;
                const std::optional<pid_t> pid = opener.launch("https://example.org/");
                finish(pid && eventually([&] { return gone(*pid) && previousCalls > 0; }));
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(FreshProcess, AnIgnoredSigchldIsKeptAndTheKernelReaps) {
    // While SIGCHLD is ignored, an ended child does not become a zombie, so its pid vanishes with
    // no wait. The second sigaction call only reads the setting back.
    EXPECT_EXIT(
        {
            fakeXdgOpen();
            signal(SIGCHLD, SIG_IGN);
            XdgUrlOpener opener;
            const std::optional<pid_t> pid = opener.launch("https://example.org/");
            struct sigaction now = {};
            sigaction(SIGCHLD, nullptr, &now);
            finish(pid && now.sa_handler == SIG_IGN && eventually([&] { return gone(*pid); }));
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Path, WithoutXdgOpenNothingHappens) {
    // The directory holds no script in this test, and dropping the old PATH keeps an xdg-open
    // installed on the machine from being found.
    onlyThisDirectoryOnPath();
    XdgUrlOpener opener;
    EXPECT_EQ(opener.launch("https://example.org/"), std::nullopt);
    opener.open("https://example.org/");
}

}  // namespace
}  // namespace mirtok::host
