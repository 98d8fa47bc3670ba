// The store's files as only Windows has them: names of any characters, the roaming
// application data, and a writer killed midway, which leaves the old store or the new one,
// whole. What every platform shares is in tests/player.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <string_view>

#include "player/local_store.h"
#include "player/store_files.h"
#include "tests/player/store_test_files.h"

namespace mirtok::player {
namespace {

using namespace store_test;

// What the killed writer writes, in turn: two stores that differ in every value and in size.
const StoreData first = numbered("k", 40, 1.5);
const StoreData second = numbered("k", 300, 2.25);

std::wstring withUnit(std::wstring_view before, wchar_t unit, std::wstring_view after) {
    return std::wstring(before) + unit + std::wstring(after);
}

// A temporary's name as Windows lists it: none of a name that no narrow string holds (a lone
// surrogate, which NTFS keeps), of one that only looks like it, of one of other letters.
TEST(WindowsStore, TellsATemporarysNameAmongNamesOfAnyCharacters) {
    const struct {
        std::wstring name;
        bool temporary;
    } cases[] = {
        {L".s.store.Ab12Cd", true},
        {L".mirtok.store.zz99ZZ", true},
        {withUnit(L".s.store.Ab12C", 0xd800, L""), false},
        {withUnit(L".", 0xdc00, L".store.Ab12Cd"), false},
        {withUnit(L".s", 0xdfff, L".store.Ab12Cd"), false},
        {L".s.store.Ab12\u00e9d", false},
        {L".\u00e9t\u00e9.store.Ab12Cd", false},
        {L".s.store.Ab12C\uff44", false},
        {L"s.store.Ab12Cd", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store_files::isTemporaryName(std::wstring_view(c.name)), c.temporary)
            << "name " << testing::PrintToString(c.name);
    }
}

// Every name in the folder, as Windows holds it.
std::set<std::wstring> wideEntries(const fs::path& directory) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((directory / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.insert(name);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// The cleanup before a write takes what a killed writer left and passes by every other name,
// whatever its characters. (Wine holds no lone surrogate in a name, Windows does.)
TEST(WindowsStore, AWriteRemovesLeftTemporariesAndPassesByOtherNames) {
    TemporaryDirectory dir;
    const std::wstring planted[] = {
        withUnit(L".s.store.Ab12C", 0xd800, L""),
        withUnit(L".", 0xdc00, L".store.Ab12Cd"),
        L".\u00e9t\u00e9.store.Ab12Cd",
        L".s.store.Ab12\u00e9d",
        L".\u4e2d.txt",
    };
    std::set<std::wstring> expected{L".lock", L"s.store"};
    for (const std::wstring& name : planted) {
        const HANDLE file = CreateFileW((dir.path() / name).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            expected.insert(name);
        }
    }
    EXPECT_GE(expected.size(), 5u) << "too few names planted";
    writeBytes(dir.path() / ".s.store.Zz99zz", "left by a killed writer");
    FileStore store(dir.path());
    bool wrote = false;
    EXPECT_NO_THROW(wrote = store.write("s", first));
    EXPECT_TRUE(wrote);
    EXPECT_EQ(wideEntries(dir.path()), expected);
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
    std::mt19937 random(7);
    int killedWithAStore = 0;
    for (int round = 0; round < 12; ++round) {
        const PROCESS_INFORMATION writer = startWriter(dir.path());
        ASSERT_NE(writer.hProcess, nullptr);
        // Until its first store is there, then a little more: killed at some point of a write.
        const fs::path target = dir.path() / "mirtok.store";
        for (int i = 0; i < 2000 && !fs::exists(target); ++i) {
            Sleep(5);
        }
        Sleep(std::uniform_int_distribution<int>(0, 40)(random));
        TerminateProcess(writer.hProcess, 9);
        WaitForSingleObject(writer.hProcess, INFINITE);
        CloseHandle(writer.hThread);
        CloseHandle(writer.hProcess);
        const StoreData read = FileStore(dir.path()).read("mirtok");
        EXPECT_TRUE(read == first || read == second) << "round " << round << ": " << read.size();
        killedWithAStore += !read.empty();
    }
    EXPECT_EQ(killedWithAStore, 12);
    // The next write takes away what the killed ones left.
    ASSERT_TRUE(FileStore(dir.path()).write("mirtok", first));
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"mirtok.store"});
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
