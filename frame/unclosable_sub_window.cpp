#include "frame/unclosable_sub_window.h"

#include <QCloseEvent>
#include <QMenu>

namespace herd {

UnclosableSubWindow::UnclosableSubWindow(QWidget* parent) : QMdiSubWindow(parent)
{
    // No close button: the window is closed only with the frame. Without
    // CustomizeWindowHint the sub-window would take its default buttons,
    // the close button among them, whatever hints are given; the title bar
    // itself is drawn without one by herd's application style, which
    // honours the hint (sub_window_style.h).
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
    disable_close();
}

QAction* UnclosableSubWindow::close_action() const
{
    QMenu* menu = systemMenu();
    if (!menu)
        return nullptr;
    for (QAction* a : menu->actions())
        if (a->shortcut() == QKeySequence(QKeySequence::Close) || a->text().remove(QLatin1Char('&')) == QLatin1String("Close"))
            return a;
    return nullptr;
}

void UnclosableSubWindow::disable_close()
{
    if (QAction* a = close_action())
        a->setEnabled(false);
}

void UnclosableSubWindow::changeEvent(QEvent* event)
{
    QMdiSubWindow::changeEvent(event);
    // The sub-window redoes its menu's states on every change of state.
    if (event->type() == QEvent::WindowStateChange)
        disable_close();
}

void UnclosableSubWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

}  // namespace herd
