#include "frame/unclosable_sub_window.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>

namespace herd {

namespace {

// What assistive technology sees of a sub-window: a named pane inside the
// client area, holding its one widget. Qt's own would call it a frame, the
// role of a top-level window, give it the client area's viewport (an unnamed
// filler that does not list it) as its parent, and report it focused while
// the widget inside it is.
class SubWindowAccessible : public QAccessibleWidget {
public:
    explicit SubWindowAccessible(QMdiSubWindow* w) : QAccessibleWidget(w, QAccessible::Pane) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return sub()->windowTitle();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focused = QApplication::focusWidget() == sub();
        return s;
    }
    QAccessibleInterface* parent() const override
    {
        if (QMdiArea* area = sub()->mdiArea())
            return QAccessible::queryAccessibleInterface(area);
        return QAccessibleWidget::parent();
    }
    int childCount() const override { return inside() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override { return index == 0 ? inside() : nullptr; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child != nullptr && child == inside() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* c = inside();
        return c && c->rect().contains(x, y) ? c : nullptr;
    }

private:
    QMdiSubWindow* sub() const { return static_cast<QMdiSubWindow*>(widget()); }
    QAccessibleInterface* inside() const
    {
        QWidget* w = sub()->widget();
        return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    }
};

QAccessibleInterface* sub_window_factory(const QString&, QObject* object)
{
    if (auto* w = qobject_cast<UnclosableSubWindow*>(object))
        return new SubWindowAccessible(w);
    return nullptr;
}

}  // namespace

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
    static const bool accessible = [] {
        QAccessible::installFactory(sub_window_factory);
        return true;
    }();
    (void)accessible;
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
