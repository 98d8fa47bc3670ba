// `mirtok-solve --batch` with the plain walk in place of the game's search: the same lines,
// read, decoded and answered the same way. bench/batch_race.sh races the two.

#include <string>
#include <string_view>

#include "session/channel/command_channel.h"
#include "tests/support/plain_walk.h"
#include "text/utf.h"
#include "tools/mirtok-solve/batch.h"

int main() {
    using namespace mirtok;
    return tools::answerLines(0, 1, [](std::string_view line, std::string& out) {
        const MoveReply reply =
            plain::chooseMove(session::readMoveRequest(session::toAnsiText(text::toUtf16(line))));
        out += std::to_string(reply.row);
        out += ' ';
        out += std::to_string(reply.column);
        out += ' ';
        out += std::to_string(static_cast<int>(reply.result));
    });
}
