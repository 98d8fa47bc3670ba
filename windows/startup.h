#pragma once
// Start-up on Windows: SDL's video, per-monitor DPI aware, drawing on the CPU.

#include "sdl/startup_error.h"

namespace mirtok::windows {

// Starts SDL's video; throws host::StartupError where it cannot.
class VideoSession {
  public:
    VideoSession();
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;
    ~VideoSession();
};

// Shows why the game cannot start: in a message box, since a GUI program has no console,
// and on stderr too where `toStderr` (started from a console, or with stderr redirected).
void reportStartError(const char* message, bool toStderr);

}  // namespace mirtok::windows
