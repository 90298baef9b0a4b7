// Every line the console has shown, in order, as bytes without terminators.
//
// Bounded at CHAR_CAPACITY characters and LINE_CAPACITY lines. When a new line
// or a typed character would pass either bound, the oldest whole lines are
// dropped, as a terminal's scrollback does. Appending costs the same whether
// the store is empty or full: characters live in a window twice the capacity
// that is slid back (one memmove of at most CHAR_CAPACITY bytes) only after at
// least CHAR_CAPACITY bytes have been appended, and the line table is a ring.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace herd {

class LineStore {
public:
    static constexpr int CHAR_CAPACITY = 262144;
    static constexpr int LINE_CAPACITY = 32767;

    LineStore() = default;
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;

    // Obtain the storage; false when it cannot be had. Nothing else works before.
    bool allocate();
    bool allocated() const { return chars_ != nullptr; }

    int line_count() const { return count_; }
    int char_count() const { return static_cast<int>(end_ - first_start()); }
    std::string_view line(int i) const;
    // Length of the longest line ever held (the sideways scroll range).
    int widest() const { return widest_; }
    // Lines dropped from the front since the store was made; a line's index
    // moves down by one for each line dropped after it was added.
    std::int64_t dropped() const { return dropped_; }

    // Add one line at the end, cut to CHAR_CAPACITY when longer. Returns the
    // number of old lines dropped to make room.
    int append(std::string_view text);

    // Insert `c` before position `pos` of the last line. Returns the number of
    // old lines dropped, or -1 when the last line already fills the store.
    int insert_in_last(int pos, char c);

    // Remove `n` characters of line `i` from position `pos`.
    void erase(int i, int pos, int n);

private:
    struct Entry {
        std::int64_t start;  // absolute position: chars_[start - base_]
        int length;
    };

    std::int64_t first_start() const { return count_ == 0 ? end_ : lines_[head_].start; }
    // Ring positions without a division: both terms are below LINE_CAPACITY.
    static int wrap(int i) { return i >= LINE_CAPACITY ? i - LINE_CAPACITY : i; }
    Entry& entry(int i) { return lines_[wrap(head_ + i)]; }
    const Entry& entry(int i) const { return lines_[wrap(head_ + i)]; }
    void drop_oldest();
    // Room for `n` more bytes at the end of the window.
    void make_tail_room(int n);

    std::unique_ptr<char[]> chars_;  // 2 * CHAR_CAPACITY
    std::unique_ptr<Entry[]> lines_; // LINE_CAPACITY, a ring from head_
    std::int64_t base_ = 0;          // absolute position of chars_[0]
    std::int64_t end_ = 0;           // absolute position after the last line
    int head_ = 0;
    int count_ = 0;
    int widest_ = 0;
    std::int64_t dropped_ = 0;
};

}  // namespace herd
