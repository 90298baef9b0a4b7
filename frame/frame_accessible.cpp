/*
 * Supplies accessible interfaces for the MDI client area, the unnamed parts of message boxes and
 * the items of the main window's menus. Qt hands an object to the factories here when something
 * asks for its interface; each one recognises its own objects and returns null for the others,
 * which leaves them to another factory. The client area is recognised by its object name, the
 * other parts by their place in the widget tree. The interfaces keep no copy of what they report:
 * each query reads the live widget or action, so there is nothing to refresh when a window opens
 * or an item is disabled.
 */
#include "frame/frame_accessible.h"

#include "frame/main_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>

namespace herd {

namespace {

// The client area as assistive technology sees it: a filler (the role Qt
// gives a plain client area) holding the
// sub-windows, which a screen reader takes as layout and does not speak at
// every move of the focus into it (a layered pane it names each time).
class ClientAreaAccessible : public QAccessibleWidget {
public:
    explicit ClientAreaAccessible(QMdiArea* area) : QAccessibleWidget(area, QAccessible::Client) {}
    int childCount() const override { return static_cast<int>(windows().size()); }
    QAccessibleInterface* child(int index) const override
    {
        // Creation order keeps a window's index steady while the user switches between windows;
        // stacking order would renumber the children at each activation. indexOfChild() walks the
        // same list, so the two agree.
        const QList<QMdiSubWindow*> w = windows();
        return index >= 0 && index < w.size() ? QAccessible::queryAccessibleInterface(w.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const QList<QMdiSubWindow*> w = windows();
        for (int i = 0; i < w.size(); ++i)
            if (child && child->object() == w.at(i))
                return i;
        return -1;
    }

private:
    QList<QMdiSubWindow*> windows() const
    {
        // The cast needs no check because the constructor accepts nothing but a QMdiArea.
        return static_cast<QMdiArea*>(widget())->subWindowList(QMdiArea::CreationOrder);
    }
};

QAccessibleInterface* client_area_factory(const QString&, QObject* object)
{
    // The name test leaves any other QMdiArea with its usual interface. Qt caches an interface
    // once it is made, so the area must carry its name before it is first queried.
    if (auto* area = qobject_cast<QMdiArea*>(object); area && area->objectName() == QLatin1String(CLIENT_AREA_NAME))
        return new ClientAreaAccessible(area);
    return nullptr;
}

// The parts of a message box Qt leaves unnamed: its icon, named after the
// kind of message, and the panel that holds its buttons.
QAccessibleInterface* message_box_part_factory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    auto* box = widget ? qobject_cast<QMessageBox*>(widget->parentWidget()) : nullptr;
    // Only direct children of a message box pass; a widget nested deeper, such as a button inside
    // the button panel, keeps its default interface.
    if (!box)
        return nullptr;
    // This is the name Qt itself gives the label internally. If it did not match, the icon would
    // merely stay unnamed.
    if (object->objectName() == QLatin1String("qt_msgboxex_icon_label")) {
        QString kind;
        switch (box->icon()) {
        case QMessageBox::Warning: kind = QStringLiteral("Warning"); break;
        case QMessageBox::Critical: kind = QStringLiteral("Error"); break;
        case QMessageBox::Question: kind = QStringLiteral("Question"); break;
        case QMessageBox::Information: kind = QStringLiteral("Information"); break;
        case QMessageBox::NoIcon: return nullptr;
        }
        return new QAccessibleWidget(widget, QAccessible::Graphic, kind);
    }
    if (qobject_cast<QDialogButtonBox*>(object))
        return new QAccessibleWidget(widget, QAccessible::Grouping, QStringLiteral("Buttons"));
    return nullptr;
}

// A menu item of the frame's menus. Qt's own reports an item's mnemonic alone
// as its key binding ("Alt+A"), the same for "&Arrange Icons" in one menu and
// "&About..." in another; this one reports it as a screen reader reads a key
// binding, "<mnemonic>;<the keys from the menu bar>;<shortcut>": "A;Alt+W,
// A;" and "A;Alt+F, A;". The rest is as Qt's.
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemAccessible(QWidget* owner, QAction* action) : owner_(owner), action_(action) {}

    // Turns false as soon as the menu or the action is destroyed. Methods such as text() and
    // state() use the pointers without testing them, so a caller has to ask this first.
    bool isValid() const override { return action_ && owner_; }
    QObject* object() const override { return action_; }
    QWindow* window() const override { return owner_ ? owner_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(owner_.data()); }
    int childCount() const override { return action_->menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        // An item that opens a submenu has that menu as its single child, at index 0; a plain item
        // has none.
        return index == 0 && action_->menu() ? QAccessible::queryAccessibleInterface(action_->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* c) const override
    {
        return c && action_->menu() && c->object() == action_->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* c = child(0);
        return c && c->rect().contains(x, y) ? c : nullptr;
    }
    QAccessible::Role role() const override
    {
        return action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QRect rect() const override
    {
        // actionGeometry() is relative to the menu or bar, while accessibility wants screen
        // coordinates, hence the shift by the owner's global origin. With the owner gone the
        // rectangle stays empty.
        QRect r;
        if (auto* bar = qobject_cast<QMenuBar*>(owner_.data()))
            r = bar->actionGeometry(action_).translated(bar->mapToGlobal(QPoint(0, 0)));
        else if (auto* menu = qobject_cast<QMenu*>(owner_.data()))
            r = menu->actionGeometry(action_).translated(menu->mapToGlobal(QPoint(0, 0)));
        return r;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!owner_->isVisible() || !action_->isVisible())
            s.invisible = true;
        // Moving through a menu changes its active action and not the widget focus, so the active
        // item is the one reported as focused.
        if (auto* menu = qobject_cast<QMenu*>(owner_.data()); menu && menu->activeAction() == action_)
            s.focused = true;
        if (auto* bar = qobject_cast<QMenuBar*>(owner_.data()); bar && bar->activeAction() == action_)
            s.focused = true;
        s.focusable = true;
        s.disabled = action_->isSeparator() || !action_->isEnabled();
        s.checkable = action_->isCheckable();
        s.checked = action_->isChecked();
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QString(action_->text()).remove(QLatin1Char('&'));
        if (t == QAccessible::Accelerator)
            return action_->shortcut().toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (action_->isSeparator())
            return {};
        // The name offered here decides the branch taken in doAction(): an item with a submenu
        // opens it, any other is triggered.
        return {action_->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override
    {
        if (!action_->isEnabled())
            return;
        if (name == pressAction()) {
            action_->trigger();
        } else if (name == showMenuAction()) {
            if (auto* bar = qobject_cast<QMenuBar*>(owner_.data()))
                bar->setActiveAction(action_);
            else if (auto* menu = qobject_cast<QMenu*>(owner_.data()))
                menu->setActiveAction(action_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override
    {
        // For "&Arrange Icons" in a menu titled "&Window", letter is "A", title is "W" and path
        // becomes "Alt+W, A".
        const QString letter = mnemonic(action_);
        QString path;
        if (auto* menu = qobject_cast<QMenu*>(owner_.data())) {
            const QString title = mnemonic(menu->menuAction());
            // Both letters are needed, since a path with one step missing could not be typed; the
            // item's own letter is still reported.
            if (!letter.isEmpty() && !title.isEmpty())
                path = QStringLiteral("Alt+%1, %2").arg(title, letter);
        } else if (!letter.isEmpty()) {
            path = QStringLiteral("Alt+") + letter;
        }
        if (letter.isEmpty() && action_->shortcut().isEmpty())
            return {};
        // The position tells the three entries apart, so a missing one stays as an empty string:
        // an item with a shortcut but no mnemonic gives two empty strings and then the shortcut.
        return {letter, path, action_->shortcut().toString()};
    }

private:
    // The letter after the ampersand, as a key.
    static QString mnemonic(const QAction* a)
    {
        // mnemonic() yields the whole combination, Alt+A for "&Arrange Icons"; key() drops the
        // modifier and leaves "A".
        const QKeySequence k = QKeySequence::mnemonic(a->text());
        return k.isEmpty() ? QString() : QKeySequence(k[0].key()).toString();
    }

    // Guarded pointers, because Qt may hold this interface longer than the menu or the action
    // lives.
    QPointer<QWidget> owner_;
    QPointer<QAction> action_;
};

// The frame's menu items, in the menu bar and in its menus.
QAccessibleInterface* menu_item_factory(const QString&, QObject* object)
{
    auto* action = qobject_cast<QAction*>(object);
    if (!action)
        return nullptr;
    // An action can sit in several widgets at once; the first matching bar or menu becomes the
    // owner, and so determines the parent, rectangle and key path.
    for (QObject* o : action->associatedObjects()) {
        if (auto* bar = qobject_cast<QMenuBar*>(o); bar && qobject_cast<MainWindow*>(bar->parentWidget()))
            return new MenuItemAccessible(bar, action);
        // The menu must be a child of the bar, and the bar a child of the main window. Items of a
        // submenu or a context menu fail this and get null, which is why a key path never needs
        // more than two steps.
        if (auto* menu = qobject_cast<QMenu*>(o); menu && qobject_cast<QMenuBar*>(menu->parentWidget()) &&
                                                   qobject_cast<MainWindow*>(menu->parentWidget()->parentWidget()))
            return new MenuItemAccessible(menu, action);
    }
    return nullptr;
}

}  // namespace

void install_frame_accessibility()
{
    // The initialiser of a local static runs once, even with several threads calling, so no
    // factory is registered twice.
    static const bool installed = [] {
        // Qt asks the factory installed last first, so these take precedence over those already
        // registered. The three accept different kinds of object, so their order among themselves
        // does not matter.
        QAccessible::installFactory(client_area_factory);
        QAccessible::installFactory(message_box_part_factory);
        QAccessible::installFactory(menu_item_factory);
        return true;
    }();
    (void)installed;
}

}  // namespace herd
