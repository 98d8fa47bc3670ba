// Any file content as a store file: read by FileStore, written back, and opened as a
// SharedObject. The key that the SharedObject then sets comes from the input's last line, so
// that the fuzzer reaches existing keys, new keys and keys the file format cannot hold alike;
// the value's bits come from a hash of the input and so cover NaNs and infinities too.

#include <stdlib.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "player/local_store.h"

namespace {

namespace fs = std::filesystem;
using mirtok::fuzz::require;
using mirtok::player::FileStore;
using mirtok::player::MemoryStore;
using mirtok::player::SharedObject;
using mirtok::player::StoreData;

constexpr std::string_view storeName = "fuzz";

// One directory for the whole run; scripts/fuzz points TMPDIR at a tmpfs where it can.
const fs::path& storeDirectory() {
    static const fs::path directory = [] {
        std::string pattern = (fs::temp_directory_path() / "mirtok-store-fuzz-XXXXXX").string();
        require(::mkdtemp(pattern.data()) != nullptr, "a temporary directory can be made");
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(storeDirectory(), ignored);
        });
        return fs::path(pattern);
    }();
    return directory;
}

// Equal to the bit, so that -0 against 0 or one NaN against another counts as a change.
bool sameBits(const StoreData& a, const StoreData& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first ||
            std::bit_cast<std::uint64_t>(i->second) != std::bit_cast<std::uint64_t>(j->second)) {
            return false;
        }
    }
    return true;
}

std::string_view lastLineKey(std::string_view text) {
    if (text.ends_with('\n')) {
        text.remove_suffix(1);
    }
    const std::size_t newline = text.rfind('\n');
    if (newline != std::string_view::npos) {
        text.remove_prefix(newline + 1);
    }
    return text.substr(0, text.find('='));
}

// Sets key to value in a SharedObject over a store that reads as `before` and can be written.
// A set refuses exactly what would leave the store unwritable, and a refused set changes nothing.
void checkSet(FileStore& store, const StoreData& before, const std::string& key, double value) {
    StoreData changed = before;
    changed.insert_or_assign(key, value);
    const bool writable = MemoryStore().write(storeName, changed);

    SharedObject object(store, std::string(storeName));
    const std::optional<double> old = object.get(key);
    const bool accepted = object.set(key, value);
    require(accepted == writable, "a set refuses exactly what no write could keep");
    if (!accepted) {
        require(object.get(key).has_value() == old.has_value() &&
                    (!old || std::bit_cast<std::uint64_t>(*object.get(key)) ==
                                 std::bit_cast<std::uint64_t>(*old)),
                "a refused set leaves the value as it was");
        changed = before;
    }
    require(object.flush(), "no set makes the store unwritable");
    require(sameBits(store.read(storeName), changed), "a flush writes what was set");
    // Put the store back as it was for the next set.
    require(store.write(storeName, before), "the old contents can be written back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const fs::path& directory = storeDirectory();
    {
        std::ofstream file(directory / (std::string(storeName) + ".store"),
                           std::ios::binary | std::ios::trunc);
        file.write(input.data(), static_cast<std::streamsize>(input.size()));
        require(file.good(), "the input can be written to the store file");
    }

    FileStore store(directory);
    const StoreData first = store.read(storeName);
    require(store.write(storeName, first), "what was read can be written");
    require(sameBits(store.read(storeName), first), "what was read reads back unchanged");

    const SharedObject opened(store, std::string(storeName));
    for (const auto& [key, value] : first) {
        const std::optional<double> got = opened.get(key);
        require(got && std::bit_cast<std::uint64_t>(*got) == std::bit_cast<std::uint64_t>(value),
                "a SharedObject sees what the store holds");
    }

    const std::string key(lastLineKey(input));
    const auto bits = static_cast<std::uint64_t>(std::hash<std::string_view>{}(input));
    checkSet(store, first, key, std::bit_cast<double>(bits));
    checkSet(store, first, key + "_", std::bit_cast<double>(bits * 0x9E3779B97F4A7C15u));
    return 0;
}
