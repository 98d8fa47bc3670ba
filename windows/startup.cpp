#include "windows/startup.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include <SDL.h>

namespace mirtok::windows {

VideoSession::VideoSession() {
    // The manifest says so too; SDL, told as well, then leaves the window's pixels as they
    // are on each monitor (no scaling of its own), and the game draws them at the scale.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_SCALING, "0");
    // GDI's copy of the window's surface: no Direct3D for a picture drawn on the CPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The click that brings the window forward also presses what it lands on.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        throw host::StartupError(std::string("cannot start the video: ") + SDL_GetError());
    }
}

VideoSession::~VideoSession() {
    SDL_Quit();
}

void reportStartError(const char* message, bool toStderr) {
    const std::string text = std::string("cannot start: ") + message;
    if (toStderr) {
        std::fprintf(stderr, "mirtok-calculator: %s\n", text.c_str());
    }
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? length : 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
    MessageBoxW(nullptr, wide.c_str(), L"MIRTOK Calculator", MB_OK | MB_ICONERROR);
}

}  // namespace mirtok::windows
