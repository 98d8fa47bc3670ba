// The store's files on POSIX systems: flock on the directory, mkostemp, fsync, rename, and a
// sync of the directory so that the rename itself survives a power cut.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <utility>

#include "player/local_store.h"
#include "player/store_files.h"

namespace mirtok::player {

namespace store_files {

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

}  // namespace

bool readSmallFile(const std::filesystem::path& path, std::string& text) {
    // O_NONBLOCK so that a FIFO planted at the path cannot hang the game.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status = {};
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

namespace {

bool isDirectory(const std::filesystem::path& path) {
    struct stat status = {};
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
    struct stat status = {};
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

}  // namespace

bool replaceFile(const std::filesystem::path& directory, std::string_view storeName,
                 std::string_view text) {
    if (!makeDirectories(directory)) {
        return false;
    }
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
    std::string pattern = (directory / ("." + fileName += ".XXXXXX")).string();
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

// Whatever stands at the path, even what cannot be read, keeps the former store out.
bool isAbsent(const std::filesystem::path& path) {
    struct stat status = {};
    return ::lstat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace store_files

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

}  // namespace mirtok::player
