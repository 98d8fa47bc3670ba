#pragma once
// The player's local store: named stores of number values that outlive the program, one
// small text file per store under the user's data directory.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace mirtok::player {

// The values of one store, by key.
using StoreData = std::map<std::string, double, std::less<>>;

// A store's text, as its file holds it: nullopt for text that is not wholly a store, and for
// data no such text could hold (a key outside the safe set, a NaN, a store past the size limit).
// Any other keeper of stores (a web page's storage) uses the same text, so the same rules read it.
std::optional<StoreData> decodeStore(std::string_view text);
std::optional<std::string> encodeStore(const StoreData& data);

class LocalStore {
  public:
    virtual ~LocalStore() = default;
    // The stored values; empty when the store is missing, unreadable, malformed or oversized.
    virtual StoreData read(std::string_view storeName) const = 0;
    // Replaces the store's contents; false when it could not be written (nothing is reported).
    virtual bool write(std::string_view storeName, const StoreData& data) = 0;
};

// Keeps each store as <directory>/<storeName>.store, written atomically: a crash or a full
// disk leaves either the old or the new file, never a broken one. A store that is not in the
// directory but in the former one, where an earlier release kept it, is read from there and
// written into the directory: the former file is left as it was, and read no more once the
// new one is there.
class FileStore final : public LocalStore {
  public:
    explicit FileStore(std::filesystem::path directory, std::filesystem::path former = {});
    StoreData read(std::string_view storeName) const override;
    bool write(std::string_view storeName, const StoreData& data) override;

    const std::filesystem::path& directory() const { return directory_; }

  private:
    std::filesystem::path directory_;
    std::filesystem::path former_;
};

// Settings are preferences: $XDG_CONFIG_HOME/mirtok-calculator, else
// ~/.config/mirtok-calculator; nullopt when neither gives an absolute path. On Windows,
// %APPDATA%\mirtok-calculator (the roaming application data).
std::optional<std::filesystem::path> defaultStoreDirectory();
// Where releases before kept them: $XDG_DATA_HOME/mirtok-calculator, else
// ~/.local/share/mirtok-calculator; nullopt likewise, and always on Windows.
std::optional<std::filesystem::path> formerStoreDirectory();

// A store kept in memory only, for tests and for when no directory can be had.
class MemoryStore final : public LocalStore {
  public:
    StoreData read(std::string_view storeName) const override;
    bool write(std::string_view storeName, const StoreData& data) override;
    bool failWrites = false;  // lets tests see the game carry on when writing fails

  private:
    std::map<std::string, StoreData, std::less<>> stores_;
};

// An opened store as the movie's scripts use it: read at open, written by flush.
class SharedObject {
  public:
    SharedObject(LocalStore& store, std::string name);
    std::optional<double> get(std::string_view key) const;
    // False, and the store unchanged, for what no flush could write: a key the file format
    // cannot hold, a NaN or an infinity, a store grown past the file size limit.
    bool set(std::string_view key, double value);
    bool flush();

  private:
    LocalStore& store_;
    std::string name_;
    StoreData data_;
};

}  // namespace mirtok::player
