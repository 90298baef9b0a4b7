// The sub-window that carries the console's text window in the frame's
// client area.
#pragma once

#include "bound_sub_window.h"
#include "console/console.h"

namespace herd {

class TextWindow;

// Closed only with the frame.
class TextSubWindow : public BoundSubWindow {
    Q_OBJECT
public:
    explicit TextSubWindow(Console& console, QWidget* parent = nullptr);
    TextWindow* text_window() const { return text_; }

private:
    TextWindow* text_;
};

}  // namespace herd
