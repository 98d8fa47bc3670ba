#pragma once
// What the local store asks of the file system: one implementation for POSIX systems
// (store_files_posix.cpp), one for Windows (store_files_windows.cpp), with the same promises.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace mirtok::player::store_files {

inline constexpr std::string_view fileExtension = ".store";
inline constexpr std::size_t maxFileSize = 64 * 1024;

// Store names become file names and keys become line prefixes; this set can do neither harm.
bool isSafeName(std::string_view name);
// ".<safe name>.store.<six letters or digits>": a write's temporary file.
bool isTemporaryName(std::string_view name);
// The same for a name as Windows holds it, which need not even be valid UTF-16.
bool isTemporaryName(std::wstring_view name);

// The whole of a regular file of at most maxFileSize bytes; false for anything else.
bool readSmallFile(const std::filesystem::path& path, std::string& text);
// Makes the directory where it is missing, then replaces <directory>/<storeName>.store with
// `text`: a crash leaves the old file or the new one, whole. Writers hold the directory's
// lock while they remove the temporaries of writers that died.
bool replaceFile(const std::filesystem::path& directory, std::string_view storeName,
                 std::string_view text);
// Whether nothing at all stands at the path, not even what cannot be read.
bool isAbsent(const std::filesystem::path& path);

}  // namespace mirtok::player::store_files
