#pragma once

#include <string_view>

namespace mirtok::host {

// The game takes no arguments but the requests for its help and its version, which it answers
// on stdout instead of starting; any other argument is ignored. settingsPlace says where the
// level and the sound setting are kept, as the player's system names it; platformHelp is the
// platform's own way of asking for help, if it has one ("/?" on Windows). Returns whether the
// arguments asked for either, and so were answered.
bool answeredInfoRequest(int argc, char** argv, std::string_view settingsPlace,
                         std::string_view platformHelp = {});

}  // namespace mirtok::host
