// mirtok-sound-wavs: writes the synthesized sounds as WAV files, as composed and as the audio
// output resamples them, to listen to and to look at (sox NAME.wav -n stat; sox NAME.wav -n
// spectrogram).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "movie/sounds.h"
#include "sdl/audio/sound_bank.h"
#include "sdl/audio/wav_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mirtok-sound-wavs DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    using mirtok::host::audio::writeWav;
    bool written = true;
    for (const mirtok::movie::LibrarySound& s : mirtok::movie::composeSounds()) {
        written = writeWav(dir / (s.exportName + ".wav"), s.sound->sampleRate, s.sound->samples) &&
                  written;
        for (const int rate : {44100, 48000}) {
            written = writeWav(dir / (s.exportName + "-" + std::to_string(rate) + ".wav"), rate,
                               mirtok::host::audio::resample(*s.sound, rate)) &&
                      written;
        }
    }
    if (!written) {
        std::fprintf(stderr, "mirtok-sound-wavs: cannot write the sounds into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
