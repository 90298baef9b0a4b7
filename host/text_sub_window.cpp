#include "text_sub_window.h"

#include "text_window.h"

#include <QCloseEvent>
#include <QMenu>

namespace herd {

TextSubWindow::TextSubWindow(Console& console, QWidget* parent)
    : QMdiSubWindow(parent), text_(new TextWindow(console, this))
{
    // No close button: the window is closed only with the frame. Without
    // CustomizeWindowHint the sub-window would take its default buttons,
    // the close button among them, whatever hints are given; the title bar
    // itself is drawn without one by the style main_window gives it.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWidget(text_);
    setWindowTitle(QString::fromLatin1(console.caption().c_str()));
    disable_close();
}

QAction* TextSubWindow::close_action() const
{
    QMenu* menu = systemMenu();
    if (!menu)
        return nullptr;
    for (QAction* a : menu->actions())
        if (a->shortcut() == QKeySequence(QKeySequence::Close) || a->text().remove(QLatin1Char('&')) == QLatin1String("Close"))
            return a;
    return nullptr;
}

void TextSubWindow::disable_close()
{
    if (QAction* a = close_action())
        a->setEnabled(false);
}

void TextSubWindow::changeEvent(QEvent* event)
{
    QMdiSubWindow::changeEvent(event);
    // The sub-window redoes its menu's states on every change of state.
    if (event->type() == QEvent::WindowStateChange)
        disable_close();
}

void TextSubWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

}  // namespace herd
