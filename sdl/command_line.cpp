#include "sdl/command_line.h"

#include <cstdio>

#include "mirtok_rules.h"
#include "mirtok_version.h"

namespace mirtok::host {

namespace {

// stdio only: iostreams would bring the C++ library's locales into the static Windows .exe,
// some 0.4 MB.
void print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

constexpr std::string_view usage =
    "usage: mirtok-calculator [--help | --version]\n"
    "\n"
    "MIRTOK Calculator: nine keys, an indicator, and the computer to beat.\n"
    "\n" MIRTOK_RULES
    "\n"
    "\n"
    "The level and the sound setting are kept in ";

}  // namespace

bool answeredInfoRequest(int argc, char** argv, std::string_view settingsPlace,
                         std::string_view platformHelp) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h" || (!platformHelp.empty() && a == platformHelp)) {
            print(usage);
            print(settingsPlace);
            print(".\n");
        } else if (a == "--version") {
            print("mirtok-calculator " MIRTOK_VERSION "\n");
        } else {
            continue;
        }
        std::fflush(stdout);
        return true;
    }
    return false;
}

}  // namespace mirtok::host
