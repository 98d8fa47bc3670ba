// Listens to a sound server's output for the sound tests: records what a monitor source
// carries, with the wall-clock time at which each piece of it arrived, and finds in such a
// recording one of the game's own sounds, as the game's resampler makes it at that rate.
//
//   sound_probe record DIR                  s16le mono from stdin into DIR (pcm, chunks)
//   sound_probe find DIR NAME RATE FROM_FRAME WITHIN_MS CLICK_NS
//       the best match of sound NAME in the WITHIN_MS of the recording that follow frame
//       FROM_FRAME (the click's place in the recording: how far it had come when the button
//       went down, whatever the machine's load did to the test's own clock): prints
//       "latency_ms L correlation C peak_dbfs P clipped_ms K end_frame E", the latency from
//       CLICK_NS to the arrival of the sound's first frame, and how much of its start was
//       not heard; exit status 1 when not found, 3 when the
//       recording does not reach that far yet
//   sound_probe quiet DIR RATE FROM_FRAME MS  exit status 0 once the recording holds MS of
//       silence from FROM_FRAME on (so that a press after it starts in silence), 3 until then
//   sound_probe last-sound DIR              the time, in ns, at which the last sound ended
//   sound_probe wav DIR OUT.wav RATE        the recording as a WAV file, for sox

#include <time.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "movie/sounds.h"
#include "sdl/audio/sound_bank.h"
#include "sdl/audio/wav_file.h"

namespace {

namespace fs = std::filesystem;

std::int64_t realtimeNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

int record(const fs::path& dir) {
    fs::create_directories(dir);
    std::FILE* pcm = std::fopen((dir / "pcm").c_str(), "wb");
    std::FILE* chunks = std::fopen((dir / "chunks").c_str(), "w");
    if (!pcm || !chunks) {
        std::perror("sound_probe record");
        return 2;
    }
    std::vector<char> buffer(4096);
    std::int64_t bytes = 0;
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer.data(), buffer.size());
        if (n <= 0) {
            break;
        }
        const std::int64_t at = realtimeNs();
        std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), pcm);
        bytes += n;
        // The frame count after this piece, and when it arrived.
        std::fprintf(chunks, "%lld %lld\n", static_cast<long long>(bytes / 2),
                     static_cast<long long>(at));
        std::fflush(pcm);
        std::fflush(chunks);
    }
    std::fclose(pcm);
    std::fclose(chunks);
    return 0;
}

struct Chunk {
    std::int64_t endFrame;
    std::int64_t atNs;
};

struct Recording {
    std::vector<std::int16_t> samples;
    std::vector<Chunk> chunks;

    // When frame `frame` reached us at the earliest: the pieces around it that waited
    // least on the way tell when the stream's frames arrive.
    std::int64_t timeOf(std::int64_t frame, int rate) const {
        std::optional<std::int64_t> offset;
        for (const Chunk& c : chunks) {
            if (std::llabs(c.endFrame - frame) > 2 * rate) {
                continue;
            }
            const std::int64_t o = c.atNs - c.endFrame * 1'000'000'000 / rate;
            offset = offset ? std::min(*offset, o) : o;
        }
        return offset.value_or(0) + frame * 1'000'000'000 / rate;
    }
};

Recording load(const fs::path& dir) {
    Recording r;
    std::ifstream pcm(dir / "pcm", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(pcm)), {});
    r.samples.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < r.samples.size(); ++i) {
        r.samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                                 static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    std::ifstream chunks(dir / "chunks");
    Chunk c{};
    while (chunks >> c.endFrame >> c.atNs) {
        if (c.endFrame <= static_cast<std::int64_t>(r.samples.size())) {
            r.chunks.push_back(c);
        }
    }
    return r;
}

std::optional<mirtok::host::audio::Samples> gameSound(const std::string& name, int rate) {
    for (const auto& s : mirtok::movie::composeSounds()) {
        if (s.exportName == name) {
            return mirtok::host::audio::resample(*s.sound, rate);
        }
    }
    return std::nullopt;
}

// Below this a stretch of the recording counts as silence (about -60 dBFS).
constexpr double silentRms = 32.0;

// Digital silence, which the null sink plays between the game's sounds.
bool silentAt(const Recording& rec, std::int64_t frame) {
    return std::abs(static_cast<int>(rec.samples[static_cast<std::size_t>(frame)])) <= 2;
}

int find(const fs::path& dir, const std::string& name, int rate, std::int64_t first,
         double withinMs, std::int64_t clickNs) {
    const std::optional<mirtok::host::audio::Samples> reference = gameSound(name, rate);
    if (!reference || reference->empty()) {
        std::cerr << "sound_probe: no sound " << name << "\n";
        return 2;
    }
    const Recording rec = load(dir);
    const auto n = static_cast<std::int64_t>(reference->size());
    // Aligned on its first 40 ms or so, then compared whole.
    const std::int64_t m = std::min<std::int64_t>(n, 2048);
    // Of the recording from `at` against the sound from its sample `skip` on.
    const auto correlation = [&](std::int64_t at, std::int64_t length, std::int64_t skip = 0) {
        double dot = 0;
        double energy = 0;
        double refEnergy = 0;
        for (std::int64_t i = 0; i < length; ++i) {
            const double x = rec.samples[static_cast<std::size_t>(at + i)];
            const double r = (*reference)[static_cast<std::size_t>(skip + i)];
            dot += x * r;
            energy += x * x;
            refEnergy += r * r;
        }
        if (energy < silentRms * silentRms * static_cast<double>(length)) {
            return 0.0;
        }
        return dot / std::sqrt(energy * refEnergy);
    };
    const auto recorded = static_cast<std::int64_t>(rec.samples.size());
    const std::int64_t last = first + static_cast<std::int64_t>(withinMs * rate / 1000);
    // Between the game's sounds the null sink plays digital silence: the match is looked for
    // around the first sound after `first`, from a little before it is heard (the sound
    // may begin softly) to a little after. So the answer is known once that sound has been
    // recorded whole, or the whole stretch in silence.
    std::int64_t onset = first;
    while (onset <= last && onset < recorded && silentAt(rec, onset)) {
        ++onset;
    }
    if (onset > last) {
        std::printf("not found (silence)\n");
        return 1;
    }
    const std::int64_t from = std::max(first, onset - rate / 50);
    const std::int64_t to = std::min(last, onset + rate / 200);
    if (onset >= recorded || to + n > recorded) {
        return 3;  // not recorded that far yet
    }
    double aligned = 0;
    std::int64_t bestAt = -1;
    for (std::int64_t at = from; at <= to; ++at) {
        const double c = correlation(at, m);
        if (c > aligned) {
            aligned = c;
            bestAt = at;
        }
    }
    double best = bestAt < 0 ? 0 : correlation(bestAt, n);
    // A stream whose first buffers passed before the sound server linked it (on a loaded
    // machine, a new stream's first 10 to 30 ms): the sound heard from its onset on, clipped,
    // matched against the rest of the game's sound. Two thirds of it at most may be missing.
    std::int64_t skip = 0;
    if (best < 0.9) {
        double clippedAligned = 0;
        std::int64_t bestSkip = 0;
        for (std::int64_t k = 1; k <= 2 * n / 3 && onset + n - k <= recorded; ++k) {
            const double c = correlation(onset, std::min(m, n - k), k);
            if (c > clippedAligned) {
                clippedAligned = c;
                bestSkip = k;
            }
        }
        const double clipped = bestSkip == 0 ? 0 : correlation(onset, n - bestSkip, bestSkip);
        if (clipped > best) {
            best = clipped;
            skip = bestSkip;
            bestAt = onset - bestSkip;
        }
    }
    // A match explains most of what was heard there: noise or another sound does not.
    if (bestAt < 0 || best < 0.5) {
        std::printf("not found (best correlation %.3f)\n", best);
        return 1;
    }
    int peak = 0;
    for (std::int64_t i = bestAt + skip; i < bestAt + n; ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(rec.samples[static_cast<std::size_t>(i)])));
    }
    // When the sound was meant to start, had it been heard whole.
    const std::int64_t startNs = rec.timeOf(bestAt, rate);
    std::printf("latency_ms %.1f correlation %.4f peak_dbfs %.1f clipped_ms %.1f end_frame %lld\n",
                static_cast<double>(startNs - clickNs) / 1e6, best,
                20 * std::log10(std::max(peak, 1) / 32768.0),
                1000.0 * static_cast<double>(skip) / rate, static_cast<long long>(bestAt + n));
    return 0;
}

int quiet(const fs::path& dir, int rate, std::int64_t from, double ms) {
    const Recording rec = load(dir);
    const auto recorded = static_cast<std::int64_t>(rec.samples.size());
    const auto span = static_cast<std::int64_t>(ms * rate / 1000);
    std::int64_t run = 0;
    for (std::int64_t i = from; i < recorded; ++i) {
        run = silentAt(rec, i) ? run + 1 : 0;
        if (run >= span) {
            return 0;
        }
    }
    return 3;
}

int lastSound(const fs::path& dir, int rate) {
    const Recording rec = load(dir);
    for (auto i = static_cast<std::int64_t>(rec.samples.size()) - 1; i >= 0; --i) {
        if (std::abs(static_cast<int>(rec.samples[static_cast<std::size_t>(i)])) > silentRms) {
            std::printf("%lld\n", static_cast<long long>(rec.timeOf(i + 1, rate)));
            return 0;
        }
    }
    std::printf("silent\n");
    return 1;
}

int wav(const fs::path& dir, const fs::path& path, int rate) {
    return mirtok::host::audio::writeWav(path, rate, load(dir).samples) ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 2 && a[0] == "record") {
        return record(a[1]);
    }
    if (a.size() == 7 && a[0] == "find") {
        return find(a[1], a[2], std::stoi(a[3]), std::stoll(a[4]), std::stod(a[5]),
                    std::stoll(a[6]));
    }
    if (a.size() == 5 && a[0] == "quiet") {
        return quiet(a[1], std::stoi(a[2]), std::stoll(a[3]), std::stod(a[4]));
    }
    if (a.size() == 3 && a[0] == "last-sound") {
        return lastSound(a[1], std::stoi(a[2]));
    }
    if (a.size() == 4 && a[0] == "wav") {
        return wav(a[1], a[2], std::stoi(a[3]));
    }
    std::cerr
        << "usage: sound_probe record DIR | find DIR NAME RATE FROM_FRAME WITHIN_MS CLICK_NS |\n"
           "       quiet DIR RATE FROM_FRAME MS | last-sound DIR RATE | wav DIR OUT.wav RATE\n";
    return 2;
}
