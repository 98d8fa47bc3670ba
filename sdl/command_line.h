#pragma once

#include <string_view>

namespace mirtok::host {

// What the desktop game's arguments ask for. The game takes none but the requests for its
// help and its version, which it answers instead of starting; any other argument is refused.
struct CommandLine {
    enum class Request { Play, Help, Version, Unknown };
    Request request = Request::Play;
    std::string_view unknown;  // the first argument the game does not know
};

// The first request among the arguments, or the first one it does not know. platformHelp is
// the platform's own way of asking for help, if it has one ("/?" on Windows).
CommandLine readCommandLine(int argc, char** argv, std::string_view platformHelp = {});

// Answers what is not Play: the help (saying where settingsPlace keeps the level and the
// sound setting, as the player's system names it) or the version on stdout, exit code 0; an
// unknown argument with the usage on stderr, exit code 2. Returns the exit code.
int answerCommandLine(const CommandLine& line, std::string_view settingsPlace);

}  // namespace mirtok::host
