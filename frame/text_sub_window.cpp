/*
 * Builds the sub-window around a new text window and titles it with the console's caption.
 */
#include "frame/text_sub_window.h"

#include "qt_console/text_window.h"

namespace herd {

TextSubWindow::TextSubWindow(Console& console, QWidget* parent)
    : UnclosableSubWindow(parent), text_(new TextWindow(console, this))
{
    setWidget(text_);
    setWindowTitle(QString::fromLatin1(console.caption().c_str()));
}

}  // namespace herd
