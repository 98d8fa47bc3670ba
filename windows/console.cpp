#include "windows/console.h"

#include <windows.h>

#include <cstdio>

namespace mirtok::windows {

namespace {

// Whether the handle leads to a file, a pipe or a console that the parent gave us.
bool isOpen(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

ParentConsole::ParentConsole() {
    const bool outOpen = isOpen(STD_OUTPUT_HANDLE);
    const bool errOpen = isOpen(STD_ERROR_HANDLE);
    reachesStderr_ = errOpen;
    if ((outOpen && errOpen) || !AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;  // redirected, or a console already, or none to attach: nothing to change
    }
    attached_ = true;
    reachesStderr_ = true;
    // Text in UTF-8, as the program's own strings are, for as long as the game writes.
    codePage_ = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    if (!outOpen) {
        std::freopen("CONOUT$", "w", stdout);
    }
    if (!errOpen) {
        std::freopen("CONOUT$", "w", stderr);
    }
}

ParentConsole::~ParentConsole() {
    if (!attached_) {
        return;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    if (codePage_ != 0) {
        SetConsoleOutputCP(codePage_);
    }
    FreeConsole();
}

}  // namespace mirtok::windows
