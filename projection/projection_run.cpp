/*
 * Asks for seven integers, hands them to one model and prints a table row per year. Within a year
 * the order is fixed: next_herd is projected from herd, the counts are added, the row is written,
 * the observer is told, and then next_herd becomes herd. An observer, if given, hears of values
 * already read or computed and returns nothing to the run.
 */
#include "projection_run.h"

#include "console/end_of_run.h"
#include "console/output_record.h"
#include "console/reader.h"
#include "herd_model.h"
#include "row_observer.h"
#include "row_truth.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>

namespace herd {

namespace {

constexpr std::string_view FEMALE_PROMPT = " MOTHERS AGE WHEN FEMALE CALF ";
constexpr std::string_view MALE_PROMPT = " MOTHERS AGE WHEN MALE CALF ";
constexpr std::string_view BORN = " IS BORN";
constexpr std::string_view TIME_STEPS_PROMPT = " ENTER No. OF TIME STEPS";
constexpr std::string_view HEADING = "      YEAR    FEMALES        MALES       TOTAL ";
constexpr std::string_view STOP_TEXT = " ";

// Values a slot keeps when its answer is a null value or a slash: no female
// calf, no male calf (no age exceeds the largest), no year.
constexpr std::int32_t NO_FEMALE_CALF = 0;
constexpr std::int32_t NO_MALE_CALF = std::numeric_limits<std::int32_t>::max();

// Both input and output: the caller fills ages with defaults first, because a slot answered with a
// null value or a slash keeps what it held.
void ask_calf_ages(Console& con, std::string_view prompt, std::int32_t (&ages)[3])
{
    for (std::int32_t calf_number = 1; calf_number <= 3; ++calf_number) {
        write_free_form(con, {Item::of_text(prompt), Item::of_integer(calf_number), Item::of_text(BORN)});
        read_integer(con, ages[calf_number - 1]);
    }
}

}  // namespace

void run_projection(Console& con, RowObserver* rows)
{
    // The model's fixed arrays, taken once for the whole run.
    const auto model = std::make_unique<HerdModel>();
    std::int32_t female_calf_age[3] = {NO_FEMALE_CALF, NO_FEMALE_CALF, NO_FEMALE_CALF};
    std::int32_t male_calf_age[3] = {NO_MALE_CALF, NO_MALE_CALF, NO_MALE_CALF};
    std::int32_t time_steps = 0;

    ask_calf_ages(con, FEMALE_PROMPT, female_calf_age);
    ask_calf_ages(con, MALE_PROMPT, male_calf_age);
    model->build_male_weights(male_calf_age);

    write_free_form(con, {Item::of_text(TIME_STEPS_PROMPT)});
    read_integer(con, time_steps);
    // Must come before the first project_step, which starts from the one female of age 1 placed
    // here.
    model->set_up_herd(female_calf_age);

    if (rows) {
        RunAnswers answers{};
        std::copy(std::begin(female_calf_age), std::end(female_calf_age), answers.female_calf_age);
        std::copy(std::begin(male_calf_age), std::end(male_calf_age), answers.male_calf_age);
        answers.time_steps = time_steps;
        rows->answers_given(answers);
        rows->table_begins();
    }
    // With time_steps at 0 or below, the heading stands alone: the loop makes no pass, and
    // table_ends is still called.
    write_free_form(con, {Item::of_text(HEADING)});
    // Counted in 64 bits: a last year of 2147483647 must not overflow the count.
    for (std::int64_t y = 1; y <= time_steps; ++y) {
        const auto year = static_cast<std::int32_t>(y);
        const StepCounts counts = model->project_step(year);
        const std::int32_t total = table_total(counts.females, counts.males);
        write_with_pattern(con, TABLE_ROW_PATTERN, {year, counts.females, counts.males, total});
        if (rows)
            rows->table_row({year, counts.females, counts.males, total, counts.exact, &model->next_herd()});
        // Comes after the observer's call, which reads next_herd. Without this copy the next step
        // would project the same herd again.
        model->advance_herd();
    }
    if (rows)
        rows->table_ends();
    stop_run(con, STOP_TEXT);
}

}  // namespace herd
