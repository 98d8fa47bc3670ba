#include "tools/mirtok-solve/batch.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include <cerrno>

namespace mirtok::tools {

namespace {

// Past this much, replies go out even while input keeps coming.
constexpr std::size_t outputHeld = 64 * 1024;

#ifdef _WIN32
// Windows has no poll for a pipe or a console: each read waits, so what is answered goes out
// before it. Both ends in binary mode, or the C runtime writes "\r\n" for every line end.
bool inputWaiting(int) {
    return false;
}
using ssize_t = int;
#else
bool inputWaiting(int fd) {
    pollfd waiting{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&waiting, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}
#endif

bool writeAll(int fd, std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    text.clear();
    return true;
}

}  // namespace

int answerLines(int inFd, int outFd, LineAnswerer answer) {
#ifdef _WIN32
    _setmode(inFd, _O_BINARY);
    _setmode(outFd, _O_BINARY);
#endif
    std::string input;
    std::string output;
    char chunk[64 * 1024];
    for (;;) {
        std::size_t start = 0;
        std::size_t end;
        while ((end = input.find('\n', start)) != std::string::npos) {
            std::string_view line(input.data() + start, end - start);
            start = end + 1;
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            answer(line, output);
            output.push_back('\n');
            if (output.size() >= outputHeld && !writeAll(outFd, output)) {
                return 1;
            }
        }
        input.erase(0, start);
        if (!inputWaiting(inFd) && !writeAll(outFd, output)) {
            return 1;
        }
        const ssize_t n = ::read(inFd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A last line without a line end is a line all the same.
            if (n == 0 && !input.empty()) {
                std::string_view line(input);
                if (line.back() == '\r') {
                    line.remove_suffix(1);
                }
                answer(line, output);
                output.push_back('\n');
            }
            return writeAll(outFd, output) && n == 0 ? 0 : 1;
        }
        input.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace mirtok::tools
