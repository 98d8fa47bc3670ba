/*
 * Writes a 44-byte header and then the samples, low byte first whatever the machine's own order.
 * Both size fields are worked out from the sample count beforehand, so nothing is patched
 * afterwards.
 */
#include "sdl/audio/wav_file.h"

#include <fstream>

namespace mirtok::host::audio {

namespace {

void put(std::ofstream& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>(v >> (8 * i) & 0xff));
    }
}

}  // namespace

bool writeWav(const std::filesystem::path& path, int rate, const std::vector<std::int16_t>& pcm) {
    std::ofstream out(path, std::ios::binary);
    const auto data = static_cast<std::uint32_t>(pcm.size() * 2);
    out.write("RIFF", 4);
    // The size counts what follows these first 8 bytes: 36 more of header, then the samples.
    put(out, 36 + data, 4);
    out.write("WAVEfmt ", 8);
    put(out, 16, 4);
    put(out, 1, 2);  // PCM
    put(out, 1, 2);  // mono
    put(out, static_cast<std::uint32_t>(rate), 4);
    put(out, static_cast<std::uint32_t>(rate * 2), 4);  // bytes a second
    put(out, 2, 2);                                     // bytes a frame
    put(out, 16, 2);
    out.write("data", 4);
    put(out, data, 4);
    for (const std::int16_t v : pcm) {
        put(out, static_cast<std::uint16_t>(v), 2);
    }
    // Closing flushes what is still buffered, so a late write failure shows in the result too.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace mirtok::host::audio
