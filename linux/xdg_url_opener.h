#pragma once
// Opens web addresses in the user's browser through `xdg-open`, started directly (no shell
// reads the address) and never waited for: the process-wide SIGCHLD handler this installs
// reaps, without blocking, only the children it started, so none is left a zombie.

#include <sys/types.h>

#include <optional>
#include <string_view>

#include "player/url_opener.h"

namespace mirtok::host {

class XdgUrlOpener final : public player::UrlOpener {
  public:
    // When nothing can be started (no `xdg-open` on PATH), nothing happens.
    void open(std::string_view url) override { launch(url); }
    // The child's pid, or nothing when it could not be started.
    std::optional<pid_t> launch(std::string_view url);
};

}  // namespace mirtok::host
