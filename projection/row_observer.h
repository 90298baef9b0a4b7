// A listener for the yearly table, handed to the run by its host: the chart
// window, the CSV writer and the summary get the rows as numbers, never by
// reading the console's text back.
#pragma once

#include "herd_model.h"

#include <cstdint>

namespace herd {

// The seven answers as the run uses them (a slot whose answer was a null
// value holds the run's initial value for it).
struct RunAnswers {
    std::int32_t female_calf_age[3];
    std::int32_t male_calf_age[3];
    std::int32_t time_steps;
};

// One row of the table with the model's word on it.
struct TableRow {
    std::int32_t year;
    std::int32_t females;
    std::int32_t males;
    std::int32_t total;
    // The model's word on the year (StepCounts::exact, which row_is_true
    // decides): every per-age value, both counts and the total are exact.
    bool exact;
    // The females of each age as the model holds them this year (its
    // next_herd, age a at [a - 1]); valid during the call.
    const HerdModel::AgeArray* females_by_age = nullptr;
};

class RowObserver {
public:
    virtual ~RowObserver() = default;

    // All seven answers have been read; the table's heading follows.
    virtual void answers_given(const RunAnswers&) {}

    // The run is about to write the table's heading; rows follow.
    virtual void table_begins() {}

    // One table row, called right after the row was written to the console.
    // By default handed on to row() without the exactness.
    virtual void table_row(const TableRow& r) { row(r.year, r.females, r.males, r.total); }

    // The same row as its four integers.
    virtual void row(std::int32_t /*year*/, std::int32_t /*females*/, std::int32_t /*males*/,
                     std::int32_t /*total*/)
    {
    }

    // The last row has been written (also when there was none); the stop follows.
    virtual void table_ends() {}
};

}  // namespace herd
