/*
 * Checks how numbers are read from a comma-separated text, one call at a time, and how a whole
 * move request is put together from them. The caller owns the position, which counts from 1, and
 * passes it back in for the next read, so each case checks a chain of values and positions. The
 * request tests then show which field lands where, and what happens when fields are missing,
 * surplus or shifted.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "session/channel/command_channel.h"

namespace mirtok::session {
namespace {

struct ReadCase {
    std::string text;
    // The expected position is one past the character that ended the field, or length + 2 when the
    // field ran to the end of the text: "12" gives 4.
    std::vector<std::pair<std::int32_t, std::size_t>> reads;  // value, position after
};

// Found by the test library through the namespace of ReadCase, so failures show the text instead
// of raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ReadNextInt : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadNextInt, ReadsValuesAndAdvancesThePosition) {
    const ReadCase& c = GetParam();
    std::size_t position = 1;
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
        // The position carries over from read to read, so one wrong step spoils the rest of the
        // case. An overlong number still uses up its whole field: 4294967297 is 2^32 + 1 and reads
        // as 1, leaving position 12, just past its comma.
        const std::int32_t value = readNextInt(c.text, position);
        EXPECT_EQ(value, c.reads[i].first) << "read " << i + 1;
        EXPECT_EQ(position, c.reads[i].second) << "read " << i + 1;
    }
}

// A minus anywhere in a field makes it negative, so "5-3" is -53. A second minus ends the field:
// "2-5-8" gives -25 and leaves 8 for the next read. Any other character, such as a blank or a
// point, ends it as a comma does. A read that starts past the end gives 0 and leaves the position
// alone.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, ReadNextInt,
    ::testing::Values(ReadCase{"12", {{12, 4}, {0, 4}}}, ReadCase{"-7", {{-7, 4}}},
                      ReadCase{"7-", {{-7, 4}}}, ReadCase{"5-3", {{-53, 5}}},
                      ReadCase{"2-5-8", {{-25, 5}, {8, 7}}},
                      ReadCase{"--5,7", {{0, 3}, {5, 5}, {7, 7}, {0, 7}}}, ReadCase{"-", {{0, 3}}},
                      ReadCase{"", {{0, 1}}}, ReadCase{",,", {{0, 2}, {0, 3}, {0, 3}}},
                      ReadCase{" 5,6", {{0, 2}, {5, 4}, {6, 6}}}, ReadCase{"1.5", {{1, 3}, {5, 5}}},
                      ReadCase{"300,-1", {{300, 5}, {-1, 8}}}));

// Numbers past 32 bits are never sent by the game; they wrap modulo 2^32.
INSTANTIATE_TEST_SUITE_P(Overlong, ReadNextInt,
                         ::testing::Values(ReadCase{"2147483647", {{2147483647, 12}}},
                                           ReadCase{"2147483648", {{-2147483647 - 1, 12}}},
                                           ReadCase{"-2147483648", {{-2147483647 - 1, 13}}},
                                           ReadCase{"4294967297,3", {{1, 12}, {3, 14}}},
                                           ReadCase{"99999999999999999999999999",
                                                    {{-469762049, 28}}}));

TEST(ReadMoveRequest, OpeningRequestWithItsEmptyField) {
    const std::string text = "3,7,1,9,4,6,8,2,5,33,-1,,2";
    std::size_t position = 1;
    for (int i = 0; i < 9; ++i) {
        readNextInt(text, position);
    }
    // Nine single digits with a comma each take 18 characters, so the next field starts at 19.
    EXPECT_EQ(position, 19u);
    // The empty field reads as 0 and takes up only its comma, moving from 25 to 26, so the level
    // after it is still found in its own place.
    const std::pair<std::int32_t, std::size_t> rest[] = {{33, 22}, {-1, 25}, {0, 26}, {2, 28}};
    for (const auto& [value, after] : rest) {
        EXPECT_EQ(readNextInt(text, position), value);
        EXPECT_EQ(position, after);
    }

    const MoveRequest request = readMoveRequest(text);
    EXPECT_EQ(request.grid, (KeyGrid{3, 7, 1, 9, 4, 6, 8, 2, 5}));
    EXPECT_EQ(request.total, 33);
    EXPECT_EQ(request.lineMode, -1);
    EXPECT_EQ(request.lineIndex, 0);
    EXPECT_EQ(request.level, 2);
}

TEST(ReadMoveRequest, MissingFieldsReadAsZeroAndKeysKeepTheirLowByte) {
    const MoveRequest ten = readMoveRequest("3,7,1,9,4,6,8,2,5,33");
    EXPECT_EQ(ten.total, 33);
    EXPECT_EQ(ten.lineMode, 0);
    EXPECT_EQ(ten.lineIndex, 0);
    EXPECT_EQ(ten.level, 0);

    const MoveRequest keys = readMoveRequest("256,-1,300,1,1,1,1,1,1,5,0,1,2,9,9");
    // Keys are cut to one byte: 256 becomes 0, -1 becomes 255 and 300 becomes 300 - 256 = 44. The
    // two fields after the level are ignored.
    EXPECT_EQ(keys.grid[0], 0);
    EXPECT_EQ(keys.grid[1], 255);
    EXPECT_EQ(keys.grid[2], 44);
    EXPECT_EQ(keys.level, 2);

    // A blank before the first number shifts every field by one.
    const MoveRequest shifted = readMoveRequest(" 3,7,1,9,4,6,8,2,5,33,0,1,2");
    // The blank counts as an empty field with value 0. The last key, 5, therefore lands in the
    // total and 33 in the line mode, and the final 2 is never read.
    EXPECT_EQ(shifted.grid, (KeyGrid{0, 3, 7, 1, 9, 4, 6, 8, 2}));
    EXPECT_EQ(shifted.total, 5);
    EXPECT_EQ(shifted.lineMode, 33);
    EXPECT_EQ(shifted.level, 1);
}

TEST(ReadNextInt, PositionOutsideTheTextReadsZero) {
    // Far beyond the end, the read gives 0 and must not move the position.
    std::size_t position = 100;
    EXPECT_EQ(readNextInt("12", position), 0);
    EXPECT_EQ(position, 100u);
    position = 0;  // never handed out by the channel; must still not read before the text
    EXPECT_EQ(readNextInt("12", position), 0);
}

}  // namespace
}  // namespace mirtok::session
