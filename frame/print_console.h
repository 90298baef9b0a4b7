// Printing the console's lines: the page layout on its own, then File,
// Print... with its dialog and its "Printing..." box.
#pragma once

#include "console/line_store.h"

#include <cstddef>
#include <functional>

class QFont;
class QPrinter;
class QWidget;

namespace herd {

// Printed pages use the console's fixed font at this size.
constexpr double PRINT_POINT_SIZE = 10.0;
QFont print_font();

// Lines per page: the printable height over the line height of the print
// font on this printer (character height plus leading), both in device units;
// at least 1. A printed line is a row on paper: a stored line longer than the
// page is wide takes more than one.
int lines_per_page(QPrinter& printer);

// Characters a printed row holds: the printable width less one blank column
// at either side, over the print font's advance on this printer; at least 1.
int columns_per_row(QPrinter& printer);

// Printed rows that a stored line of `length` characters takes at `columns`
// characters a row: a longer line goes on over the rows below it, cut at
// every `columns` characters, so none is lost; an empty line takes one.
int rows_for_line(std::size_t length, int columns);

// Rows (1-based, inclusive) that pages p to q hold at L rows a page, cut at
// the last row there is. Empty (first > last) when the range starts past it.
struct LineRange {
    int first;
    int last;
};
LineRange lines_for_pages(int p, int q, int lines_per_page, int line_count);

// How the copies go to paper. The printer is always handed one copy with its
// pages in order, so it multiplies and turns nothing: the copies are laid
// out here.
struct CopyOrder {
    int copies = 1;
    bool collate = true;   // each copy whole before the next; otherwise every page `copies` times
    bool reverse = false;  // the last page first
};

// Print the printed rows `first_row`..`last_row` of `store` (1-based,
// inclusive, numbered over all of its lines at this printer's columns), L
// rows a page, in `order`. After every row `aborted` is asked; when it says
// yes the job is abandoned: nothing more reaches the printer, and a job
// printed to a file leaves no file (one that was there before stays as it
// was). A job printed to a file is written beside it under a temporary name
// and takes the file's place only once it is whole. Returns true when the
// job was ended normally.
bool print_rows(QPrinter& printer, const LineStore& store, int first_row, int last_row, const CopyOrder& order,
                const std::function<bool()>& aborted);

// The rows of lines `from_line`..`to_line` (1-based, inclusive), `copies`
// times, each copy starting on a new page.
bool print_lines(QPrinter& printer, const LineStore& store, int from_line, int to_line, int copies,
                 const std::function<bool()>& aborted);

// File, Print...: the print dialog owned by `frame`, then the job with the
// frame disabled and a box offering Cancel.
void print_console(QWidget& frame, const LineStore& store);

}  // namespace herd
