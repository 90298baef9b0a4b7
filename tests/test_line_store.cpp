/*
 * Checks a store of text lines that is bounded both in lines and in characters, and that makes
 * room by dropping whole lines from the oldest end. A store has to be allocated before use.
 * Appending and inserting report how many lines they dropped, and the tests compare that with the
 * text, order and counts left behind. Sizes are derived from the store's own capacities, so the
 * edge cases stay at the edge if these change.
 */
#include "console/line_store.h"

#include <gtest/gtest.h>

#include <string>

using herd::LineStore;

namespace {

// Every line's text is its number, so a dropped or shifted line shows.
std::string numbered(int i, int width)
{
    // The number comes first and dots fill the rest. resize also cuts, so a width below the digit
    // count would make different lines look alike.
    std::string s = std::to_string(i);
    s.resize(static_cast<std::size_t>(width), '.');
    return s;
}

class LineStoreTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running on a store without memory.
    void SetUp() override { ASSERT_TRUE(store.allocate()); }
    LineStore store;
};

TEST_F(LineStoreTest, KeepsLinesInOrderWithoutTerminators)
{
    store.append("A");
    store.append("");
    store.append("  blanks kept  ");
    ASSERT_EQ(store.line_count(), 3);
    EXPECT_EQ(store.line(0), "A");
    EXPECT_EQ(store.line(1), "");
    EXPECT_EQ(store.line(2), "  blanks kept  ");
    // 1 + 0 + 15 characters: line ends are not counted, and the empty line adds nothing.
    EXPECT_EQ(store.char_count(), 16);
    EXPECT_EQ(store.widest(), 15);
    EXPECT_EQ(store.line(3), "");  // out of range is empty, not a crash
}

TEST_F(LineStoreTest, LineLimitDropsOldestWholeLines)
{
    for (int i = 0; i < LineStore::LINE_CAPACITY; ++i)
        EXPECT_EQ(store.append(std::to_string(i)), 0);
    EXPECT_EQ(store.line_count(), LineStore::LINE_CAPACITY);
    EXPECT_EQ(store.append("next"), 1);
    EXPECT_EQ(store.line_count(), LineStore::LINE_CAPACITY);
    EXPECT_EQ(store.line(0), "1");
    // Dropping "0" moves each line down by one index, so the last numbered line now sits just
    // before "next".
    EXPECT_EQ(store.line(LineStore::LINE_CAPACITY - 2), std::to_string(LineStore::LINE_CAPACITY - 1));
    EXPECT_EQ(store.line(LineStore::LINE_CAPACITY - 1), "next");
    EXPECT_EQ(store.dropped(), 1);
}

TEST_F(LineStoreTest, CharacterLimitDropsOldestAndLineTableStaysConsistent)
{
    // 44-character rows wrap the character window many times over.
    const int rows = 3 * LineStore::CHAR_CAPACITY / 44;
    for (int i = 0; i < rows; ++i)
        store.append(numbered(i, 44));
    EXPECT_LE(store.char_count(), LineStore::CHAR_CAPACITY);
    EXPECT_EQ(store.line_count(), LineStore::CHAR_CAPACITY / 44);
    // The number of rows no longer held, which is also the number written in the oldest line kept.
    const int first = rows - store.line_count();
    for (int k = 0; k < store.line_count(); ++k)
        ASSERT_EQ(store.line(k), numbered(first + k, 44)) << "line " << k;
}

TEST_F(LineStoreTest, StoreExactlyFullTakesNoDrop)
{
    const std::string half(LineStore::CHAR_CAPACITY / 2, 'x');
    EXPECT_EQ(store.append(half), 0);
    EXPECT_EQ(store.append(half), 0);
    EXPECT_EQ(store.char_count(), LineStore::CHAR_CAPACITY);
    EXPECT_EQ(store.append(""), 0);  // an empty line costs no character
    // One character is needed, but a whole line goes: the first half. The second half, the empty
    // line and "y" remain.
    EXPECT_EQ(store.append("y"), 1);
    EXPECT_EQ(store.line_count(), 3);
    EXPECT_EQ(store.line(0).size(), half.size());
}

TEST_F(LineStoreTest, LineLongerThanTheStoreIsCutToWhatFits)
{
    store.append("old");
    std::string huge(LineStore::CHAR_CAPACITY + 100, 'h');
    // Marks the front, to show that the cut takes characters from the end.
    huge[0] = 'S';
    EXPECT_EQ(store.append(huge), 1);
    ASSERT_EQ(store.line_count(), 1);
    EXPECT_EQ(store.line(0).size(), static_cast<std::size_t>(LineStore::CHAR_CAPACITY));
    EXPECT_EQ(store.line(0)[0], 'S');
}

TEST_F(LineStoreTest, TypingIntoTheLastLineDropsOldestAndRefusesWhenAlone)
{
    store.append(std::string(LineStore::CHAR_CAPACITY - 2, 'a'));
    store.append("bc");
    // The two lines fill the store exactly, so the "X" costs the whole first line. The position
    // counts within the last line, which is why 1 gives "bXc".
    EXPECT_EQ(store.insert_in_last(1, 'X'), 1);
    ASSERT_EQ(store.line_count(), 1);
    EXPECT_EQ(store.line(0), "bXc");

    LineStore alone;
    ASSERT_TRUE(alone.allocate());
    alone.append(std::string(LineStore::CHAR_CAPACITY, 'z'));
    // The only line left is the one being typed, and it may not be dropped to make room. The
    // insert returns -1 and leaves the text unchanged.
    EXPECT_EQ(alone.insert_in_last(0, 'q'), -1);
    EXPECT_EQ(alone.line(0).size(), static_cast<std::size_t>(LineStore::CHAR_CAPACITY));
    EXPECT_EQ(alone.line(0)[0], 'z');
}

TEST_F(LineStoreTest, EraseInsideAnEarlierLineShiftsTheLinesAfterIt)
{
    store.append("hello world");
    store.append("second");
    store.erase(0, 5, 6);
    EXPECT_EQ(store.line(0), "hello");
    EXPECT_EQ(store.line(1), "second");
    // Position 6 is the end of "second", so this appends. It also shows that the last line's start
    // moved along with the erased characters.
    store.insert_in_last(6, '!');
    EXPECT_EQ(store.line(1), "second!");
    store.erase(1, 3, 100);  // clamped to the line
    EXPECT_EQ(store.line(1), "sec");
    // "hello" and "sec" make 5 + 3; the clamped erase took off only the 4 characters that were
    // there.
    EXPECT_EQ(store.char_count(), 8);
}

}  // namespace
