/*
 * Tracks which row and column of the stored lines sit at the window's top left. The limits are
 * worked out afresh from the store and the window size, so scrolling and resizing clamp against
 * current text. Caret moves shift the column only as far as needed.
 */
#include "view.h"

#include <algorithm>

namespace herd {

int View::max_first_row() const
{
    // Two rows are allowed past the last line: 30 lines in 25 rows give 7, and short text gives 0.
    return std::max(0, store_.line_count() + 2 - rows_fit_);
}

int View::max_first_col() const
{
    return std::max(0, store_.widest() + 1 - cols_fit_);
}

bool View::to_end(int caret_row)
{
    if (shows_end(caret_row))
        return false;
    first_row_ = max_first_row();
    return true;
}

void View::line_added()
{
    first_col_ = 0;
    if (store_.line_count() + 2 > rows_fit_)
        ++first_row_;
    first_row_ = std::clamp(first_row_, 0, max_first_row());
}

void View::lines_dropped(int n)
{
    // Moving up by n keeps the same text in view once earlier lines are gone.
    first_row_ = std::max(0, first_row_ - n);
}

bool View::resize(int rows, int cols, int caret_row)
{
    rows = std::max(1, rows);
    cols = std::max(1, cols);
    if (rows == rows_fit_ && cols == cols_fit_)
        return false;
    // Asked before the new size is stored, so it judges the old window.
    const bool at_end = shows_end(caret_row);
    rows_fit_ = rows;
    cols_fit_ = cols;
    first_row_ = at_end ? max_first_row() : std::clamp(first_row_, 0, max_first_row());
    first_col_ = std::clamp(first_col_, 0, max_first_col());
    return true;
}

bool View::scroll_to(int first_row, int first_col)
{
    first_row = std::clamp(first_row, 0, max_first_row());
    first_col = std::clamp(first_col, 0, max_first_col());
    if (first_row == first_row_ && first_col == first_col_)
        return false;
    first_row_ = first_row;
    first_col_ = first_col;
    return true;
}

bool View::step_right_for_caret(int caret)
{
    if (caret < cols_fit_ || first_col_ >= max_first_col())
        return false;
    ++first_col_;
    return true;
}

// With 80 columns from 0, caret 85 moves the first column to 6, making the caret's column the last
// visible.
bool View::show_caret_column(int caret)
{
    const int before = first_col_;
    if (caret < first_col_)
        first_col_ = caret;
    else if (caret - first_col_ >= cols_fit_)
        first_col_ = caret - cols_fit_ + 1;
    return first_col_ != before;
}

}  // namespace herd
