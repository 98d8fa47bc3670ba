// The store's files as every platform keeps them: what reads back, what reads as nothing,
// what is refused; POSIX's and Windows' own ways of failing are in store_files_posix_test.cpp
// and windows/tests.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string>

#include "player/local_store.h"
#include "tests/player/store_test_files.h"

namespace mirtok::player {
namespace {

using namespace store_test;

// Whether a file whose mode grants nothing stays unread by its owner: not for root, and not
// on Windows, where the mode is only the read-only attribute.
bool modesKeepOwnersOut() {
#ifdef _WIN32
    return false;
#else
    // The effective user is the one whose rights are checked when a file is opened, and user 0 may
    // read a file whatever its mode says.
    return ::geteuid() != 0;
#endif
}

TEST(FileStore, RoundTripsValuesExactlyAndReplacesTheWholeStore) {
    TemporaryDirectory tmp;
    FileStore store(tmp.path() / "data" / "mirtok");
    // Sixty-four characters is the longest name a store takes; the test of unsafe names below has
    // one of 65 refused.
    const std::string longName(64, 'n');
    // Values such as 0.1 and 1/3 have no exact binary form, so the text in the file must carry
    // enough digits to give the same double back. The smallest subnormal and the largest finite
    // double try both ends of the range, and the key of 64 K's is as long as a key may be.
    const StoreData scores = {
        {"zero", 0},
        {"one", 1},
        {"eight", 8},
        {"negative", -2.5},
        {"tenth", 0.1},
        {"smallest", std::numeric_limits<double>::denorm_min()},
        {"largest", std::numeric_limits<double>::max()},
        {"minus-zero", -0.0},
        {std::string(64, 'K'), 1.0 / 3},
    };
    ASSERT_TRUE(store.write("scores", scores));
    ASSERT_TRUE(store.write(longName, {{"a", 1}}));

    EXPECT_EQ(store.read("scores"), scores);
    // -0.0 == 0.0 holds, so the comparison above would pass with the sign lost; signbit tells the
    // two apart.
    EXPECT_TRUE(std::signbit(store.read("scores").at("minus-zero")));
    EXPECT_EQ(store.read(longName), (StoreData{{"a", 1}}));
    // Fixes the format byte for byte: a header line, then key=value with a line feed after each,
    // and a whole number without a decimal point.
    EXPECT_EQ(readBytes(store.directory() / (longName + ".store")), "mirtok-store 1\na=1\n");

    // One key of the nine stored is named here. The other eight must be gone afterwards, since a
    // write replaces the contents and merges nothing.
    ASSERT_TRUE(store.write("scores", {{"eight", 9}}));
    EXPECT_EQ(store.read("scores"), (StoreData{{"eight", 9}}));
    // Writing no data keeps the file, with its header alone; it does not delete it.
    ASSERT_TRUE(store.write("scores", {}));
    EXPECT_EQ(readBytes(store.directory() / "scores.store"), "mirtok-store 1\n");
    // The listing also shows that the four writes above left no temporary file behind.
    EXPECT_EQ(entries(store.directory()),
              (std::set<std::string>{"scores.store", longName + ".store"}));
}

TEST(FileStore, ReadsEveryBrokenFileAsAnEmptyStore) {
    TemporaryDirectory tmp;
    FileStore store(tmp.path());
    const fs::path file = tmp.path() / "s.store";
    const std::string head = "mirtok-store 1\na=1\n";
    // ".5" is written back as "0.5", one byte past the limit.
    std::string overgrowingFile = validFileOfSize(64 * 1024 - 1);
    // The text ends in "=1\n", so size() - 2 is the place of the digit. Putting two bytes for one
    // takes the file from 65535 to 65536 bytes, which is still within the limit for reading; what
    // must get it refused is that its data would take 65537 bytes when written.
    overgrowingFile.replace(overgrowingFile.size() - 2, 1, ".5");

    writeBytes(file, head + "b=2\n");
    // The sound form has to read as two keys first, or a reader that returned nothing for any
    // input would pass the whole loop below.
    ASSERT_EQ(store.read("s"), (StoreData{{"a", 1}, {"b", 2}}));  // each case breaks this

    const struct {
        const char* fault;
        // A std::string, so that a case can hold a NUL. Those cases give their length, 5 for
        // "b=2\0\n", because a string made from the literal alone would end at the NUL.
        std::string bytes;
    } cases[] = {
        {"garbage", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"},
        {"no header", "a=1\nb=2\n"},
        {"other version", "mirtok-store 2\na=1\nb=2\n"},
        {"header with a trailing space", "mirtok-store 1 \na=1\nb=2\n"},
        {"missing '='", head + "b\n"},
        {"empty key", head + "=2\n"},
        {"unsafe key", head + "b c=2\n"},
        {"empty value", head + "b=\n"},
        {"not a number", head + "b=two\n"},
        {"junk after the number", head + "b=2x\n"},
        {"space after the number", head + "b=2 \n"},
        {"plus sign", head + "b=+2\n"},
        {"infinity", head + "b=inf\n"},
        {"not a number (nan)", head + "b=nan\n"},
        {"out of range", head + "b=1e999\n"},
        {"NUL in a value", head + std::string("b=2\0\n", 5)},
        {"NUL in a key", head + std::string("b\0=2\n", 5)},
        {"duplicate key", head + "a=2\n"},
        {"CRLF line end", head + "b=2\r\n"},
        {"blank line", head + "\nb=2\n"},
        {"last line cut short", head + "b=2"},
        {"one byte over 64 KiB", validFileOfSize(64 * 1024 + 1)},
        {"64 KiB that would grow once written", overgrowingFile},
    };
    for (const auto& c : cases) {
        writeBytes(file, c.bytes);
        // Comparing with an empty store shows that nothing is salvaged: in the cases that start
        // with head, the good line a=1 must be dropped along with the bad one.
        EXPECT_EQ(store.read("s"), StoreData{}) << c.fault;
    }

    writeBytes(file, validFileOfSize(64 * 1024));
    EXPECT_EQ(store.read("s").size(), 1040u) << "a file of exactly 64 KiB is allowed";
}

TEST(FileStore, SomethingOtherThanAFileAtTheStorePathReadsEmptyAndIsNotOverwritten) {
    TemporaryDirectory tmp;
    FileStore store(tmp.path());
    const fs::path path = tmp.path() / "s.store";

    fs::create_directory(path);
    // With a file inside, the directory cannot be replaced or cleared away without the test seeing
    // it.
    writeBytes(path / "inside", "kept");
    EXPECT_EQ(store.read("s"), StoreData{});
    EXPECT_FALSE(store.write("s", {{"a", 1}}));
    EXPECT_EQ(readBytes(path / "inside"), "kept");
    // A refused write must also take away any temporary file it made before it found that it could
    // not finish.
    EXPECT_EQ(entries(tmp.path()), std::set<std::string>{"s.store"});
}

TEST(FileStore, UnsafeStoreNamesNeverTouchTheFileSystem) {
    TemporaryDirectory tmp;
    FileStore store(tmp.path() / "store");
    const std::string outside = "mirtok-store 1\na=1\n";
    // A valid store just outside the directory: if "../outside" were followed, the read would
    // return a=1 and the write would change the bytes compared at the end.
    writeBytes(tmp.path() / "outside.store", outside);

    const std::string names[] = {"",
                                 ".",
                                 "..",
                                 "../outside",
                                 "store/../../outside",
                                 "a/b",
                                 "/tmp",
                                 "a.b",
                                 "a b",
                                 std::string("a\0b", 3),
                                 "\xc3\xa9",
                                 std::string(65, 'n')};
    for (const std::string& name : names) {
        EXPECT_EQ(store.read(name), StoreData{}) << name;
        EXPECT_FALSE(store.write(name, {{"a", 2}})) << name;
    }
    // The folder "store" is missing from the listing, so a write with a refused name does not even
    // create the store's directory.
    EXPECT_EQ(entries(tmp.path()), std::set<std::string>{"outside.store"});
    EXPECT_EQ(readBytes(tmp.path() / "outside.store"), outside);
}

// MemoryStore refuses the same writes, so that the game sees the same results from either.
TEST(LocalStore, RefusesDataThatWouldNotReadBackAndKeepsTheOldContents) {
    TemporaryDirectory tmp;
    FileStore files(tmp.path());
    MemoryStore memory;
    const StoreData old = {{"a", 1}};
    const double inf = std::numeric_limits<double>::infinity();

    const struct {
        const char* fault;
        // Each case but the last pairs the good entry a=1 with one bad entry, so a store that
        // wrote the good part and skipped the bad would be caught. The last has only good entries,
        // with keys of at most 44 characters, but its lines add up to 97780 bytes against a limit
        // of 65536.
        StoreData data;
    } cases[] = {
        {"empty key", {{"a", 1}, {"", 2}}},
        {"'=' in key", {{"a", 1}, {"b=c", 2}}},
        {"newline in key", {{"a", 1}, {"b\nc", 2}}},
        {"dot in key", {{"a", 1}, {"b.c", 2}}},
        {"NUL in key", {{"a", 1}, {std::string("b\0c", 3), 2}}},
        {"65-character key", {{"a", 1}, {std::string(65, 'k'), 2}}},
        {"infinity", {{"a", 1}, {"b", inf}}},
        {"minus infinity", {{"a", 1}, {"b", -inf}}},
        {"NaN", {{"a", 1}, {"b", std::nan("")}}},
        {"over 64 KiB once written", numbered(std::string(40, 'k'), 2000, 1)},
    };
    // The casts give both pointers one type, without which the braced list could not be deduced.
    for (LocalStore* store :
         {static_cast<LocalStore*>(&files), static_cast<LocalStore*>(&memory)}) {
        ASSERT_TRUE(store->write("s", old));
        for (const auto& c : cases) {
            EXPECT_FALSE(store->write("s", c.data)) << c.fault;
            // Checked after each case, not once at the end, so that the message names the case
            // that damaged the old contents.
            EXPECT_EQ(store->read("s"), old) << c.fault;
        }
    }
    // MemoryStore puts nothing in the folder, so the one file is FileStore's, and its ten refused
    // writes left no temporary file.
    EXPECT_EQ(entries(tmp.path()), std::set<std::string>{"s.store"});
}

TEST(FileStore, FailsWhenTheDirectoryCannotBeMade) {
    TemporaryDirectory tmp;
    const fs::path file = tmp.path() / "file";
    writeBytes(file, "not a directory");

    // The store's directory is itself a plain file here; on the next line a plain file stands
    // where its parent should be. Neither may be replaced by a folder.
    EXPECT_FALSE(FileStore(file).write("s", {{"a", 1}}));
    EXPECT_FALSE(FileStore(file / "store").write("s", {{"a", 1}}));
    EXPECT_EQ(FileStore(file / "store").read("s"), StoreData{});
    EXPECT_EQ(readBytes(file), "not a directory");
    EXPECT_EQ(entries(tmp.path()), std::set<std::string>{"file"});
}

TEST(FileStore, AWriteRemovesTemporaryFilesLeftByKilledWritersAndNothingElse) {
    TemporaryDirectory tmp;
    FileStore store(tmp.path());
    for (const char* name : {".s.store.Ab12Cd", ".other.store.zz99ZZ", ".s.store.Ab12C",
                             "s.store.Ab12Cd", ".s.store.bak", "notes.txt"}) {
        // The first two names have the form of a temporary file: a leading dot, a store's file
        // name, a dot and six letters or digits. The others miss it narrowly, with five
        // characters, no leading dot or three characters, or have nothing in common with it.
        writeBytes(tmp.path() / name, "x");
    }
    ASSERT_TRUE(store.write("s", {{"a", 1}}));
    // The leftover of the store "other" goes too, although the write was to "s": the cleaning
    // covers the whole folder, not one store's files.
    EXPECT_EQ(entries(tmp.path()),
              (std::set<std::string>{"s.store", ".s.store.Ab12C", "s.store.Ab12Cd", ".s.store.bak",
                                     "notes.txt"}));
}

// A store kept where an earlier release kept it moves on its first read; nothing else does.
TEST(FileStore, TakesOverAStoreFromTheFormerDirectoryOnce) {
    const StoreData kept{{"calclevel", 6}, {"snd", 1}};
    const StoreData newer{{"snd", 0}};
    const std::string keptText = "mirtok-store 1\ncalclevel=6\nsnd=1\n";
    const std::string newerText = "mirtok-store 1\nsnd=0\n";
    const struct {
        const char* name;
        const char* former;   // the former file's bytes; nullptr: none
        const char* current;  // the new file's bytes; nullptr: none
        bool formerUnreadable;
        // What a read returns. With a broken new file this is empty even though the former file is
        // good: a new file that exists decides, whatever its state, and the former one is not a
        // fallback.
        StoreData read;
        const char* currentAfter;  // nullptr: still none
    } cases[] = {
        {"only the former", keptText.c_str(), nullptr, false, kept, keptText.c_str()},
        {"only the new", nullptr, newerText.c_str(), false, newer, newerText.c_str()},
        {"both", keptText.c_str(), newerText.c_str(), false, newer, newerText.c_str()},
        {"a broken new one",
         keptText.c_str(),
         "mirtok-store 1\nsnd=",
         false,
         {},
         "mirtok-store 1\nsnd="},
        {"a broken former one", "mirtok-store 1\nsnd=", nullptr, false, {}, nullptr},
        {"an unreadable former one", keptText.c_str(), nullptr, true, {}, nullptr},
        {"neither", nullptr, nullptr, false, {}, nullptr},
    };
    for (const auto& c : cases) {
        // Where the mode does not stop the reader, the former file would be read and taken over,
        // and the case's expectation of an empty store would not hold.
        if (c.formerUnreadable && !modesKeepOwnersOut()) {
            continue;  // the fault tests cover it where the test cannot
        }
        TemporaryDirectory tmp;
        const fs::path former = tmp.path() / "data";
        const fs::path current = tmp.path() / "config";
        fs::create_directories(former);
        if (c.former != nullptr) {
            writeBytes(former / "mirtok.store", c.former);
        }
        if (c.formerUnreadable) {
            fs::permissions(former / "mirtok.store", fs::perms::none);
        }
        // The new folder is made only for cases that have a file in it. In "only the former" the
        // read itself must therefore create the folder as well as the file.
        if (c.current != nullptr) {
            fs::create_directories(current);
            writeBytes(current / "mirtok.store", c.current);
        }
        const FileStore store(current, former);
        EXPECT_EQ(store.read("mirtok"), c.read) << c.name;
        if (c.currentAfter != nullptr) {
            EXPECT_EQ(readBytes(current / "mirtok.store"), c.currentAfter) << c.name;
        } else {
            // A former file that is broken or unreadable must leave no new file, since an empty
            // one would hide the former file from later reads.
            EXPECT_FALSE(fs::exists(current / "mirtok.store")) << c.name;
        }
        if (c.former != nullptr) {
            // Gives the unreadable case its read permission back, without which the comparison
            // below could not open the file.
            fs::permissions(former / "mirtok.store", fs::perms::owner_read, fs::perm_options::add);
            // Taking over copies: the former file stays where it was with the same bytes.
            EXPECT_EQ(readBytes(former / "mirtok.store"), c.former)
                << c.name << ": the former file changed";
        }
        // Once moved, the former file no longer counts.
        if (c.former != nullptr && c.currentAfter != nullptr) {
            // The planted text is valid and differs from both kept and newer, so a second look at
            // the former folder would show in the result.
            writeBytes(former / "mirtok.store", "mirtok-store 1\nsnd=1\nwins=3\n");
            EXPECT_EQ(store.read("mirtok"), c.read) << c.name << ", read again";
        }
    }
}

TEST(SharedObject, ReadsAtOpenAndFlushesItsWholeCopy) {
    TemporaryDirectory tmp;
    FileStore store(tmp.path());
    ASSERT_TRUE(store.write("game", {{"level", 2}, {"wins", 5}}));

    SharedObject game(store, "game");
    // This write also drops "wins" from the file, which matters for the flush below.
    ASSERT_TRUE(store.write("game", {{"level", 7}}));  // the open copy does not follow
    EXPECT_EQ(game.get("level"), 2.0);
    EXPECT_EQ(game.get("losses"), std::nullopt);
    game.set("level", 8);
    game.set("losses", -0.5);
    ASSERT_TRUE(game.flush());

    const SharedObject reopened(store, "game");
    EXPECT_EQ(reopened.get("level"), 8.0);
    // The file had lost "wins" by the time of the flush. It is back because flush writes the
    // object's whole copy, including keys that were never set, over whatever the file holds by
    // then.
    EXPECT_EQ(reopened.get("wins"), 5.0);
    EXPECT_EQ(reopened.get("losses"), -0.5);
}

TEST(SharedObject, AFailedFlushKeepsBothTheStoreAndTheOpenCopy) {
    MemoryStore store;
    ASSERT_TRUE(store.write("game", {{"wins", 1}}));
    SharedObject game(store, "game");
    game.set("wins", 2);

    store.failWrites = true;
    EXPECT_FALSE(game.flush());
    EXPECT_EQ(store.read("game"), (StoreData{{"wins", 1}}));
    // The open copy keeps the change after the failure, so the flush below succeeds without a
    // second set.
    EXPECT_EQ(game.get("wins"), 2.0);

    store.failWrites = false;
    EXPECT_TRUE(game.flush());
    EXPECT_EQ(store.read("game"), (StoreData{{"wins", 2}}));
    EXPECT_EQ(store.read("other"), StoreData{});
}

// Each of these, once stored, would make every later flush of the store fail, and with it the
// saving of the settings that are fine.
TEST(SharedObject, RefusesWhatNoFlushCouldWriteAndKeepsTheRest) {
    TemporaryDirectory tmp;
    FileStore store(tmp.path());
    const StoreData old = {{"a", 1}, {"b", 2}};
    ASSERT_TRUE(store.write("game", old));
    const double inf = std::numeric_limits<double>::infinity();

    const struct {
        const char* fault;
        std::string key;
        double value;
    } cases[] = {
        {"empty key", "", 1},
        {"'=' in key", "c=d", 1},
        {"newline in key", "c\nd", 1},
        {"dot in key", "c.d", 1},
        {"blank in key", "c d", 1},
        {"NUL in key", std::string("c\0d", 3), 1},
        {"65-character key", std::string(65, 'k'), 1},
        {"NaN", "c", std::nan("")},
        {"infinity", "c", inf},
        {"minus infinity", "c", -inf},
        {"NaN over a stored value", "a", std::nan("")},
        {"infinity over a stored value", "b", inf},
    };
    // One object goes through all the cases, so anything wrongly accepted in one is still there
    // for the checks after the loop.
    SharedObject game(store, "game");
    for (const auto& c : cases) {
        EXPECT_FALSE(game.set(c.key, c.value)) << c.fault;
    }
    // The refused NaN and infinity were aimed at stored keys; the old values must survive, neither
    // overwritten nor erased.
    EXPECT_EQ(game.get("a"), 1.0);
    EXPECT_EQ(game.get("b"), 2.0);
    EXPECT_EQ(game.get("c"), std::nullopt);

    // Values at the edges of what the file holds are still taken.
    EXPECT_TRUE(game.set(std::string(64, 'k'), std::numeric_limits<double>::denorm_min()));
    EXPECT_TRUE(game.set("a", -0.0));
    EXPECT_TRUE(game.set("b", std::numeric_limits<double>::max()));
    ASSERT_TRUE(game.flush());
    // The literal 5e-324 rounds to denorm_min, so the two are equal. The exact comparison also
    // shows that no refused key reached the file.
    EXPECT_EQ(store.read("game"), (StoreData{{std::string(64, 'k'), 5e-324},
                                             {"a", -0.0},
                                             {"b", std::numeric_limits<double>::max()}}));
}

TEST(SharedObject, RefusesToGrowTheStorePastTheFileSizeLimit) {
    TemporaryDirectory tmp;
    FileStore store(tmp.path());
    writeBytes(tmp.path() / "full.store", validFileOfSize(64 * 1024));
    SharedObject full(store, "full");
    // The filler key of z's sorts after the k keys. It is copied out, because the map that read
    // returns is gone at the end of the statement.
    const std::string lastKey = store.read("full").rbegin()->first;

    // The store is exactly at 65536 bytes. This key would add the four bytes "a=1\n", and "0.5" in
    // place of "1" on the next line would add two.
    EXPECT_FALSE(full.set("a", 1)) << "one more key";
    EXPECT_FALSE(full.set(lastKey, 0.5)) << "a longer value";
    EXPECT_EQ(full.get("a"), std::nullopt);
    EXPECT_EQ(full.get(lastKey), 1.0);
    // The limit applies to the resulting size, so a full store can still be changed where the text
    // does not grow.
    EXPECT_TRUE(full.set(lastKey, 7)) << "a value of the same length";
    EXPECT_TRUE(full.flush());
    EXPECT_EQ(store.read("full").at(lastKey), 7.0);
}

}  // namespace
}  // namespace mirtok::player
