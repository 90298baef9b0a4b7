/*
 * Puts a new text window, its child, in the sub-window and shows the console's caption.
 */
#include "text_sub_window.h"

#include "text_window.h"

namespace herd {

TextSubWindow::TextSubWindow(Console& console, QWidget* parent)
    : BoundSubWindow(parent), text_(new TextWindow(console, this))
{
    setWidget(text_);
    setWindowTitle(QString::fromLatin1(console.caption().c_str()));
}

}  // namespace herd
