// A listener for the yearly table, handed to the run by its host: the chart
// window and the CSV writer get the rows as numbers, never by reading the
// console's text back.
#pragma once

#include <cstdint>

namespace herd {

class RowObserver {
public:
    virtual ~RowObserver() = default;

    // The run is about to write the table's heading; rows follow.
    virtual void table_begins() {}

    // One table row, called right after the row was written to the console,
    // with the same four integers.
    virtual void row(std::int32_t year, std::int32_t females, std::int32_t males, std::int32_t total) = 0;
};

}  // namespace herd
