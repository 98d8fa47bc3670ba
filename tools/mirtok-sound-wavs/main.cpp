// mirtok-sound-wavs: writes the synthesized sounds as WAV files, as composed and as the audio
// output resamples them, to listen to and to look at (sox NAME.wav -n stat; sox NAME.wav -n
// spectrogram).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/audio/sound_bank.h"
#include "movie/sounds.h"

namespace {

void put(std::ofstream& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>(v >> (8 * i) & 0xff));
    }
}

void writeWav(const std::filesystem::path& path, int rate, const std::vector<std::int16_t>& pcm) {
    std::ofstream out(path, std::ios::binary);
    const auto data = static_cast<std::uint32_t>(pcm.size() * 2);
    out.write("RIFF", 4);
    put(out, 36 + data, 4);
    out.write("WAVEfmt ", 8);
    put(out, 16, 4);
    put(out, 1, 2);  // PCM
    put(out, 1, 2);  // mono
    put(out, static_cast<std::uint32_t>(rate), 4);
    put(out, static_cast<std::uint32_t>(rate * 2), 4);
    put(out, 2, 2);
    put(out, 16, 2);
    out.write("data", 4);
    put(out, data, 4);
    for (const std::int16_t v : pcm) {
        put(out, static_cast<std::uint16_t>(v), 2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mirtok-sound-wavs DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    for (const mirtok::movie::LibrarySound& s : mirtok::movie::composeSounds()) {
        writeWav(dir / (s.exportName + ".wav"), s.sound->sampleRate, s.sound->samples);
        for (const int rate : {44100, 48000}) {
            writeWav(dir / (s.exportName + "-" + std::to_string(rate) + ".wav"), rate,
                     mirtok::host::audio::resample(*s.sound, rate));
        }
    }
    return 0;
}
