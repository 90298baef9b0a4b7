// The console's output channel: the record and number-text buffers the
// record writers build in, and the transfer buffer a record is handed over
// through. The buffers are taken at their first use and kept until the
// channel is closed.
#pragma once

#include "byte_buffer.h"

#include <cstdint>

namespace herd {

class OutputChannel {
public:
    static constexpr int TRANSFER_SIZE = 256;

    ByteBuffer& record() { return record_; }
    const ByteBuffer& record() const { return record_; }
    ByteBuffer& number() { return number_; }
    char* transfer() { return transfer_; }

    // The last field made at each of the first positions of a pattern
    // record: a table's columns often repeat their value from row to row
    // (a herd that has left the range shows -2147483648 year after year).
    struct FieldMemo {
        std::int32_t value = 0;
        int width = 0;  // 0: nothing kept
        int min_digits = 0;
        char text[16] = {};
    };
    static constexpr int MEMO_FIELDS = 4;
    FieldMemo& memo(int position) { return memo_[position]; }

    // A record has been begun and not yet handed over.
    bool record_pending() const { return record_.size() > 0; }

    void set_allocator(ReallocateFn fn)
    {
        record_.set_allocator(fn);
        number_.set_allocator(fn);
    }
    void release()
    {
        record_.release();
        number_.release();
    }

private:
    ByteBuffer record_;
    ByteBuffer number_;
    char transfer_[TRANSFER_SIZE] = {};
    FieldMemo memo_[MEMO_FIELDS];
};

}  // namespace herd
