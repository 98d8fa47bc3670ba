#include "web/web_store.h"

namespace mirtok::web {

std::string WebStore::keyFor(std::string_view storeName) {
    return "mirtok-calculator:" + std::string(storeName);
}

player::StoreData WebStore::read(std::string_view storeName) const {
    const std::optional<std::string> text = storage_.get(keyFor(storeName));
    if (!text) {
        return {};
    }
    std::optional<player::StoreData> data = player::decodeStore(*text);
    // As on the desktop: what could not be written back whole reads as nothing.
    if (!data || !player::encodeStore(*data)) {
        return {};
    }
    return std::move(*data);
}

bool WebStore::write(std::string_view storeName, const player::StoreData& data) {
    const std::optional<std::string> text = player::encodeStore(data);
    return text && storage_.set(keyFor(storeName), *text);
}

}  // namespace mirtok::web
