// A growable run of bytes whose storage comes through a replaceable allocator,
// so that a test can make "storage cannot be had" happen on purpose.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace herd {

// realloc-shaped: grow or shrink `old` to `size` bytes; nullptr on failure
// (and `old` is left untouched), or frees `old` when size is 0.
using ReallocateFn = void* (*)(void* old, std::size_t size);

inline void* system_reallocate(void* old, std::size_t size)
{
    if (size == 0) {
        std::free(old);
        return nullptr;
    }
    return std::realloc(old, size);
}

class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer() { release(); }

    void set_allocator(ReallocateFn fn) { reallocate_ = fn; }

    // Make room for at least `needed` bytes, growing to `first` bytes the first
    // time and then in steps of `step`. False when the storage cannot be had.
    bool reserve(std::size_t needed, std::size_t first, std::size_t step)
    {
        if (needed <= capacity_ && data_ != nullptr)
            return true;
        std::size_t cap = capacity_ == 0 ? first : capacity_;
        while (cap < needed)
            cap += step;
        void* p = reallocate_(data_, cap);
        if (p == nullptr)
            return false;
        data_ = static_cast<char*>(p);
        capacity_ = cap;
        return true;
    }

    void release()
    {
        if (data_ != nullptr)
            reallocate_(data_, 0);
        data_ = nullptr;
        capacity_ = 0;
        size_ = 0;
    }

    char* data() { return data_; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool allocated() const { return data_ != nullptr; }
    void clear() { size_ = 0; }
    // Callers reserve first; these never allocate.
    void push_back(char c) { data_[size_++] = c; }
    // `n` more bytes at the end, for the caller to fill.
    char* extend(std::size_t n)
    {
        char* at = data_ + size_;
        size_ += n;
        return at;
    }
    void append(const char* s, std::size_t n)
    {
        if (n != 0)
            std::memcpy(data_ + size_, s, n);
        size_ += n;
    }

private:
    ReallocateFn reallocate_ = system_reallocate;
    char* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

}  // namespace herd
