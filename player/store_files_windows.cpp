// The store's files on Windows: a lock file held with LockFileEx, a CREATE_NEW temporary,
// FlushFileBuffers, and MoveFileExW with MOVEFILE_WRITE_THROUGH, which returns only once the
// replace is on the disk. (std::rename fails where the target exists.)

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <random>
#include <string_view>
#include <utility>

#include "player/local_store.h"
#include "player/store_files.h"

namespace mirtok::player {

namespace store_files {

namespace {

class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) {
            CloseHandle(handle_);
        }
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    // Closing is where a failed write may be reported, so the result matters.
    bool close() { return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0; }

  private:
    HANDLE handle_;
};

// Deletes the temporary file unless it was moved into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::wstring path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!kept_) {
            DeleteFileW(path_.c_str());
        }
    }
    const wchar_t* path() const { return path_.c_str(); }
    void keep() { kept_ = true; }

  private:
    std::wstring path_;
    bool kept_ = false;
};

DWORD attributesOf(const std::filesystem::path& path) {
    return GetFileAttributesW(path.c_str());
}

bool isDirectory(const std::filesystem::path& path) {
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool makeDirectories(const std::filesystem::path& path) {
    if (isDirectory(path)) {
        return true;
    }
    if (attributesOf(path) != INVALID_FILE_ATTRIBUTES) {
        return false;  // a file stands where the directory should be
    }
    const std::filesystem::path parent = path.parent_path();
    if (!parent.empty() && parent != path && !makeDirectories(parent)) {
        return false;
    }
    return CreateDirectoryW(path.c_str(), nullptr) != 0 ||
           (GetLastError() == ERROR_ALREADY_EXISTS && isDirectory(path));
}

bool writeAll(HANDLE file, std::string_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
        if (!WriteFile(file, text.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
        text.remove_prefix(written);
    }
    return true;
}

// Only called with the directory's lock held, when no live writer can own such a file.
void removeStaleTemporaries(const std::filesystem::path& directory) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((directory / L".*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            isTemporaryName(std::wstring_view(found.cFileName))) {
            DeleteFileW((directory / found.cFileName).c_str());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

std::string temporaryLetters() {
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string text(6, 'x');
    for (char& c : text) {
        c = letters[pick(device)];
    }
    return text;
}

// The lock that orders the writers, held until the handle closes; released by Windows too
// when its holder dies.
Handle lockDirectory(const std::filesystem::path& directory) {
    Handle lock(CreateFileW((directory / L".lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (lock.valid()) {
        OVERLAPPED whole{};
        if (!LockFileEx(lock.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
            return Handle(INVALID_HANDLE_VALUE);
        }
    }
    return lock;
}

}  // namespace

bool readSmallFile(const std::filesystem::path& path, std::string& text) {
    // Shared with writers and deleters, so that reading never stands in a replace's way.
    Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK ||
        (attributesOf(path) & FILE_ATTRIBUTE_DIRECTORY) || !GetFileSizeEx(file.get(), &size) ||
        static_cast<std::uint64_t>(size.QuadPart) > maxFileSize) {
        return false;
    }
    // One byte more than allowed, to notice a file that grew after the size was asked.
    text.resize(maxFileSize + 1);
    std::size_t got = 0;
    while (got < text.size()) {
        DWORD read = 0;
        if (!ReadFile(file.get(), text.data() + got, static_cast<DWORD>(text.size() - got), &read,
                      nullptr)) {
            return false;
        }
        if (read == 0) {
            break;
        }
        got += read;
    }
    text.resize(got);
    return got <= maxFileSize;
}

bool replaceFile(const std::filesystem::path& directory, std::string_view storeName,
                 std::string_view text) {
    if (!makeDirectories(directory)) {
        return false;
    }
    // Without the lock the write still works; only the cleanup, which could then take another
    // writer's file, is left out.
    const Handle lock = lockDirectory(directory);
    if (lock.valid()) {
        removeStaleTemporaries(directory);
    }
    const std::string fileName = std::string(storeName) += fileExtension;
    const std::filesystem::path target = directory / fileName;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::filesystem::path path = directory / ("." + fileName + "." + temporaryLetters());
        Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            return false;
        }
        TemporaryFile temporary(path.wstring());
        if (!writeAll(file.get(), text) || !FlushFileBuffers(file.get()) || !file.close() ||
            !MoveFileExW(temporary.path(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return false;
        }
        temporary.keep();
        return true;
    }
    return false;
}

bool isAbsent(const std::filesystem::path& path) {
    if (attributesOf(path) != INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace store_files

namespace {

// FOLDERID_RoamingAppData, spelt out: mingw's libuuid holds it in one object with every other
// GUID Windows defines, some 40 KB of the program.
constexpr KNOWNFOLDERID roamingAppDataId = {
    0x3eb685db, 0x65f9, 0x4cf6, {0xa0, 0x3a, 0xe3, 0xef, 0x65, 0x72, 0x9f, 0x3d}};

// The player's roaming application data: %APPDATA%, from the shell rather than the
// environment, which a program's starter may have changed.
std::optional<std::filesystem::path> roamingAppData() {
    PWSTR path = nullptr;
    const HRESULT got = SHGetKnownFolderPath(roamingAppDataId, 0, nullptr, &path);
    std::optional<std::filesystem::path> folder;
    if (SUCCEEDED(got) && path && path[0]) {
        try {
            folder = std::filesystem::path(path);
        } catch (const std::exception&) {
        }
    }
    CoTaskMemFree(path);
    return folder;
}

}  // namespace

// Settings are per user and follow a roaming profile: %APPDATA%\mirtok-calculator.
std::optional<std::filesystem::path> defaultStoreDirectory() {
    if (std::optional<std::filesystem::path> base = roamingAppData()) {
        return *base / L"mirtok-calculator";
    }
    return std::nullopt;
}

// No release before kept them anywhere else on Windows.
std::optional<std::filesystem::path> formerStoreDirectory() {
    return std::nullopt;
}

}  // namespace mirtok::player
