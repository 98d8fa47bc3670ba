#pragma once
// The player's local store kept in a page's storage: each store one text under one key,
// written and read by the desktop's own rules, so a page reads exactly what the window would.

#include <optional>
#include <string>
#include <string_view>

#include "player/local_store.h"

namespace mirtok::web {

// A key-value text storage such as the browser's localStorage. Either call may fail (storage
// disabled, a private window, the quota spent): the text is then missing or the write false.
class TextStorage {
  public:
    virtual ~TextStorage() = default;
    virtual std::optional<std::string> get(std::string_view key) const = 0;
    virtual bool set(std::string_view key, std::string_view text) = 0;
};

class WebStore final : public player::LocalStore {
  public:
    // The storage outlives the store.
    explicit WebStore(TextStorage& storage) : storage_(storage) {}
    player::StoreData read(std::string_view storeName) const override;
    bool write(std::string_view storeName, const player::StoreData& data) override;

    // The storage key of a store: the page's origin may hold other things.
    static std::string keyFor(std::string_view storeName);

  private:
    TextStorage& storage_;
};

}  // namespace mirtok::web
