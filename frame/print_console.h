// Printing the console's lines: the page layout on its own, then File,
// Print... with its dialog and its "Printing..." box.
#pragma once

#include "console/line_store.h"

#include <functional>

class QFont;
class QPrinter;
class QWidget;

namespace herd {

// Printed pages use the system's fixed-pitch font at this size.
constexpr double PRINT_POINT_SIZE = 10.0;
QFont print_font();

// Lines per page: the printable height over the line height of the print
// font on this printer (character height plus leading), both in device units;
// at least 1.
int lines_per_page(QPrinter& printer);

// Store lines (1-based, inclusive) that pages p to q hold at L lines a page,
// cut at the last line held. Empty (first > last) when the range starts past it.
struct LineRange {
    int first;
    int last;
};
LineRange lines_for_pages(int p, int q, int lines_per_page, int line_count);

// Print lines `from_line`..`to_line` (1-based, inclusive) of `store`,
// `copies` times, each copy starting on a new page, L lines a page. After
// every line `aborted` is asked; when it says yes the job is abandoned: it is
// not ended, nothing more reaches the printer and no finished output file is
// left. Returns true when the job was ended normally.
bool print_lines(QPrinter& printer, const LineStore& store, int from_line, int to_line, int copies,
                 const std::function<bool()>& aborted);

// File, Print...: the print dialog owned by `frame`, then the job with the
// frame disabled and a box offering Cancel.
void print_console(QWidget& frame, const LineStore& store);

}  // namespace herd
