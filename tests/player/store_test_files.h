#pragma once
// What the store's tests on every platform stand on: a folder of their own, files planted
// and read back byte for byte, and stores of a chosen size.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <system_error>

#include "player/local_store.h"

namespace mirtok::player::store_test {

namespace fs = std::filesystem;

class TemporaryDirectory {
  public:
    TemporaryDirectory() {
        std::random_device entropy;
        do {
            path_ = fs::temp_directory_path() / ("mirtok-store-test-" + std::to_string(entropy()));
        } while (!fs::create_directory(path_));
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

inline void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a folder holds, but for the lock file Windows' writers keep beside the stores.
inline std::set<std::string> entries(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
#ifdef _WIN32
        if (name == ".lock") {
            continue;
        }
#endif
        names.insert(std::move(name));
    }
    return names;
}

inline StoreData numbered(const std::string& prefix, int count, double step) {
    StoreData data;
    for (int i = 0; i < count; ++i) {
        data[prefix + std::to_string(i)] = i * step;
    }
    return data;
}

// A well-formed store file of exactly `size` bytes.
inline std::string validFileOfSize(std::size_t size) {
    std::string text = "mirtok-store 1\n";
    for (int i = 0; size - text.size() > 67; ++i) {
        const std::string index = std::to_string(i);
        text += "k" + std::string(59 - index.size(), '0') + index + "=0\n";
    }
    text += std::string(size - text.size() - 3, 'z') + "=1\n";
    return text;
}

}  // namespace mirtok::player::store_test
