// The store's Windows files: whole replaces, the lock, and what a broken, huge or misplaced
// store reads as; a writer killed midway leaves the old store or the new one, whole.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "player/local_store.h"

namespace mirtok::player {
namespace {

namespace fs = std::filesystem;

// Owns a new directory and deletes it with its contents at the end of the scope; a copy would
// delete it twice, so copying is off.
class TemporaryDirectory {
  public:
    TemporaryDirectory() {
        std::random_device entropy;
        // create_directory returns false where the name is taken, and another number is drawn; a
        // real failure throws, so the loop does not spin on it.
        do {
            path_ = fs::temp_directory_path() / ("mirtok-store-" + std::to_string(entropy()));
        } while (!fs::create_directory(path_));
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory() {
        // With an error code remove_all does not throw, which a destructor must not do.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

void writeBytes(const fs::path& path, const std::string& bytes) {
    // Binary mode keeps "\n" from becoming CR LF. The unnamed stream closes at the end of the
    // statement, so the bytes are in the file before the caller reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::set<std::string> entries(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

StoreData numbered(int count, double value) {
    StoreData data;
    for (int i = 0; i < count; ++i) {
        data["k" + std::to_string(i)] = value;
    }
    return data;
}

// What the killed writer writes, in turn: two stores that differ in every value and in size.
const StoreData first = numbered(40, 1.5);
const StoreData second = numbered(300, 2.25);

TEST(WindowsStore, ReplacesTheStoreWholeAndLeavesNoTemporaryBehind) {
    TemporaryDirectory dir;
    // Neither folder exists yet: the first write has to create both.
    FileStore store(dir.path() / "deeper" / "mirtok-calculator");
    ASSERT_TRUE(store.write("mirtok", first));
    ASSERT_TRUE(store.write("mirtok", second)) << "a store that exists is replaced";
    EXPECT_EQ(store.read("mirtok"), second);
    EXPECT_EQ(entries(store.directory()), (std::set<std::string>{".lock", "mirtok.store"}));
}

TEST(WindowsStore, WhatIsNoWholeStoreReadsAsTheDefaults) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Every line is well formed and, since the text keeps growing, every key differs: size is the
    // only thing wrong with it.
    std::string huge = "mirtok-store 1\n";
    while (huge.size() <= 64 * 1024) {
        huge += "k" + std::to_string(huge.size()) + "=1\n";
    }
    const Case cases[] = {
        {"empty", ""},
        {"not a store", "MZ\x90\x00 not ours"},
        {"cut short", "mirtok-store 1\nlevel=3"},
        {"a line ending in CR LF", "mirtok-store 1\r\nlevel=3\r\n"},
        {"past the size limit", huge},
    };
    for (const Case& c : cases) {
        TemporaryDirectory dir;
        writeBytes(dir.path() / "mirtok.store", c.bytes);
        EXPECT_TRUE(FileStore(dir.path()).read("mirtok").empty()) << c.what;
    }
}

TEST(WindowsStore, AFolderWhereTheStoreShouldBeReadsAsTheDefaultsAndStaysAsItIs) {
    TemporaryDirectory dir;
    fs::create_directory(dir.path() / "mirtok.store");
    FileStore store(dir.path());
    EXPECT_TRUE(store.read("mirtok").empty());
    // The write fails but still leaves its .lock, and no temporary file, beside the untouched
    // folder.
    EXPECT_FALSE(store.write("mirtok", first));
    EXPECT_TRUE(fs::is_directory(dir.path() / "mirtok.store"));
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{".lock", "mirtok.store"}));
}

TEST(WindowsStore, NoFolderToWriteInFailsTheWriteOnly) {
    TemporaryDirectory dir;
    writeBytes(dir.path() / "mirtok-calculator", "a file, not a folder");
    FileStore store(dir.path() / "mirtok-calculator");
    EXPECT_FALSE(store.write("mirtok", first));
    EXPECT_TRUE(store.read("mirtok").empty());
}

TEST(WindowsStore, TheSettingsFolderIsTheRoamingAppData) {
    wchar_t appData[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH), 0u);
    const auto where = defaultStoreDirectory();
    ASSERT_TRUE(where);
    EXPECT_EQ(*where, fs::path(appData) / "mirtok-calculator");
}

// The writer: writes the two stores in turn until killed.
int runWriter(const fs::path& directory) {
    FileStore store(directory);
    // Even turns write the first store and odd turns the second, so nearly every write replaces
    // different contents. The loop has no exit: the parent has to end the process.
    for (unsigned i = 0;; ++i) {
        store.write("mirtok", i % 2 ? second : first);
    }
}

// Starts this same executable as the writer. The caller closes both handles; hProcess is null if
// the start failed.
PROCESS_INFORMATION startWriter(const fs::path& directory) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The quotes keep paths with spaces whole, so main sees exactly three arguments.
    // CreateProcessW may write into the command line, hence the mutable buffer.
    std::wstring command =
        L"\"" + std::wstring(self) + L"\" --writer \"" + directory.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << "cannot start the writer: error " << GetLastError();
    }
    return process;
}

TEST(WindowsStore, AWriterKilledMidwayLeavesTheOldStoreOrTheNewOneWhole) {
    TemporaryDirectory dir;
    // A fixed seed repeats the same delays on every run. The rounds share one directory, so each
    // writer starts among what the last one left.
    std::mt19937 random(7);
    int killedWithAStore = 0;
    for (int round = 0; round < 12; ++round) {
        const PROCESS_INFORMATION writer = startWriter(dir.path());
        ASSERT_NE(writer.hProcess, nullptr);
        // Until its first store is there, then a little more: killed at some point of a write.
        const fs::path target = dir.path() / "mirtok.store";
        // Gives up after 2000 naps of 5 ms, at least 10 seconds, so a writer that stores nothing
        // cannot hang the test.
        for (int i = 0; i < 2000 && !fs::exists(target); ++i) {
            Sleep(5);
        }
        Sleep(std::uniform_int_distribution<int>(0, 40)(random));
        TerminateProcess(writer.hProcess, 9);
        // TerminateProcess only asks for the end; once the wait returns, the writer's files and
        // lock are closed and the read below cannot race with it.
        WaitForSingleObject(writer.hProcess, INFINITE);
        CloseHandle(writer.hThread);
        CloseHandle(writer.hProcess);
        const StoreData read = FileStore(dir.path()).read("mirtok");
        EXPECT_TRUE(read == first || read == second) << "round " << round << ": " << read.size();
        // An empty read would mean the defaults, so a lost store is not counted and the total
        // falls short of the 12 rounds.
        killedWithAStore += !read.empty();
    }
    EXPECT_EQ(killedWithAStore, 12);
    // The next write takes away what the killed ones left.
    ASSERT_TRUE(FileStore(dir.path()).write("mirtok", first));
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{".lock", "mirtok.store"}));
}

}  // namespace
}  // namespace mirtok::player

int main(int argc, char** argv) {
    // Checked before the tests are set up: a child that went on to run them would start writers of
    // its own.
    if (argc == 3 && std::string(argv[1]) == "--writer") {
        return mirtok::player::runWriter(argv[2]);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
