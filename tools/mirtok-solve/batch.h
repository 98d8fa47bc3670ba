#pragma once
// The line loop of `mirtok-solve --batch`, shared with the benchmark's plain-walk twin so
// that both read and write exactly alike.

#include <string>
#include <string_view>

namespace mirtok::tools {

// Appends the reply to one input line (its line end removed) to `out`, without a line end.
using LineAnswerer = void (*)(std::string_view line, std::string& out);

// Answers every line of `inFd` on `outFd`, one reply line each. Replies are held back only
// while more input is already waiting, so whoever waits for an answer gets it at once.
// Returns 0, or 1 when reading or writing fails.
int answerLines(int inFd, int outFd, LineAnswerer answer);

}  // namespace mirtok::tools
