// The sub-window that carries the console's text window in the frame's
// client area.
#pragma once

#include "console/console.h"

#include <QMdiSubWindow>

namespace herd {

class TextWindow;

// Closed only with the frame.
class TextSubWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit TextSubWindow(Console& console, QWidget* parent = nullptr);
    TextWindow* text_window() const { return text_; }
    QAction* close_action() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void disable_close();
    TextWindow* text_;
};

}  // namespace herd
