#pragma once
// Mono 16-bit PCM as a WAV file, to listen to or measure with other tools (sox).

#include <cstdint>
#include <filesystem>
#include <vector>

namespace mirtok::host::audio {

// False when the file could not be written whole.
bool writeWav(const std::filesystem::path& path, int rate, const std::vector<std::int16_t>& pcm);

}  // namespace mirtok::host::audio
