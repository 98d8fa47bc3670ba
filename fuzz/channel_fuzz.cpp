// Any command name and argument text through calcFSCommand. The input is UTF-16LE: the name
// runs up to the first U+000A, the argument text is the rest (an odd last byte is dropped).
// A name holding U+000A is left out; it could be neither "exit" nor "iswin" anyway.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "check.h"
#include "session/channel/command_channel.h"

namespace {

using mirtok::fuzz::require;
using Sets = std::vector<std::pair<std::u16string, std::u16string>>;

struct RecordingPlayer : mirtok::session::PlayerControl {
    Sets sets;
    void SetVariable(std::u16string_view name, std::u16string_view value) override {
        sets.emplace_back(name, value);
    }
};

struct CountingWindow : mirtok::session::MainWindow {
    int closes = 0;
    void close() override { ++closes; }
};

bool isReplyDigit(const std::u16string& value) {
    return value.size() == 1 && value[0] >= u'0' && value[0] <= u'2';
}

// Returns what the channel set, checked against what the movie relies on.
Sets handle(std::u16string_view command, std::u16string_view args) {
    RecordingPlayer calc;
    CountingWindow mainWindow;
    mirtok::session::CommandChannel channel(calc, mainWindow);
    channel.calcFSCommand(nullptr, command, args);

    if (command == u"exit") {
        require(mainWindow.closes == 1, "\"exit\" closes the window once");
        require(calc.sets.empty(), "\"exit\" sets nothing");
    } else if (command == u"iswin") {
        require(mainWindow.closes == 0, "\"iswin\" leaves the window open");
        require(calc.sets.size() == 3, "\"iswin\" sets three variables");
        const char16_t* const names[] = {u"drow", u"dcol", u"dres"};
        for (std::size_t i = 0; i < 3; ++i) {
            require(calc.sets[i].first == names[i], "the reply is drow, dcol, dres in order");
            require(isReplyDigit(calc.sets[i].second), "each reply is \"0\", \"1\" or \"2\"");
        }
    } else {
        require(mainWindow.closes == 0 && calc.sets.empty(), "another command does nothing");
    }
    return calc.sets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    }
    const std::u16string_view input = units;
    const std::size_t newline = input.find(u'\n');
    const std::u16string_view command = input.substr(0, newline);
    const std::u16string_view args =
        newline == std::u16string_view::npos ? std::u16string_view() : input.substr(newline + 1);

    const Sets first = handle(command, args);
    // The search state is program-wide; nothing of one request may leak into the next.
    require(handle(command, args) == first, "the same command twice gives the same reply");
    return 0;
}
