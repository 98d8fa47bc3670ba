// mirtok-shot: a PNG of the game screen in a chosen state, with no display: the opening
// screen for a seed, then whatever presses and clicks the command line asks for.

#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "mirtok_version.h"
#include "player/local_store.h"
#include "render/renderer.h"
#include "session/drawn_state.h"
#include "text/number_text.h"
#include "tools/headless_game.h"

namespace {

using namespace mirtok;

constexpr std::string_view usage =
    "usage: mirtok-shot [--seed S] [--scale F] [STEP...] OUT.png\n"
    "       mirtok-shot --help | --version\n"
    "\n"
    "Writes the game screen as a PNG: the first deal for seed S (default 1), after the steps,\n"
    "taken in order:\n"
    "  --press R,C     click the key in row R, column C (0 to 2), then let the computer answer\n"
    "  --click X,Y     click the stage point (X, Y)\n"
    "  --button NAME   click new-game, comp-begins, level, help, more-games or exit\n"
    "  --sound         click the sound toggle\n"
    "  --frames N      let N frames pass (15 a second)\n"
    "  --key CODE      press and release a key (13 Enter, 27 Escape)\n"
    "--scale draws at F image pixels to the stage pixel (default 1).\n"
    "The settings start as on a first run and are not stored. A step that the game refuses\n"
    "(a press off the line, a button that is hidden or not allowed now) or that raises a\n"
    "script error ends the run with status 1, and no PNG is written.\n";

// The place of each name is cast to a PanelButtonIndex in takeStep, so this order must match that
// enum: "help" stands at 3 and clicks the button with value 3.
constexpr std::string_view buttonNames[] = {"new-game", "comp-begins", "level",
                                            "help",     "more-games",  "exit"};

// Thrown for a command line or a step's value that cannot be used; main answers with the usage
// text and status 2. It does not derive from std::exception, so it needs its own handler there.
struct UsageError {
    std::string what;
};

// A step the game refused or failed on: the picture would silently show another state.
struct RefusedStep {
    std::string what;
};

// Reads the whole text or throws: from_chars stops at the first character it cannot use, so for
// "12x" the end pointer falls short of the text's end and the value is refused. Doubles go through
// readNumber, which makes the same demand.
template <typename T>
T number(std::string_view text, std::string_view what) {
    const auto bad = [&] {
        return UsageError{"bad " + std::string(what) + ": \"" + std::string(text) + "\""};
    };
    if constexpr (std::is_floating_point_v<T>) {
        const std::optional<double> value = mirtok::text::readNumber(text);
        if (!value) {
            throw bad();
        }
        return *value;
    } else {
        T value{};
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc{} || end != text.data() + text.size()) {
            throw bad();
        }
        return value;
    }
}

// Splits at the first comma only, so for "1,2,3" the second half is "2,3", which number then
// refuses.
std::pair<double, double> pair(std::string_view text, std::string_view what) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) {
        throw UsageError{"bad " + std::string(what) + ": \"" + std::string(text) + "\""};
    }
    return {number<double>(text.substr(0, comma), what),
            number<double>(text.substr(comma + 1), what)};
}

struct Step {
    std::string option;
    std::string argument;
};

struct Request {
    std::uint32_t seed = 1;
    double scale = 1;
    std::vector<Step> steps;
    std::string output;
};

// An option listed here swallows the next argument. parse stores each of them but --seed and
// --scale as a step, so a new one also needs its branch in takeStep; without it the step changes
// nothing and take refuses it.
bool takesArgument(std::string_view option) {
    return option == "--press" || option == "--click" || option == "--button" ||
           option == "--frames" || option == "--key" || option == "--seed" || option == "--scale";
}

Request parse(const std::vector<std::string_view>& args) {
    Request r;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (takesArgument(a)) {
            if (i + 1 == args.size()) {
                throw UsageError{std::string(a) + " needs a value"};
            }
            // Taken whatever it looks like: in "--press --sound" the second word is the press's
            // value, and it is refused only when the step is run.
            const std::string_view value = args[++i];
            if (a == "--seed") {
                r.seed = number<std::uint32_t>(value, "seed");
            } else if (a == "--scale") {
                r.scale = number<double>(value, "scale");
                // Written as a negated test so that "nan", which readNumber accepts, fails too:
                // its comparisons with numbers are false.
                if (!(r.scale > 0 && r.scale <= 8)) {
                    throw UsageError{"the scale must lie above 0 and at most 8"};
                }
            } else {
                r.steps.push_back({std::string(a), std::string(value)});
            }
        } else if (a == "--sound") {
            r.steps.push_back({std::string(a), {}});
        } else if (a.starts_with("--")) {
            throw UsageError{"unknown option " + std::string(a)};
        } else if (r.output.empty()) {
            // Empty means that no file has been named yet, which the check after the loop relies
            // on as well.
            r.output = a;
        } else {
            throw UsageError{"more than one output file"};
        }
    }
    if (r.output.empty()) {
        throw UsageError{"no output file"};
    }
    return r;
}

// What a step can change that a picture or the program would show.
struct Trace {
    std::uint64_t drawn;
    int closeRequests;
    std::size_t urlsOpened;
    std::size_t soundsStarted;
    int compbegins;  // an accepted "Comp. begins" draws nothing until the computer answers
    friend bool operator==(const Trace&, const Trace&) = default;
};

Trace traceOf(session::HeadlessGame& game) {
    return {session::drawnState(game.root()), game.closeRequests(), game.urlsOpened().size(),
            game.soundsStarted().size(), game.state().compbegins};
}

void takeStep(session::HeadlessGame& game, const Step& step) {
    if (step.option == "--press") {
        const auto [row, column] = pair(step.argument, "key");
        // The cast drops the fraction, so "1.5,0" fails as 1.5 != 1, while "2e0,1" is row 2,
        // column 1.
        if (row < 0 || row > 2 || column < 0 || column > 2 || row != int(row) ||
            column != int(column)) {
            throw UsageError{"a key is a row and a column from 0 to 2"};
        }
        // Every key lowers the indicator, so a press the game took always shows there.
        const int before = game.state().ind;
        game.clickKey(static_cast<int>(row), static_cast<int>(column));
        if (game.state().ind == before) {
            throw RefusedStep{"the game refused the press"};
        }
        // Waiting here means that the next step begins on the human's turn or in a finished game.
        // After a press that ends the game the wait returns at once, as gameended satisfies it
        // too.
        if (!game.waitForHumanTurn()) {
            throw RefusedStep{"the computer did not answer"};
        }
    } else if (step.option == "--click") {
        const auto [x, y] = pair(step.argument, "point");
        game.clickAt({x, y});
    } else if (step.option == "--button") {
        for (std::size_t i = 0; i < std::size(buttonNames); ++i) {
            if (step.argument == buttonNames[i]) {
                game.clickButton(static_cast<movie::layout::PanelButtonIndex>(i));
                return;
            }
        }
        // Names are checked only when the step is reached, so earlier steps have already been
        // played by then.
        throw UsageError{"unknown button \"" + step.argument + "\""};
    } else if (step.option == "--sound") {
        game.clickSoundToggle();
    } else if (step.option == "--frames") {
        const int frames = number<int>(step.argument, "frame count");
        if (frames < 0 || frames > 100'000) {
            throw UsageError{"the frame count must lie from 0 to 100000"};
        }
        game.step(frames);
    } else if (step.option == "--key") {
        const int code = number<int>(step.argument, "key code");
        // Keys go straight to the player, whereas clicks pass through the session's input.
        game.player().keyDown(code);
        game.player().keyUp(code);
    }
}

// Takes the step, or throws RefusedStep when it did nothing: time alone may change nothing.
void take(session::HeadlessGame& game, const Step& step) {
    // The snapshot must be taken before the step, as comparing it with one taken afterwards is how
    // a refusal is noticed. A click that leaves all five values equal counts as refused, even
    // though the input was delivered.
    const Trace before = traceOf(game);
    takeStep(game, step);
    if (step.option != "--frames" && traceOf(game) == before) {
        throw RefusedStep{"the game did nothing with it"};
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::cout << usage;
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "mirtok-shot " MIRTOK_VERSION "\n";
        return 0;
    }
    try {
        const Request request = parse(args);
        // Declared before the game, so that it is destroyed after it: the game needs its store to
        // the end.
        player::MemoryStore store;
        session::HeadlessGame game(request.seed, store);
        for (std::size_t i = 0; i < request.steps.size(); ++i) {
            const Step& step = request.steps[i];
            try {
                take(game, step);
                // Checked after each step, so that the message names the step at which the first
                // error came to light.
                if (!game.errors().empty()) {
                    throw RefusedStep{"script error: " + game.errors().front()};
                }
            } catch (const RefusedStep& e) {
                // Steps are numbered from 1 in the message. Only a refusal is caught here: a
                // UsageError from a step, such as a key outside 0 to 2, passes on to the outer
                // handler and gives status 2.
                std::cerr << "mirtok-shot: step " << i + 1 << " (" << step.option
                          << (step.argument.empty() ? "" : " ") << step.argument << "): " << e.what
                          << "; no picture written\n";
                return 1;
            }
        }
        render::Renderer renderer;
        const render::Image image = renderer.render(game.root(), movie::layout::stageWidth,
                                                    movie::layout::stageHeight, request.scale);
        // The file is first touched here, after every step has passed, so a run that ends on a
        // refused step leaves an existing picture as it was.
        if (!image.writePng(request.output)) {
            std::cerr << "mirtok-shot: cannot write " << request.output << "\n";
            return 1;
        }
    } catch (const UsageError& e) {
        std::cerr << "mirtok-shot: " << e.what << "\n" << usage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "mirtok-shot: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
