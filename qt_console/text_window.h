// The console's text window: draws the rows in view straight from the line
// store and turns keys and mouse into the console's own calls. It holds no
// text of its own.
#pragma once

#include "console/console.h"
#include "qt_console/display_frame.h"
#include "qt_console/text_window_accessible.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTimer>

#include <array>
#include <chrono>
#include <bitset>
#include <climits>
#include <cstdint>

namespace herd {

class TextWindow : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TextWindow(Console& console, QWidget* parent = nullptr);

    using Clock = std::chrono::steady_clock;
    // Lines written faster than this share a paint.
    static constexpr Clock::duration FRAME = DISPLAY_FRAME;

    // What the console reported. When the screen has been still for a frame
    // the change is drawn as soon as the event or console call that made it
    // is over (a key is on screen at once); a change within a frame of the
    // last paint waits for the end of that frame, so a burst of lines costs
    // one paint per frame.
    void note_change(unsigned what, int first_line, int last_line);
    // Bring scroll bars and screen up to the console now (the timer's work).
    void flush();
    // When the pending paint is due: time_point::min() when it is wanted at
    // once, time_point::max() when none is pending. Kept at this place for
    // as long as the window lives, where the event gate reads it.
    const Clock::time_point& paint_due() const { return paint_due_; }
    void update_caption();
    // Start-up, with the windows shown and no event handled yet: the
    // top-level window paints nothing until the console's first line is
    // drawn with it, or a frame has passed, so that its first picture
    // carries the first prompt.
    void hold_first_picture();

    Console& console() const { return console_; }
    // The text as assistive technology reads it, and what it was told.
    const ConsoleText& console_text() const { return console_text_; }
    const AccessibleEvents& accessible_events() const { return accessible_events_; }
    // The rows in view told to assistive technology again, brought up to
    // date first: the user has come to the console from elsewhere on purpose.
    void tell_view_again()
    {
        flush();
        accessible_events_.tell_again();
    }

    int char_width() const { return char_width_; }
    int line_height() const { return line_height_; }
    // The store line and character position under a viewport point; `nearest`
    // gives the boundary between characters nearest to it instead.
    std::pair<int, int> position_at(QPoint p, bool nearest) const;

protected:
    bool event(QEvent* event) override;
    void customEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    // A selection just made becomes the primary selection.
    void offer_selection();
    void sync_scroll_bars();
    void make_cells();
    void draw_cell(bool selected, unsigned char c);
    void compose_row(int line, int y, int first_col, int last_col);
    void draw_caret(QPainter& p) const;
    QRect row_rect(int line) const;
    QRect cell_rect(int line, int pos) const;
    void mark_all() { dirty_all_ = true; schedule(); }
    void schedule();
    // `now`: the screen is brought up to date before this returns.
    void bring_up_to_date(bool now);
    // What has to be drawn again since the screen was last brought up to
    // date; the cells a scroll keeps are moved on the screen first.
    QRegion scroll_and_damage();
    // The state now on the screen, which the next change is set against.
    void note_shown();
    void release_first_frame();

    Console& console_;
    ConsoleText console_text_{console_};
    AccessibleEvents accessible_events_{console_text_, this};
    QTimer paint_timer_;
    // What paint_due() tells, kept up to date here: it is asked at every
    // attend point. min(): the immediate flush is on its way.
    Clock::time_point paint_due_ = Clock::time_point::max();
    Clock::time_point last_flush_ = Clock::time_point::min();
    // The top-level window whose first picture waits for the console's
    // first line; null once it is free to paint.
    QPointer<QWidget> held_window_;
    // Every byte's character cell drawn once, plain (black on white) and
    // selected (white on blue), 256 cells side by side, each when first
    // needed. A row is put together by copying cells into frame_, the
    // viewport's own pixels, so a paint costs a few scan-line copies per
    // character and one image blit, and no text is laid out at all.
    QImage cells_;
    QImage selected_cells_;
    std::bitset<256> cell_drawn_[2];  // [selected]
    QImage frame_;
    // Device pixels per logical pixel, the screen's own (1.5 is drawn at
    // 1.5, not at 2 and scaled down), and a cell's size in device pixels:
    // at a fractional scale cells stand at the device pixel nearest their
    // logical place, so a few are one pixel narrower than the cached glyph.
    qreal scale_ = 1;
    int cell_width_px_ = 8;
    int cell_height_px_ = 16;
    int char_width_ = 8;
    int line_height_ = 16;
    int ascent_ = 12;
    bool syncing_ = false;

    // Pending since the last flush.
    bool dirty_all_ = true;
    int dirty_first_ = INT_MAX;
    int dirty_last_ = -1;

    // What the screen shows now.
    int shown_first_row_ = 0;
    int shown_first_col_ = 0;
    int shown_caret_row_ = 0;
    int shown_caret_pos_ = 0;
    std::int64_t shown_dropped_ = 0;
};

}  // namespace herd
