#pragma once
// The start-up steps that come before the main form: the desktop's video, its scale.

#include <stdexcept>
#include <string>

namespace mirtok::host {

// Why the program cannot run; main prints it as one line and exits non-zero.
struct StartupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Starts SDL's video on a real display. SDL quietly falls back to drivers that show nothing
// when there is no display; those are refused here, with a line that says why.
class VideoSession {
  public:
    VideoSession();
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;
    ~VideoSession();
};

// Whether a video driver shows windows to a person.
bool isDisplayDriver(const char* driver);

// Device pixels to the stage pixel: the whole-number GDK_SCALE the desktop sets (1 to 4),
// else 1.
int desktopScale(const char* gdkScale);

}  // namespace mirtok::host
