// mirtok-solve: the computer opponent on the command line, answering "iswin" texts through
// the same channel the game uses.

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "mirtok_version.h"
#include "opponent/opponent.h"
#include "session/channel/command_channel.h"
#include "text/utf.h"
#include "tools/mirtok-solve/batch.h"
#include "tools/mirtok-solve/solve_bench.h"

namespace {

using namespace mirtok;

constexpr std::string_view usage =
    "usage: mirtok-solve TEXT\n"
    "       mirtok-solve -- TEXT\n"
    "       mirtok-solve --batch\n"
    "       mirtok-solve --explain TEXT\n"
    "       mirtok-solve bench\n"
    "       mirtok-solve --help | --version\n"
    "\n"
    "TEXT is the argument text of the game's \"iswin\" command: the nine key values row by\n"
    "row, the indicator, the line mode (-1 any key, 0 in a column, 1 in a row), the line\n"
    "index and the level (0 to 8), separated by commas, e.g. 3,7,1,9,4,6,8,2,5,33,-1,,2\n"
    "\n"
    "  TEXT          print the computer's reply as drow=R dcol=C dres=S\n"
    "  --batch       read one text per line from standard input, write R C S per line\n"
    "  --explain     list every candidate key with its result and search calls\n"
    "  bench         answer a fixed set of requests and print calls and time\n";

// Stands in for the player: keeps what the channel writes back.
struct ReplyRecorder : session::PlayerControl {
    // Each stays empty until the channel sets it, and the printing code below does not check for
    // that.
    std::string drow, dcol, dres;

    void SetVariable(std::u16string_view name, std::u16string_view value) override {
        // Copies each UTF-16 unit into one char, which keeps the text intact only while it is
        // ASCII.
        std::string text(value.begin(), value.end());  // decimal digits only
        if (name == u"drow") {
            drow = text;
        } else if (name == u"dcol") {
            dcol = text;
        } else if (name == u"dres") {
            dres = text;
        }
    }
};

// The channel's constructor wants a window as well; a close request that reaches this one leaves
// the tool running.
struct NoWindow : session::MainWindow {
    void close() override {}
};

// The reply comes as SetVariable calls, which have to happen before calcFSCommand returns, because
// the recorder is handed back right after it. A new recorder for each text keeps one batch line's
// reply out of the next.
ReplyRecorder answer(std::string_view argsText) {
    ReplyRecorder recorder;
    NoWindow window;
    session::CommandChannel channel(recorder, window);
    channel.calcFSCommand(nullptr, u"iswin", text::toUtf16(argsText));
    return recorder;
}

const char* resultName(SearchResult r) {
    switch (r) {
        case SearchResult::Loss:
            return "Loss";
        case SearchResult::Win:
            return "Win";
        case SearchResult::Undecided:
            return "Undecided";
    }
    // Reached by a value that matches no case; without it control would run off the end of the
    // function.
    return "?";
}

// Goes past the channel and calls the search itself, since the recorder would keep only the three
// reply values and none of the candidates.
int explain(std::string_view argsText) {
    const MoveRequest request =
        session::readMoveRequest(session::toAnsiText(text::toUtf16(argsText)));
    std::cout << "request: total " << request.total << ", line mode " << request.lineMode
              << ", line index " << request.lineIndex << ", level " << request.level
              << ", depth limit " << int{depthLimitFor(request)} << "\n";
    std::uint64_t before = 0;
    resetCallCount();
    // The counter runs on through the whole search, so a candidate's share is the count now less
    // the count at the report before: reports at 120 and 200 calls print 120 and 80.
    const CandidateObserver observer = [&](int row, int column, SearchResult result) {
        std::cout << "  key (" << row << "," << column << ") value "
                  << int{request.grid[static_cast<unsigned>(row * 3 + column)]} << ": "
                  << resultName(result) << ", " << callCount() - before << " calls\n";
        before = callCount();
    };
    // Counting::On is what makes callCount() move; the search without it counts nothing.
    const MoveReply reply = chooseMove<Counting::On>(request, &observer);
    std::cout << "reply: drow=" << reply.row << " dcol=" << reply.column
              << " dres=" << static_cast<int>(reply.result) << " (" << resultName(reply.result)
              << "), " << callCount() << " calls in all\n";
    return 0;
}

int batch() {
    // The lambda captures nothing, so it converts to the plain function pointer LineAnswerer. It
    // leaves out the line end, which answerLines adds.
    return tools::answerLines(0, 1, [](std::string_view line, std::string& out) {
        const ReplyRecorder r = answer(line);
        out += r.drow;
        out += ' ';
        out += r.dcol;
        out += ' ';
        out += r.dres;
    });
}

int printReply(std::string_view argsText) {
    const ReplyRecorder r = answer(argsText);
    std::cout << "drow=" << r.drow << " dcol=" << r.dcol << " dres=" << r.dres << "\n";
    return 0;
}

// Writes to standard error, so a script reading replies does not take the usage for one. Status 2
// stays apart from the 1 that batch returns when reading or writing fails.
int badUsage(std::string_view what) {
    std::cerr << "mirtok-solve: " << what << "\n" << usage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) {
        return badUsage("missing TEXT");
    }
    const std::string_view first = args[0];
    if (first == "--help" || first == "-h") {
        std::cout << usage;
        return 0;
    }
    if (first == "--version") {
        std::cout << "mirtok-solve " MIRTOK_VERSION "\n";
        return 0;
    }
    if (first == "--batch" || first == "bench") {
        if (args.size() != 1) {
            return badUsage("too many arguments");
        }
        if (first == "bench") {
            tools::runSolveBench(std::cout);
            return 0;
        }
        return batch();
    }
    if (first == "--explain") {
        if (args.size() != 2) {
            return badUsage("--explain takes one TEXT");
        }
        return explain(args[1]);
    }
    // "--" alone, or with several arguments after it, fails this test and ends as an unknown
    // option below.
    if (first == "--" && args.size() == 2) {
        return printReply(args[1]);  // a TEXT that itself begins with "--"
    }
    // One dash is let through, because a TEXT may start with a negative number; "-1,7" goes on to
    // printReply.
    if (first.size() > 1 && first[0] == '-' && first[1] == '-') {
        return badUsage("unknown option " + std::string(first));
    }
    if (args.size() != 1) {
        return badUsage("too many arguments");
    }
    return printReply(first);
}
