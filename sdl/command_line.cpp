/*
 * Turns the arguments into one request, then answers it with text and an exit code. The two steps
 * share only the CommandLine value, whose unknown argument is a view into argv, not a copy.
 */
#include "sdl/command_line.h"

#include <cstdio>

#include "mirtok_rules.h"
#include "mirtok_version.h"

namespace mirtok::host {

namespace {

// stdio only: iostreams would bring the C++ library's locales into the static Windows .exe,
// some 0.4 MB.
void print(std::FILE* to, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), to);
}

constexpr std::string_view usage = "usage: mirtok-calculator [--help | --version]\n";

// Ends in mid-sentence: answerCommandLine adds the settings place and the full stop.
constexpr std::string_view about =
    "\n"
    "MIRTOK Calculator: nine keys, an indicator, and the computer to beat.\n"
    "\n" MIRTOK_RULES
    "\n"
    "\n"
    "The level and the sound setting are kept in ";

}  // namespace

CommandLine readCommandLine(int argc, char** argv, std::string_view platformHelp) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Without the empty check, an empty argument would match an absent platformHelp and be
        // taken for help; it is refused as unknown instead.
        if (a == "--help" || a == "-h" || (!platformHelp.empty() && a == platformHelp)) {
            return {CommandLine::Request::Help, {}};
        }
        if (a == "--version") {
            return {CommandLine::Request::Version, {}};
        }
        // Every path through the loop returns on its first pass, so "--version x" gives the
        // version and x is never looked at.
        return {CommandLine::Request::Unknown, a};
    }
    return {};
}

int answerCommandLine(const CommandLine& line, std::string_view settingsPlace) {
    int code = 0;
    switch (line.request) {
        case CommandLine::Request::Play:
            // Play prints nothing and shares code 0 with help and version, so the code alone does
            // not tell whether to start.
            return 0;
        case CommandLine::Request::Help:
            print(stdout, usage);
            print(stdout, about);
            print(stdout, settingsPlace);
            print(stdout, ".\n");
            break;
        case CommandLine::Request::Version:
            print(stdout, "mirtok-calculator " MIRTOK_VERSION "\n");
            break;
        case CommandLine::Request::Unknown:
            print(stderr, "mirtok-calculator: unknown argument '");
            print(stderr, line.unknown);
            print(stderr, "'\n");
            print(stderr, usage);
            code = 2;
            break;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return code;
}

}  // namespace mirtok::host
