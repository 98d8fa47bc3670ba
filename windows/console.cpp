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

bool attachParentConsole() {
    const bool outOpen = isOpen(STD_OUTPUT_HANDLE);
    const bool errOpen = isOpen(STD_ERROR_HANDLE);
    if (outOpen && errOpen) {
        return true;  // redirected, or a console already: nothing to attach
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        return errOpen;
    }
    // Text in UTF-8, as the program's own strings are.
    SetConsoleOutputCP(CP_UTF8);
    if (!outOpen) {
        std::freopen("CONOUT$", "w", stdout);
    }
    if (!errOpen) {
        std::freopen("CONOUT$", "w", stderr);
    }
    return true;
}

}  // namespace mirtok::windows
