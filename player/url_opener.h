#pragma once
// Opening a web address in the user's browser.

#include <string>
#include <string_view>
#include <vector>

namespace mirtok::player {

class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    virtual void open(std::string_view url) = 0;
};

class RecordingUrlOpener final : public UrlOpener {
  public:
    void open(std::string_view url) override { opened.emplace_back(url); }
    std::vector<std::string> opened;
};

}  // namespace mirtok::player
