#pragma once
// The headless game with a deal the tests know, and a host the tests can stand in for.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "player/local_store.h"
#include "tools/headless_game.h"

namespace mirtok::testing {

// Returns the numbers it is given, in turn, again and again.
class ScriptedRandom final : public player::RandomSource {
  public:
    explicit ScriptedRandom(std::vector<double> values) : values_(std::move(values)) {}
    double next() override { return values_[next_++ % values_.size()]; }

  private:
    std::vector<double> values_;
    std::size_t next_ = 0;
};

struct Reply {
    int row;
    int column;
    int result;
};

class GameFixture : public ::testing::Test {
  protected:
    // Every draw 0: each swap takes d[0], so the deal is 9 1 2 / 3 4 5 / 6 7 8 at 30.
    static constexpr std::array<std::array<int, 3>, 3> zeroDeal{{{9, 1, 2}, {3, 4, 5}, {6, 7, 8}}};

    void start(std::vector<double> draws = {0.0}) {
        game.emplace(std::make_unique<ScriptedRandom>(std::move(draws)), store);
    }

    // The test answers "iswin" itself, with the replies queued, or never when none is queued.
    void standInForHost() {
        game->player().setCommandHandler(
            [this](std::u16string_view command, std::u16string_view args) {
                commands.emplace_back(command.begin(), command.end());
                requests.emplace_back(args.begin(), args.end());
                if (command == u"iswin" && !replies.empty()) {
                    const Reply r = replies.front();
                    replies.erase(replies.begin());
                    game->player().SetVariable(
                        u"drow", std::u16string(1, static_cast<char16_t>(u'0' + r.row)));
                    game->player().SetVariable(
                        u"dcol", std::u16string(1, static_cast<char16_t>(u'0' + r.column)));
                    game->player().SetVariable(
                        u"dres", std::u16string(1, static_cast<char16_t>(u'0' + r.result)));
                }
            });
    }

    const movie::GameState& state() { return game->state(); }
    player::Clip& root() { return game->root(); }
    player::Clip& key(int r, int c) {
        return *root().child("bt" + std::to_string(r) + std::to_string(c));
    }
    std::string indicatorText() { return root().child("indicator")->variable("ind").toText(); }
    std::string marked() {  // the keys shown pink, as "rc" pairs
        std::string out;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                if (!key(r, c).variable("digit1").toText().empty()) {
                    out += std::to_string(r) + std::to_string(c) + ' ';
                }
            }
        }
        return out;
    }
    bool shown(std::string_view overlay) { return root().child(overlay) != nullptr; }
    std::string score() {
        return root().variable("humtxt").toText() + root().variable("comptxt").toText();
    }
    void pressKeyAndAwaitComputer(int r, int c) {
        game->clickKey(r, c);
        game->waitForHumanTurn();
    }

    player::MemoryStore store;
    std::optional<session::HeadlessGame> game;
    std::vector<std::string> commands;
    std::vector<std::string> requests;
    std::vector<Reply> replies;
};

}  // namespace mirtok::testing
