// The console the game was started from, as the game leaves it: written to in UTF-8 while it
// answers, then given its own code page back.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "windows/console.h"

namespace mirtok::windows {
namespace {

// In a child with no console of its own, as the GUI program is: takes the parent's as the
// game does for --help, and tells through its exit code what it found there.
int runChild() {
    const ParentConsole console;
    if (!console.reachesStderr()) {
        return 3;
    }
    return GetConsoleOutputCP() == CP_UTF8 ? 0 : 4;
}

DWORD childExitCode() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --child";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                        nullptr, &startup, &process)) {
        ADD_FAILURE() << "cannot start the child: error " << GetLastError();
        return 1;
    }
    WaitForSingleObject(process.hProcess, 30000);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

TEST(ParentConsole, WritesInUtf8ThenGivesTheCodePageBack) {
    const UINT own = GetConsoleOutputCP();
    ASSERT_NE(own, 0u) << "no console: start the test on a terminal";
    ASSERT_TRUE(SetConsoleOutputCP(437)) << "error " << GetLastError();
    EXPECT_EQ(childExitCode(), 0u) << "3: no console reached, 4: not in UTF-8";
    EXPECT_EQ(GetConsoleOutputCP(), 437u) << "the console's code page was left changed";
    SetConsoleOutputCP(own);
}

}  // namespace
}  // namespace mirtok::windows

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--child") {
        return mirtok::windows::runChild();
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
