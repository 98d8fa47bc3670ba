#pragma once
// Opens web addresses in the player's browser through the shell's association for the
// address's scheme (ShellExecuteExW): the address is the one argument, and no command line is
// built from it.

#include <string_view>

#include "player/url_opener.h"

namespace mirtok::windows {

class ShellUrlOpener final : public player::UrlOpener {
  public:
    // Only web addresses are opened (session::isWebAddress); a failure is silent, as on the
    // other desktops.
    void open(std::string_view url) override;
};

}  // namespace mirtok::windows
