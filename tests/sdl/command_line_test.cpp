/*
 * Runs argument lists through the command line's reader and then its answerer, and compares the
 * exit code and what went to stdout and stderr. A helper builds the argv, captures both streams
 * and gives code -1 where the game would start instead of an answer. The settings' place is passed
 * in as a plain word, so the help text can be searched for it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdl/command_line.h"

namespace mirtok::host {
namespace {

struct Answer {
    int code;
    std::string out;
    std::string err;
};

// The program name goes in first, before any pointer is taken, since an insertion may move the
// strings that argv points into.
Answer answerFor(std::vector<std::string> arguments, std::string_view platformHelp = {}) {
    arguments.insert(arguments.begin(), "mirtok-calculator");
    std::vector<char*> argv;
    for (std::string& a : arguments) {
        argv.push_back(a.data());
    }
    const CommandLine line = readCommandLine(int(argv.size()), argv.data(), platformHelp);
    // Play has no answer to print, so answerCommandLine is not called for it; -1 keeps it apart
    // from the exit codes 0 and 2.
    if (line.request == CommandLine::Request::Play) {
        return {-1, "", ""};  // the game starts
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = answerCommandLine(line, "SETTINGS");
    std::string out = testing::internal::GetCapturedStdout();
    return {code, std::move(out), testing::internal::GetCapturedStderr()};
}

TEST(CommandLine, AnswersHelpAndVersionAndRefusesWhatItDoesNotKnow) {
    const std::string usage = "usage: mirtok-calculator [--help | --version]\n";
    const struct {
        std::vector<std::string> arguments;
        // A further spelling of help that the platform accepts: "/?" answers 0 when it is given
        // here and is refused with 2 when it is not.
        std::string platformHelp;
        int code;  // -1: the game starts
        std::string outStart;
        std::string err;
    } cases[] = {
        {{}, "", -1, "", ""},
        {{"--help"}, "", 0, usage, ""},
        {{"-h"}, "", 0, usage, ""},
        {{"/?"}, "/?", 0, usage, ""},
        {{"--version"}, "", 0, "mirtok-calculator ", ""},
        {{"--version", "--bogus"}, "", 0, "mirtok-calculator ", ""},
        {{"--bogus"}, "", 2, "", "mirtok-calculator: unknown argument '--bogus'\n" + usage},
        {{"/?"}, "", 2, "", "mirtok-calculator: unknown argument '/?'\n" + usage},
        {{"--bogus", "--help"},
         "",
         2,
         "",
         "mirtok-calculator: unknown argument '--bogus'\n" + usage},
        {{"game.swf"}, "", 2, "", "mirtok-calculator: unknown argument 'game.swf'\n" + usage},
        {{""}, "", 2, "", "mirtok-calculator: unknown argument ''\n" + usage},
    };
    for (const auto& c : cases) {
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
        const Answer a = answerFor(c.arguments, c.platformHelp);
        EXPECT_EQ(a.code, c.code) << shown;
        EXPECT_EQ(a.out.substr(0, c.outStart.size()), c.outStart) << shown;
        // An empty outStart is a prefix of everything, so the line above would pass whatever was
        // printed; this one demands that a refusal leaves stdout empty.
        EXPECT_EQ(a.out.empty(), c.outStart.empty()) << shown;
        EXPECT_EQ(a.err, c.err) << shown;
    }
}

TEST(CommandLine, HelpSaysWhereTheSettingsAreKept) {
    const Answer a = answerFor({"--help"});
    EXPECT_NE(a.out.find("kept in SETTINGS.\n"), std::string::npos) << a.out;
}

}  // namespace
}  // namespace mirtok::host
