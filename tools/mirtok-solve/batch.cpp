#include "tools/mirtok-solve/batch.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace mirtok::tools {

namespace {

// Past this much, replies go out even while input keeps coming.
constexpr std::size_t outputHeld = 64 * 1024;

bool inputWaiting(int fd) {
    pollfd waiting{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&waiting, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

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
