// The sub-window that carries the console's text window in the frame's
// client area.
#pragma once

#include "frame/unclosable_sub_window.h"
#include "console/console.h"

namespace herd {

class TextWindow;

// Closed only with the frame.
class TextSubWindow : public UnclosableSubWindow {
    Q_OBJECT
public:
    // The console's size when it is first shown.
    static constexpr QSize START_SIZE{600, 300};

    explicit TextSubWindow(Console& console, QWidget* parent = nullptr);
    TextWindow* text_window() const { return text_; }

    // Cascade gives every window its size hint: the console keeps the size
    // it started with instead of a scroll area's small default.
    QSize sizeHint() const override { return START_SIZE; }

private:
    TextWindow* text_;
};

}  // namespace herd
