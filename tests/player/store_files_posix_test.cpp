// The store's files on POSIX systems: modes, FIFOs, a disk that fills, writers killed, and
// the XDG folders.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifndef __EMSCRIPTEN__  // emscripten 3.1.69 has no prctl, which only the fork tests use
#include <sys/prctl.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "player/local_store.h"
#include "tests/player/store_test_files.h"

namespace mirtok::player {
namespace {

using namespace store_test;

mode_t permissions(const fs::path& path) {
    struct stat status = {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(FileStore, MakesItsFoldersForItsOwnerOnly) {
    TemporaryDirectory tmp;
    FileStore store(tmp.path() / "data" / "mirtok");
    ASSERT_TRUE(store.write("s", {{"a", 1}}));
    EXPECT_EQ(permissions(tmp.path() / "data"), 0700u);
    EXPECT_EQ(permissions(store.directory()), 0700u);
}

TEST(FileStore, AFifoAtTheStorePathReadsEmptyWithoutWaiting) {
    TemporaryDirectory tmp;
    FileStore store(tmp.path());
    const fs::path path = tmp.path() / "s.store";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    ::alarm(10);  // a read that waits for a writer on the FIFO would hang the suite
    EXPECT_EQ(store.read("s"), StoreData{});
    ::alarm(0);
}

#ifndef __EMSCRIPTEN__  // wasm has no processes to fork, limit or kill
// A file size limit makes write(2) fail part way, as a full disk would, and stops root too.
TEST(FileStore, AWriteThatFailsPartWayLeavesTheOldFileAndNoTemporaryFile) {
    TemporaryDirectory tmp;
    FileStore store(tmp.path());
    const StoreData old = {{"a", 1}};
    ASSERT_TRUE(store.write("s", old));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{20, RLIM_INFINITY};
        const bool limited = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        _exit(limited && !store.write("s", numbered("key", 100, 0.5)) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not fail";
    EXPECT_EQ(store.read("s"), old);
    EXPECT_EQ(entries(tmp.path()), std::set<std::string>{"s.store"});
}
#endif

#ifndef __EMSCRIPTEN__
// MIRTOK_KILL_SEED=N replays the pauses of a failed run; the kills still land where the
// scheduler puts them, so a replay makes the same moments likely, not certain.
std::uint32_t killSeed() {
    if (const char* text = std::getenv("MIRTOK_KILL_SEED")) {
        return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
    }
    return std::random_device{}();
}

// Runs a writer that alternates two contents and kills it at random moments: every kill must
// leave one of the two, and at most the one temporary file the interrupted write had open.
TEST(FileStore, AKilledWriterLeavesEitherTheOldOrTheNewStore) {
    TemporaryDirectory tmp;
    FileStore store(tmp.path());
    const StoreData a = numbered("a", 300, 1.5);
    const StoreData b = numbered("b", 200, -0.25);
    const std::uint32_t seed = killSeed();
    RecordProperty("seed", std::to_string(seed));
    SCOPED_TRACE("MIRTOK_KILL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pauseMicroseconds(0, 20'000);

    for (int round = 0; round < 200; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(ready[0]);
            const char one = 1;
            if (!store.write("s", a) || ::write(ready[1], &one, 1) != 1) {
                _exit(1);
            }
            for (;;) {
                if (!store.write("s", b) || !store.write("s", a)) {
                    _exit(1);
                }
            }
        }
        ::close(ready[1]);
        char byte = 0;
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (started) {
            std::this_thread::sleep_for(std::chrono::microseconds(pauseMicroseconds(random)));
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(started && WIFSIGNALED(status)) << "the writer failed in round " << round;

        const StoreData now = store.read("s");
        EXPECT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " keys";
        std::set<std::string> files = entries(tmp.path());
        files.erase("s.store");
        EXPECT_LE(files.size(), 1u) << "round " << round;
    }
}
#endif

class Environment {
  public:
    Environment() {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value != nullptr, value != nullptr ? value : ""});
        }
    }
    ~Environment() {
        for (const Saved& s : saved_) {
            set(s.name, s.present ? s.value.c_str() : nullptr);
        }
    }
    static void set(const char* name, const char* value) {
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }

  private:
    struct Saved {
        const char* name;
        bool present;
        std::string value;
    };
    std::vector<Saved> saved_;
};

// The settings under the configuration directory, and where earlier releases kept them, each
// from its own variable and else from HOME.
TEST(DefaultStoreDirectory, FollowsItsXdgVariableThenHome) {
    const Environment restore;
    const struct {
        const char* base;  // nullptr: unset
        const char* home;
        const char* configured;  // nullptr: no directory
        const char* former;
    } cases[] = {
        {"/xdg/base", "/home/p", "/xdg/base/mirtok-calculator", "/xdg/base/mirtok-calculator"},
        {"/xdg/base", nullptr, "/xdg/base/mirtok-calculator", "/xdg/base/mirtok-calculator"},
        {"xdg/base", "/home/p", "/home/p/.config/mirtok-calculator",
         "/home/p/.local/share/mirtok-calculator"},
        {"", "/home/p", "/home/p/.config/mirtok-calculator",
         "/home/p/.local/share/mirtok-calculator"},
        {nullptr, "/home/p", "/home/p/.config/mirtok-calculator",
         "/home/p/.local/share/mirtok-calculator"},
        {"xdg/base", "home/p", nullptr, nullptr},
        {nullptr, "", nullptr, nullptr},
        {nullptr, nullptr, nullptr, nullptr},
    };
    const auto path = [](const char* p) {
        return p != nullptr ? std::optional<fs::path>(p) : std::nullopt;
    };
    for (const auto& c : cases) {
        Environment::set("HOME", c.home);
        const std::string where = std::string(" with it ") + (c.base ? c.base : "(unset)") +
                                  ", HOME=" + (c.home ? c.home : "(unset)");
        Environment::set("XDG_CONFIG_HOME", c.base);
        Environment::set("XDG_DATA_HOME", "/elsewhere");
        EXPECT_EQ(defaultStoreDirectory(), path(c.configured)) << "XDG_CONFIG_HOME" << where;
        Environment::set("XDG_DATA_HOME", c.base);
        Environment::set("XDG_CONFIG_HOME", "/elsewhere");
        EXPECT_EQ(formerStoreDirectory(), path(c.former)) << "XDG_DATA_HOME" << where;
    }
}

}  // namespace
}  // namespace mirtok::player
