// On disk a store is a small text file, <directory>/<storeName>.store:
//
//     mirtok-store 1
//     key=value
//     ...
//
// Every line, the last one included, ends in '\n'; keys are unique and written in sorted order;
// values are finite doubles in the shortest form std::to_chars gives, which std::from_chars reads
// back to the same bits. Anything else in the file makes the whole store read as empty: a save
// that is half right would let the game carry on from a state it never was in.
//
// A write goes to a temporary ".<storeName>.store.XXXXXX" beside the target, is synced and
// renamed over it. Writers take an exclusive lock on the directory, so a temporary file found
// while holding it belongs to a writer that died mid-write; each write removes those. Reads
// never clean up, so a killed write may leave one such file until the next write. The file
// system's part is in store_files_posix.cpp and store_files_windows.cpp.

#include "player/local_store.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <utility>

#include "player/store_files.h"
#include "text/number_text.h"

namespace mirtok::player {

namespace store_files {

namespace {

constexpr std::size_t maxNameLength = 64;
constexpr std::size_t temporaryLetters = 6;  // as mkostemp makes them

bool isAlphanumeric(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool isSafeName(std::string_view name) {
    if (name.empty() || name.size() > maxNameLength) {
        return false;
    }
    for (char c : name) {
        if (!isAlphanumeric(c) && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

bool isTemporaryName(std::string_view name) {
    const std::size_t tail = fileExtension.size() + 1 + temporaryLetters;
    if (name.size() <= 1 + tail || name.front() != '.') {
        return false;
    }
    const std::string_view stem = name.substr(1, name.size() - 1 - tail);
    name.remove_prefix(1 + stem.size());
    if (!isSafeName(stem) || !name.starts_with(fileExtension)) {
        return false;
    }
    name.remove_prefix(fileExtension.size());
    if (name.front() != '.') {
        return false;
    }
    for (char c : name.substr(1)) {
        if (!isAlphanumeric(c)) {
            return false;
        }
    }
    return true;
}

bool isTemporaryName(std::wstring_view name) {
    std::string narrow;
    for (const wchar_t c : name) {
        if (static_cast<std::uint32_t>(c) > 0x7f) {
            return false;  // a temporary's name is ASCII
        }
        narrow += static_cast<char>(c);
    }
    return isTemporaryName(std::string_view(narrow));
}

}  // namespace store_files

namespace {

using store_files::fileExtension;
using store_files::isSafeName;
using store_files::maxFileSize;

constexpr std::string_view fileHeader = "mirtok-store 1\n";

std::optional<double> parseNumber(std::string_view text) {
    const std::optional<double> value = mirtok::text::readNumber(text);
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<StoreData> decodeStore(std::string_view text) {
    if (!text.starts_with(fileHeader)) {
        return std::nullopt;
    }
    text.remove_prefix(fileHeader.size());
    StoreData data;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        if (newline == std::string_view::npos) {
            return std::nullopt;  // cut short, or not ours
        }
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline + 1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || !isSafeName(line.substr(0, equals))) {
            return std::nullopt;
        }
        const std::optional<double> value = parseNumber(line.substr(equals + 1));
        if (!value || !data.emplace(line.substr(0, equals), *value).second) {
            return std::nullopt;
        }
    }
    return data;
}

// Refuses what decodeStore would not read back, so that a write never makes a store unreadable.
std::optional<std::string> encodeStore(const StoreData& data) {
    std::string text(fileHeader);
    for (const auto& [key, value] : data) {
        if (!isSafeName(key) || !std::isfinite(value)) {
            return std::nullopt;
        }
        text += key;
        text += '=';
        text += mirtok::text::writeNumber(value);
        text += '\n';
        if (text.size() > maxFileSize) {
            return std::nullopt;
        }
    }
    return text;
}

FileStore::FileStore(std::filesystem::path directory, std::filesystem::path former)
    : directory_(std::move(directory)), former_(std::move(former)) {}

namespace {

std::optional<StoreData> readStore(const std::filesystem::path& directory,
                                   std::string_view storeName) {
    std::string text;
    if (!store_files::readSmallFile(directory / (std::string(storeName) += fileExtension), text)) {
        return std::nullopt;
    }
    std::optional<StoreData> data = decodeStore(text);
    // Numbers spelt shorter than their shortest form (".5" for 0.5) can grow a file that fits
    // the size limit past it once written back, and then every save would fail.
    if (!data || !encodeStore(*data)) {
        return std::nullopt;
    }
    return data;
}

bool writeStore(const std::filesystem::path& directory, std::string_view storeName,
                const StoreData& data) {
    const std::optional<std::string> text = encodeStore(data);
    return text && store_files::replaceFile(directory, storeName, *text);
}

}  // namespace

StoreData FileStore::read(std::string_view storeName) const {
    try {
        if (!isSafeName(storeName) || directory_.empty()) {
            return {};
        }
        if (std::optional<StoreData> data = readStore(directory_, storeName)) {
            return std::move(*data);
        }
        if (former_.empty() ||
            !store_files::isAbsent(directory_ / (std::string(storeName) += fileExtension))) {
            return {};
        }
        std::optional<StoreData> data = readStore(former_, storeName);
        if (!data) {
            return {};
        }
        // Should the move fail, the former store is read again next time: nothing is lost.
        writeStore(directory_, storeName, *data);
        return std::move(*data);
    } catch (const std::exception&) {
        return {};
    }
}

bool FileStore::write(std::string_view storeName, const StoreData& data) {
    try {
        if (!isSafeName(storeName) || directory_.empty()) {
            return false;
        }
        return writeStore(directory_, storeName, data);
    } catch (const std::exception&) {
        return false;
    }
}

StoreData MemoryStore::read(std::string_view storeName) const {
    try {
        const auto found = stores_.find(storeName);
        return found == stores_.end() ? StoreData{} : found->second;
    } catch (const std::exception&) {
        return {};
    }
}

// Refuses exactly what FileStore refuses, so that the game behaves alike on either.
bool MemoryStore::write(std::string_view storeName, const StoreData& data) {
    try {
        if (failWrites || !isSafeName(storeName) || !encodeStore(data)) {
            return false;
        }
        StoreData copy = data;
        stores_[std::string(storeName)].swap(copy);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

SharedObject::SharedObject(LocalStore& store, std::string name)
    : store_(store), name_(std::move(name)), data_(store_.read(name_)) {}

std::optional<double> SharedObject::get(std::string_view key) const {
    const auto found = data_.find(key);
    if (found == data_.end()) {
        return std::nullopt;
    }
    return found->second;
}

// A value the file cannot hold would not just be lost: every later flush of this store would
// fail with it, taking the player's other settings along.
bool SharedObject::set(std::string_view key, double value) {
    try {
        StoreData changed = data_;
        changed.insert_or_assign(std::string(key), value);
        if (!encodeStore(changed)) {
            return false;
        }
        data_.swap(changed);
        return true;
    } catch (const std::exception&) {
        return false;  // out of memory: the value is lost, as if the game had stopped here
    }
}

bool SharedObject::flush() {
    return store_.write(name_, data_);
}

}  // namespace mirtok::player
