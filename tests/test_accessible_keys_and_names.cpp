// What assistive technology is given beyond the console's text: the chart's
// menu reached from the keyboard, the console named by its caption, and the
// parts Qt leaves unnamed (scroll bars, a message box's icon and buttons).
#include "tests/support/qt_test_host.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>

#include <functional>
#include <vector>

using namespace herd;

namespace {

std::vector<QString>& inserted()
{
    static std::vector<QString> texts;
    return texts;
}
bool always_listening() { return true; }
void note_insertions(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::TextInserted)
        inserted().push_back(static_cast<QAccessibleTextInsertEvent*>(event)->textInserted());
}

class AccessibleKeysAndNames : public herd::test::QtHostFixture {
protected:
    void SetUp() override {}  // each test starts the windows it needs

    // The menu a key opens (its items' texts and the current one), closed
    // again; empty when none opened.
    struct Opened {
        QStringList items;
        QString current;
    };
    Opened menu_opened_by(const std::function<void()>& key)
    {
        Opened seen;
        // Looked at from inside the menu's own loop, once it has settled
        // (its item is made current as soon as it runs), or given up.
        QTimer look;
        int looks = 0;
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu && !menu->activeAction() && ++looks < 100)
                return;
            look.stop();
            if (!menu)
                return;
            for (QAction* a : menu->actions())
                seen.items << a->text();
            if (menu->activeAction())
                seen.current = menu->activeAction()->text();
            menu->close();
        });
        look.start(10);
        key();
        look.stop();
        return seen;
    }
};

}  // namespace

TEST_F(AccessibleKeysAndNames, TheChartsMenuOpensWithTheMenuKeyAndShiftF10)
{
    start(true);
    ASSERT_FALSE(HasFatalFailure());
    QMdiSubWindow* chart_sub = host->frame()->client_area()->subWindowList(QMdiArea::CreationOrder).at(1);
    host->frame()->client_area()->setActiveSubWindow(chart_sub);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), chart) << "the chart takes the keyboard when activated";

    const struct {
        const char* label;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Menu", Qt::Key_Menu, Qt::NoModifier}, {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}};
    for (const auto& k : keys) {
        const Opened seen = menu_opened_by([&] { QTest::keyClick(chart, k.key, k.modifiers); });
        EXPECT_EQ(seen.items, QStringList{"Save Image As..."}) << k.label;
        EXPECT_EQ(seen.current, "Save Image As...") << k.label << ": a screen reader is told its item";
        EXPECT_EQ(last_line(), "") << k.label << ": nothing typed into the console";
    }
    // F10 alone, and other keys, are not the chart's.
    QTest::keyClick(chart, Qt::Key_7);
    EXPECT_EQ(last_line(), "7");
}

TEST_F(AccessibleKeysAndNames, TheConsoleGoesByItsCaption)
{
    start(false);
    ASSERT_FALSE(HasFatalFailure());
    QAccessibleInterface* console_iface = QAccessible::queryAccessibleInterface(text());
    QAccessibleInterface* pane = console_iface->parent();
    EXPECT_EQ(console_iface->text(QAccessible::Name), "Input/Output");
    // Named as the sub-window is: a screen reader takes the one for the
    // other's frame, not for a panel of its own.
    EXPECT_EQ(pane->text(QAccessible::Name), console_iface->text(QAccessible::Name));
    // The client area is layout, not a layered pane a reader names.
    EXPECT_EQ(pane->parent()->role(), QAccessible::Client);
    EXPECT_FALSE(pane->parent()->text(QAccessible::Name).isEmpty());
}

TEST_F(AccessibleKeysAndNames, PartsQtLeavesUnnamedAreNamed)
{
    start(false);
    ASSERT_FALSE(HasFatalFailure());
    for (QScrollBar* bar : {text()->verticalScrollBar(), text()->horizontalScrollBar()}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(bar);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::ScrollBar);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << bar->orientation();
    }
    EXPECT_NE(QAccessible::queryAccessibleInterface(text()->verticalScrollBar())->text(QAccessible::Name),
              QAccessible::queryAccessibleInterface(text()->horizontalScrollBar())->text(QAccessible::Name));

    // The save prompt's parts, as herd shows it.
    QMessageBox box(QMessageBox::Warning, "VORL", "Save the Input/Output window?",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, host->frame());
    box.show();
    QCoreApplication::processEvents();
    auto* icon = box.findChild<QLabel*>("qt_msgboxex_icon_label");
    auto* buttons = box.findChild<QDialogButtonBox*>();
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(icon)->text(QAccessible::Name), "Warning");
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(buttons);
    EXPECT_EQ(panel->text(QAccessible::Name), "Buttons");
    EXPECT_EQ(panel->childCount(), 3);  // still the three buttons inside
    box.close();
}

TEST_F(AccessibleKeysAndNames, MenuItemsReportTheirKeysFromTheMenuBar)
{
    start(false);
    ASSERT_FALSE(HasFatalFailure());
    const struct {
        int menu;
        const char* item;
        QStringList binding;  // mnemonic, the keys from the menu bar, shortcut
    } cases[] = {
        {0, "&About...", {"A", "Alt+F, A", ""}},
        {2, "&Arrange Icons", {"A", "Alt+W, A", ""}},
        {2, "&Cascade", {"C", "Alt+W, C", "Shift+F5"}},
        {1, "&Undo", {"U", "Alt+E, U", "Ctrl+Z"}},
        {0, "Save As...", {}},
    };
    for (const auto& c : cases) {
        QAction* action = nullptr;
        for (QAction* a : menu(c.menu)->actions())
            if (a->text() == QLatin1String(c.item))
                action = a;
        ASSERT_NE(action, nullptr) << c.item;
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(action);
        ASSERT_NE(item, nullptr) << c.item;
        EXPECT_EQ(item->role(), QAccessible::MenuItem) << c.item;
        EXPECT_EQ(item->text(QAccessible::Name), QString(c.item).remove('&')) << c.item;
        EXPECT_EQ(item->parent()->object(), menu(c.menu)) << c.item;
        QAccessibleActionInterface* act = item->actionInterface();
        ASSERT_NE(act, nullptr) << c.item;
        EXPECT_EQ(act->keyBindingsForAction(QAccessibleActionInterface::pressAction()), c.binding) << c.item;
    }
    // The menu bar's titles: their own Alt key.
    QAccessibleInterface* window_title = QAccessible::queryAccessibleInterface(menu(2)->menuAction());
    EXPECT_EQ(window_title->actionInterface()->keyBindingsForAction({}), (QStringList{"W", "Alt+W", ""}));
    EXPECT_EQ(window_title->child(0)->object(), menu(2));
}

TEST_F(AccessibleKeysAndNames, TheConsoleChosenFromTheWindowMenuTellsItsRowsAgain)
{
    AccessibleEvents::set_delivery(always_listening, note_insertions);
    struct Restore {
        ~Restore() { AccessibleEvents::set_delivery(nullptr, nullptr); }
    } restore;
    start(true);
    ASSERT_FALSE(HasFatalFailure());
    write("  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN");
    text()->flush();
    QMdiSubWindow* chart_sub = host->frame()->client_area()->subWindowList(QMdiArea::CreationOrder).at(1);
    host->frame()->client_area()->setActiveSubWindow(chart_sub);
    QCoreApplication::processEvents();
    inserted().clear();

    QMenu* window_menu = menu(2);
    emit window_menu->aboutToShow();
    QAction* console_entry = nullptr;
    for (QAction* a : window_menu->actions())
        if (a->text() == "&1 Input/Output")
            console_entry = a;
    ASSERT_NE(console_entry, nullptr);
    console_entry->trigger();
    for (int i = 0; i < 100 && inserted().empty(); ++i)
        QTest::qWait(10);
    EXPECT_EQ(QApplication::focusWidget(), text());
    ASSERT_EQ(inserted().size(), 1u);
    EXPECT_EQ(inserted()[0], "  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN\n");
}
