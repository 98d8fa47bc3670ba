#pragma once
// More Games opens the maker's page, whatever address a build gave it: only a web address
// reaches the platform's browser, never a file, a program or an option.

#include <string_view>

#include "player/url_opener.h"

namespace mirtok::session {

// http:// or https://, lower case, then printable ASCII without blanks.
bool isWebAddress(std::string_view url);

// Passes on to the platform's opener only the web addresses; the rest are dropped silently,
// as a failed open is.
class WebAddressOpener final : public player::UrlOpener {
  public:
    explicit WebAddressOpener(player::UrlOpener& next) : next_(next) {}
    void open(std::string_view url) override;

  private:
    player::UrlOpener& next_;
};

}  // namespace mirtok::session
