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
// renamed over it. Writers take an exclusive flock on the directory, so a temporary file found
// while holding it belongs to a writer that died mid-write; each write removes those. Reads
// never clean up, so a killed write may leave one such file until the next write.

#include "player/local_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <utility>

#include "text/number_text.h"

namespace mirtok::player {

namespace {

constexpr std::string_view fileHeader = "mirtok-store 1\n";
constexpr std::string_view fileExtension = ".store";
constexpr std::string_view temporarySuffix = ".XXXXXX";  // as mkostemp wants it
constexpr std::size_t maxFileSize = 64 * 1024;
constexpr std::size_t maxNameLength = 64;

bool isAlphanumeric(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Store names become file names and keys become line prefixes; this set can do neither harm.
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

// ".<safe name>.store.<six of mkostemp's letters>"
bool isTemporaryName(std::string_view name) {
    const std::size_t tail = fileExtension.size() + temporarySuffix.size();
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

namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closing is where some file systems report a failed write, so the result matters.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

  private:
    int fd_;
};

// Unlinks the temporary file unless it was renamed into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!kept_) {
            ::unlink(path_.c_str());
        }
    }
    const char* path() const { return path_.c_str(); }
    void keep() { kept_ = true; }

  private:
    std::string path_;
    bool kept_ = false;
};

bool readSmallFile(const std::filesystem::path& path, std::string& text) {
    // O_NONBLOCK so that a FIFO planted at the path cannot hang the game.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uintmax_t>(status.st_size) > maxFileSize) {
        return false;
    }
    // One byte more than allowed, to notice a file that grew after fstat.
    text.resize(maxFileSize + 1);
    std::size_t size = 0;
    while (size < text.size()) {
        const ssize_t got = ::read(file.get(), text.data() + size, text.size() - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    text.resize(size);
    return size <= maxFileSize;
}

bool isDirectory(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// File systems that cannot sync a directory say EINVAL; nothing better can be done there.
bool syncDirectory(const std::filesystem::path& directory) {
    const FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.get() >= 0 && (::fsync(fd.get()) == 0 || errno == EINVAL);
}

// The store may hold what the player would rather keep to themselves, hence 0700 throughout.
// Each directory made is synced into its parent: else a power cut could take the directory,
// and the first save in it, however well that file itself was synced.
bool makeDirectories(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        return S_ISDIR(status.st_mode);
    }
    if (errno != ENOENT) {
        return false;
    }
    std::filesystem::path parent = path.parent_path();
    if (parent.empty()) {
        parent = ".";
    } else if (parent != path && !makeDirectories(parent)) {
        return false;
    }
    if (::mkdir(path.c_str(), 0700) != 0) {
        return errno == EEXIST && isDirectory(path);  // another writer made it, and syncs it
    }
    return syncDirectory(parent);
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Only called with the directory's lock held, when no live writer can own such a file.
void removeStaleTemporaries(const std::filesystem::path& directory) {
    DIR* const listing = ::opendir(directory.c_str());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (isTemporaryName(entry->d_name)) {
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

bool replaceFile(const std::filesystem::path& directory, std::string_view storeName,
                 std::string_view text) {
    FileDescriptor directoryFd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directoryFd.get() < 0) {
        return false;
    }
    // Without the lock (some network file systems) the write still works; only the cleanup,
    // which could then take another writer's file, is left out.
    int locked;
    do {
        locked = ::flock(directoryFd.get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) {
        removeStaleTemporaries(directory);
    }

    const std::string fileName = std::string(storeName) += fileExtension;
    const std::filesystem::path target = directory / fileName;
    std::string pattern = (directory / ("." + fileName += temporarySuffix)).string();
    FileDescriptor file(::mkostemp(pattern.data(), O_CLOEXEC));
    if (file.get() < 0) {
        return false;
    }
    TemporaryFile temporary(std::move(pattern));
    if (!writeAll(file.get(), text) || ::fsync(file.get()) != 0 || !file.close() ||
        ::rename(temporary.path(), target.c_str()) != 0) {
        return false;
    }
    temporary.keep();
    // Until the directory is synced the rename itself may not survive a power cut.
    return ::fsync(directoryFd.get()) == 0 || errno == EINVAL;
}

}  // namespace

FileStore::FileStore(std::filesystem::path directory, std::filesystem::path former)
    : directory_(std::move(directory)), former_(std::move(former)) {}

namespace {

std::optional<StoreData> readStore(const std::filesystem::path& directory,
                                   std::string_view storeName) {
    std::string text;
    if (!readSmallFile(directory / (std::string(storeName) += fileExtension), text)) {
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
    return text && makeDirectories(directory) && replaceFile(directory, storeName, *text);
}

// Whatever stands at the store's path, even what cannot be read, keeps the former store out.
bool isAbsent(const std::filesystem::path& directory, std::string_view storeName) {
    struct stat status {};
    return ::lstat((directory / (std::string(storeName) += fileExtension)).c_str(), &status) != 0 &&
           (errno == ENOENT || errno == ENOTDIR);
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
        if (former_.empty() || !isAbsent(directory_, storeName)) {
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

namespace {

// $<variable>/mirtok-calculator, else ~/<fallback>/mirtok-calculator.
std::optional<std::filesystem::path> baseDirectory(const char* variable, const char* fallback) {
    try {
        // A relative path in the variable is to be ignored, not resolved against wherever we
        // started.
        const char* const base = std::getenv(variable);
        if (base != nullptr && base[0] == '/') {
            return std::filesystem::path(base) / "mirtok-calculator";
        }
        const char* const home = std::getenv("HOME");
        if (home != nullptr && home[0] == '/') {
            return std::filesystem::path(home) / fallback / "mirtok-calculator";
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> defaultStoreDirectory() {
    return baseDirectory("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> formerStoreDirectory() {
    return baseDirectory("XDG_DATA_HOME", ".local/share");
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
