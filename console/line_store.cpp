/*
 * Lines lie back to back in one run of bytes, each starting where the one before it ends, and are
 * found by absolute positions that base_ turns into offsets. Adding a line or a character first
 * drops old lines until it fits, then makes room at the window's end, and only then writes.
 */
#include "line_store.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace herd {

namespace {
constexpr std::int64_t WINDOW = 2 * static_cast<std::int64_t>(LineStore::CHAR_CAPACITY);
}

bool LineStore::allocate()
{
    chars_.reset(new (std::nothrow) char[WINDOW]);
    lines_.reset(new (std::nothrow) Entry[LINE_CAPACITY]);
    if (!chars_ || !lines_) {
        chars_.reset();
        lines_.reset();
        return false;
    }
    return true;
}

std::string_view LineStore::line(int i) const
{
    if (i < 0 || i >= count_)
        return {};
    const Entry& e = entry(i);
    // The view points into the window, so a later append, insert or erase can move or overwrite
    // its bytes.
    return {chars_.get() + (e.start - base_), static_cast<std::size_t>(e.length)};
}

void LineStore::drop_oldest()
{
    head_ = wrap(head_ + 1);
    --count_;
    ++dropped_;
}

void LineStore::make_tail_room(int n)
{
    if (end_ - base_ + n <= WINDOW)
        return;
    // Slide the live characters to the front; at most CHAR_CAPACITY bytes,
    // and it cannot happen again before as many bytes have been appended.
    const std::int64_t first = first_start();
    std::memmove(chars_.get(), chars_.get() + (first - base_), static_cast<std::size_t>(end_ - first));
    // Entries hold absolute starts, so moving base_ is enough and no entry needs rewriting.
    base_ = first;
}

int LineStore::append(std::string_view text)
{
    const int n = static_cast<int>(std::min<std::size_t>(text.size(), CHAR_CAPACITY));
    int dropped = 0;
    while (count_ > 0 && (count_ == LINE_CAPACITY || char_count() + n > CHAR_CAPACITY)) {
        drop_oldest();
        ++dropped;
    }
    make_tail_room(n);
    if (n != 0)
        std::memcpy(chars_.get() + (end_ - base_), text.data(), static_cast<std::size_t>(n));
    // With head_ 32760 and count_ 10, the slot is 32770 - 32767 = 3.
    lines_[wrap(head_ + count_)] = Entry{end_, n};
    ++count_;
    end_ += n;
    widest_ = std::max(widest_, n);
    return dropped;
}

int LineStore::insert_in_last(int pos, char c)
{
    if (count_ == 0)
        return -1;
    int dropped = 0;
    while (char_count() + 1 > CHAR_CAPACITY) {
        // The line being typed is never dropped to make room for itself.
        if (count_ == 1)
            return -1;
        drop_oldest();
        ++dropped;
    }
    // This may change base_, so it must come before the address is worked out.
    make_tail_room(1);
    Entry& last = entry(count_ - 1);
    pos = std::clamp(pos, 0, last.length);
    char* at = chars_.get() + (last.start - base_) + pos;
    std::memmove(at + 1, at, static_cast<std::size_t>(last.length - pos));
    *at = c;
    ++last.length;
    ++end_;
    widest_ = std::max(widest_, last.length);
    return dropped;
}

void LineStore::erase(int i, int pos, int n)
{
    if (i < 0 || i >= count_)
        return;
    Entry& e = entry(i);
    pos = std::clamp(pos, 0, e.length);
    n = std::clamp(n, 0, e.length - pos);
    if (n == 0)
        return;
    char* at = chars_.get() + (e.start - base_) + pos;
    const std::int64_t after = e.start + pos + n;
    std::memmove(at, at + n, static_cast<std::size_t>(end_ - after));
    e.length -= n;
    for (int k = i + 1; k < count_; ++k)
        entry(k).start -= n;
    end_ -= n;
}

}  // namespace herd
