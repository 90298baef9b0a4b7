// The console's own cost per line, without any window: appending rows to an
// empty and to a full store (where every append drops the oldest line), and
// laying out a free-form record.
#include "console/console.h"
#include "console/output_record.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// A host without windows that answers at once, so the timings hold the console's work alone. Its
// end_process aborts because it must not return.
class NullHost : public herd::ConsoleHost {
public:
    void attend_to_events() override {}
    bool wait_for_event() override { return false; }
    void console_changed(unsigned, int, int) override {}
    std::string clipboard_text() override { return {}; }
    void set_clipboard_text(std::string_view) override {}
    herd::SaveAnswer ask_save_question() override { return herd::SaveAnswer::no; }
    void show_notice(std::string_view) override {}
    std::optional<std::string> ask_save_path(std::string_view) override { return std::nullopt; }
    [[noreturn]] void end_process(int) override { std::abort(); }
};

const std::string ROW = "          1          1          0          1\r\n";
// A row has 44 characters before its line end. The division drops less than one row and the ten
// extra rows more than make up for it: a capacity of 1000 would give 22 + 10 = 32 rows, or 1408
// characters.
constexpr int FILL = herd::LineStore::CHAR_CAPACITY / 44 + 10;

std::unique_ptr<herd::Console> make_console(NullHost& host, int prefill)
{
    auto con = std::make_unique<herd::Console>(host);
    con->open();
    con->set_view_size(25, 80);
    for (int i = 0; i < prefill; ++i)
        con->console_write(ROW.data(), static_cast<int>(ROW.size()));
    return con;
}

void BM_console_write_empty(benchmark::State& state)
{
    NullHost host;
    auto con = make_console(host, 0);
    int written = 0;
    for (auto _ : state) {
        // Start over well before the store fills, so no append drops a line.
        if (++written == 4000) {
            // The rebuild stays out of the timing. The counter goes back to 0 before this
            // iteration's write, so the first console takes at most 3999 rows and a later one at
            // most 4000.
            state.PauseTiming();
            con = make_console(host, 0);
            written = 0;
            state.ResumeTiming();
        }
        con->console_write(ROW.data(), static_cast<int>(ROW.size()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_console_write_empty);

void BM_console_write_full(benchmark::State& state)
{
    NullHost host;
    // Filled before the timed loop, so the first timed write already meets a full store.
    auto con = make_console(host, FILL);
    for (auto _ : state)
        con->console_write(ROW.data(), static_cast<int>(ROW.size()));
    benchmark::DoNotOptimize(con->store().dropped());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_console_write_full);

// The store is full here as well, so the figure covers laying out the three items and making room
// for the record.
void BM_free_form_record(benchmark::State& state)
{
    NullHost host;
    auto con = make_console(host, FILL);
    for (auto _ : state) {
        herd::write_free_form(*con, {herd::Item::of_text(" MOTHERS AGE WHEN FEMALE CALF "), herd::Item::of_integer(2),
                                     herd::Item::of_text(" IS BORN")});
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_free_form_record);

// The year grows with each record, so its digits change as they do in a run. The other numbers are
// fixed, among them the lowest 32-bit value, written as a subtraction because 2147483648 does not
// fit a 32-bit int.
void BM_pattern_record(benchmark::State& state)
{
    NullHost host;
    auto con = make_console(host, FILL);
    std::int32_t year = 0;
    for (auto _ : state)
        herd::write_with_pattern(*con, herd::TABLE_ROW_PATTERN, {++year, 1234567, -2147483647 - 1, 42});
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_pattern_record);

}  // namespace
