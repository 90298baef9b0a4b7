// The dialogue of one run: seven questions, the yearly table, the stop.
#pragma once

namespace herd {

class Console;
class RowObserver;

// Ask for the three female-calf and three male-calf ages and the number of
// time steps, print the heading and one row per year, then stop. Never
// returns: the run ends in stop_run, or earlier in a console failure or close.
// `rows`, when given, hears of the table too; the run does not own it.
[[noreturn]] void run_projection(Console& con, RowObserver* rows = nullptr);

}  // namespace herd
