// Prints what the audio output costs while the game is idle, and how soon a started sound is
// mixed: SDL's device paused, SDL's device running on silence, and our output after it has
// closed the device. The driver comes from SDL_AUDIODRIVER (dummy when unset).
//
//   audio_idle [SECONDS]

#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "sdl/audio/sdl_sound_sink.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// User and system time of the whole process, all threads together, so the work of an audio thread
// is counted too. The start is arbitrary: only the difference between two calls means anything.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Context switches of every thread of the process: each one is a wake-up.
long wakeUps() {
    long total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        std::string key;
        long value = 0;
        // The file is read word by word. The colon belongs to the word, so it is part of the
        // match, and the number is the word right after it.
        while (status >> key) {
            if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
                status >> value;
                total += value;
            }
        }
    }
    return total;
}

// Takes both counters before and after a sleep. The calling thread does next to nothing meanwhile,
// so the figures show what the other threads cost. For example, 0.05 s of CPU time over 10 s
// prints as 0.500 %.
void measure(const char* what, double seconds) {
    const double cpu = cpuSeconds();
    const long wakes = wakeUps();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    std::printf("%-44s CPU %6.3f %%   wake-ups %7.1f/s\n", what,
                100 * (cpuSeconds() - cpu) / seconds,
                static_cast<double>(wakeUps() - wakes) / seconds);
}

// SDL2 leaves the buffer's contents undefined, so the callback has to fill all of it; zero is
// silence for signed samples.
void silence(void*, Uint8* stream, int bytes) {
    SDL_memset(stream, 0, bytes);
}

std::shared_ptr<const mirtok::player::PcmSound> tick() {
    auto s = std::make_shared<mirtok::player::PcmSound>();
    s->samples.assign(267, 1000);
    return s;
}

// From start() until the audio thread has mixed the sound's first buffer.
double latencyMs(mirtok::host::audio::SdlSoundSink& sink) {
    // Read before start(), so that a buffer mixed right after it still shows as a change.
    const std::uint64_t before = sink.audibleFrames();
    const auto t0 = Clock::now();
    sink.start("humanmove", tick());
    // Yields instead of sleeping, because a sleep's granularity would end up in the measured time.
    while (sink.audibleFrames() == before) {
        std::this_thread::yield();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    // Set before SDL starts, which reads it to pick the driver; it also gives the line printed
    // below a value when the variable was unset.
    setenv("SDL_AUDIODRIVER",
           std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "dummy", 1);
    std::printf("driver %s, %.0f s each\n", std::getenv("SDL_AUDIODRIVER"), seconds);

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::printf("no audio: %s\n", SDL_GetError());
        return 1;
    }
    measure("SDL audio started, no device", seconds);
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    // 256 frames at 48000 Hz last 5.33 ms, so the callback is due about 187.5 times a second.
    want.samples = 256;
    want.callback = &silence;
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) {
        std::printf("no device: %s\n", SDL_GetError());
        return 1;
    }
    measure("SDL device open, paused", seconds);
    // SDL opens a device paused; 0 starts the callbacks.
    SDL_PauseAudioDevice(device, 0);
    measure("SDL device open, playing silence", seconds);
    // Closed before the sink is made, so that this device's thread adds nothing to the later
    // figures.
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);

    mirtok::host::audio::SoundOutputOptions options;
    auto sink = std::make_unique<mirtok::host::audio::SdlSoundSink>(options);
    while (sink->starting()) {
        std::this_thread::sleep_for(1ms);
    }
    if (sink->unavailable()) {
        return 1;
    }
    double open = 0;
    double reopen = 0;
    constexpr int trials = 20;
    for (int i = 0; i < trials; ++i) {
        open += latencyMs(*sink);
        std::this_thread::sleep_for(50ms);
    }
    // Known once the first sound has opened the device.
    std::printf("output: %d Hz, %d frames a buffer (%.1f ms)\n", sink->outputRate(),
                sink->bufferFrames(), 1000.0 * sink->bufferFrames() / sink->outputRate());
    std::printf("start to first mix, device open:   %6.2f ms (mean of %d)\n", open / trials,
                trials);
    // One second whatever the argument says, since the output closes its device by itself after
    // silence and a long span could run into that.
    measure("our output, device open after a sound", 1.0);
    while (sink->deviceOpen()) {
        std::this_thread::sleep_for(10ms);
    }
    measure("our output, device closed after silence", seconds);
    for (int i = 0; i < 5; ++i) {
        reopen += latencyMs(*sink);
        // Waiting for the close makes the next start() open the device again, which is the delay
        // measured here.
        while (sink->deviceOpen()) {
            std::this_thread::sleep_for(10ms);
        }
    }
    std::printf("start to first mix, device closed: %6.2f ms (mean of 5)\n", reopen / 5);
    return 0;
}
