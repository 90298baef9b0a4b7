// The console's view: which rows and columns of the line store are on
// screen, and the rules that keep the end of the text in sight.
//
// The end of the text is the caret's row and the row below it: writing a
// line leaves the view so that both are in sight (first_row at its largest),
// and a view that shows less of them has been scrolled away. Every operation keeps first_row and first_col within their ranges;
// each that can move the view says whether it did, so the console tells its
// host only about real changes.
#pragma once

#include "line_store.h"

namespace herd {

class View {
public:
    explicit View(const LineStore& store) : store_(store) {}

    int first_row() const { return first_row_; }
    int first_col() const { return first_col_; }
    int rows_fit() const { return rows_fit_; }
    int cols_fit() const { return cols_fit_; }
    int max_first_row() const;
    int max_first_col() const;

    // True when the caret's row (`caret_row`) and the row below it are in
    // view. A view scrolled back by even one row from where output leaves it
    // does not show the end: the caret row sits at its bottom edge or below.
    bool shows_end(int caret_row) const { return first_row_ >= caret_row + 2 - rows_fit_; }

    // The view at the end, when it is not there already. True when it moved.
    bool to_end(int caret_row);
    // After a line has joined the store: the sideways scroll back to column
    // 1, and one row up once the lines plus two pass the rows that fit.
    void line_added();
    // `n` lines were dropped from the front; the rows shown stay the same.
    void lines_dropped(int n);
    // The window's size in whole rows and columns. A view at the end stays
    // at the end; one scrolled elsewhere keeps its first row, clamped. True
    // when anything changed.
    bool resize(int rows, int cols, int caret_row);
    // Clamped to the ranges. True when the view moved.
    bool scroll_to(int first_row, int first_col);
    // The sideways rule of a typed character: one column right once the
    // caret, counted from the start of the line, reaches the view's width.
    bool step_right_for_caret(int caret);
    // Sideways just enough that the caret's column is shown.
    bool show_caret_column(int caret);

private:
    const LineStore& store_;
    int first_row_ = 0;
    int first_col_ = 0;
    // Until the host measures its window.
    int rows_fit_ = 25;
    int cols_fit_ = 80;
};

}  // namespace herd
