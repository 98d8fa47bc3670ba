/*
 * Answers the movie's commands. For "iswin", the argument text is narrowed to one byte per
 * character, read as a run of integers into a request, and the chosen move goes back as three
 * decimal text variables.
 */
#include "session/channel/command_channel.h"

#include "opponent/opponent.h"

namespace mirtok::session {

// From "12,-3" the first call returns 12 and leaves position at 4, the second returns -3. Past the
// end it returns 0, so absent fields read as 0.
std::int32_t readNextInt(std::string_view text, std::size_t& position) {
    const std::size_t length = text.size();
    if (position > length) {
        return 0;
    }
    bool negative = false;
    std::uint32_t value = 0;  // unsigned, so that overlong numbers wrap instead of overflowing
    while (position >= 1 && position <= length) {
        const char byte = text[position - 1];
        if (byte == '-') {
            // A second minus ends the number. A single one counts even after digits: "5-3" reads
            // as -53.
            if (negative) {
                break;
            }
            negative = true;
        } else if (byte >= '0' && byte <= '9') {
            value = value * 10u + static_cast<std::uint32_t>(byte - '0');
        } else {
            break;
        }
        ++position;
    }
    // Steps over the separator, whatever byte it is.
    ++position;
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

std::string toAnsiText(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
            continue;
        }
        // A surrogate pair is one character, so one '?'.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ++i;
        }
        out.push_back('?');
    }
    return out;
}

MoveRequest readMoveRequest(std::string_view text) {
    MoveRequest request;
    // The reader counts from 1; all fields share this position, so the order of the reads is the
    // order of the text.
    std::size_t position = 1;
    for (auto& key : request.grid) {
        key = static_cast<std::uint8_t>(readNextInt(text, position));  // keeps the low 8 bits
    }
    request.total = readNextInt(text, position);
    request.lineMode = readNextInt(text, position);
    request.lineIndex = readNextInt(text, position);
    request.level = readNextInt(text, position);
    return request;
}

namespace {

std::u16string decimalText(int value) {
    const std::string digits = std::to_string(value);
    // Digits and minus are ASCII, so widening each char gives valid UTF-16.
    return {digits.begin(), digits.end()};
}

}  // namespace

void CommandChannel::calcFSCommand(const void* /*sender*/, std::u16string_view command,
                                   std::u16string_view args) {
    if (command == u"exit") {
        // Control goes on from here and leaves at the next test.
        mainWindow_.close();
    }
    if (command != u"iswin") {
        return;
    }
    // The whole reply is worked out before the first variable is set.
    const MoveReply reply = chooseMove(readMoveRequest(toAnsiText(args)));
    // A failing SetVariable throws and leaves the later variables unset.
    calc_.SetVariable(u"drow", decimalText(reply.row));
    calc_.SetVariable(u"dcol", decimalText(reply.column));
    calc_.SetVariable(u"dres", decimalText(static_cast<int>(reply.result)));
}

}  // namespace mirtok::session
