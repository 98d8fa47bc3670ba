#pragma once
// The values that travel between the movie, the command channel and the search.

#include <array>
#include <cstdint>

namespace mirtok {

// The computer's levels, 0 to levelCount - 1, shown to the player as 1 to levelCount.
inline constexpr int levelCount = 9;

// Nine key values, row-major: the key in row r, column c is element r * 3 + c.
using KeyGrid = std::array<std::uint8_t, 9>;

enum class LineMode : std::int32_t { AnyKey = -1, InColumn = 0, InRow = 1 };

enum class SearchResult : std::int32_t { Loss = 0, Win = 1, Undecided = 2 };

// lineMode stays a plain integer: the channel passes on whatever number it read.
struct MoveRequest {
    KeyGrid grid{};
    std::int32_t total = 0;
    std::int32_t lineMode = 0;
    std::int32_t lineIndex = 0;
    std::int32_t level = 0;
};

struct MoveReply {
    int row = 0;
    int column = 0;
    SearchResult result = SearchResult::Loss;

    friend bool operator==(const MoveReply&, const MoveReply&) = default;
};

}  // namespace mirtok
