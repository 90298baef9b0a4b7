// The frame: its menus, their states, keys that reach the console, Cascade, Save As.
#include "console/console_parts.h"
#include "frame/about_box.h"
#include "frame/main_window.h"
#include "frame/print_console.h"
#include "frame/qt_host.h"
#include "app/start_console_host.h"
#include "frame/text_sub_window.h"
#include "qt_console/text_window.h"
#include "tests/support/qt_test_host.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QScrollBar>
#include <QDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QFileDialog>
#include <QTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace herd;

namespace {

using MainWindowTest = herd::test::QtHostFixture;

// The menu as text: each item's text with its shortcut after a tab (as the
// menu shows it), "-" for a separator.
std::vector<std::string> items_of(QMenu* m)
{
    // Only actions held by the menu at this moment are listed. Entries that are added when a menu
    // is about to show are absent until it has been shown or the signal has been emitted.
    std::vector<std::string> out;
    for (QAction* a : m->actions()) {
        QString text = a->text();
        // Portable text spells a key the same under every locale, so the expected lists can hold
        // literals such as "&Tile\tShift+F4".
        if (!a->shortcut().isEmpty())
            text += QLatin1Char('\t') + a->shortcut().toString(QKeySequence::PortableText);
        out.push_back(a->isSeparator() ? "-" : text.toStdString());
    }
    return out;
}

// Separators are left out, so a position here is not the position in items_of: the File menu's
// eight actions include three separators and give five flags.
std::vector<bool> enabled_of(QMenu* m)
{
    std::vector<bool> out;
    for (QAction* a : m->actions())
        if (!a->isSeparator())
            out.push_back(a->isEnabled());
    return out;
}

}  // namespace

TEST_F(MainWindowTest, MenusHoldTheTableInOrderWithTheStatesAtStart)
{
    const QList<QAction*> bar = host->frame()->menuBar()->actions();
    // A failed size check has to end the test, because the next lines index into the bar.
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar[0]->text(), "&File");
    EXPECT_EQ(bar[1]->text(), "&Edit");
    EXPECT_EQ(bar[2]->text(), "&Window");

    EXPECT_EQ(items_of(menu(0)), (std::vector<std::string>{"&Save", "Save As...", "-", "Print...", "-", "&About...",
                                                           "-", "E&xit"}));
    EXPECT_EQ(items_of(menu(1)), (std::vector<std::string>{"&Undo\tCtrl+Z", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C",
                                                           "&Paste\tCtrl+V", "De&lete"}));
    // The menu has not been shown yet, so the list of sub-windows is not in it and only the fixed
    // items appear.
    EXPECT_EQ(items_of(menu(2)),
              (std::vector<std::string>{"&Cascade\tShift+F5", "&Tile\tShift+F4", "&Arrange Icons"}));

    EXPECT_EQ(enabled_of(menu(0)), (std::vector<bool>{true, true, true, true, true}));
    // With no selection and nothing copied yet, no Edit item has anything to work on.
    EXPECT_EQ(enabled_of(menu(1)), (std::vector<bool>{false, false, false, false, false}));
    EXPECT_EQ(enabled_of(menu(2)), (std::vector<bool>{true, true, true}));

    // The keys are compared as sequences here, apart from how they are spelled in the menu. The
    // empty sequences for Delete and Save check that these two have no shortcut at all.
    const std::pair<MenuAction, QKeySequence> keys[] = {
        {MenuAction::undo, QKeySequence(Qt::CTRL | Qt::Key_Z)},    {MenuAction::cut, QKeySequence(Qt::CTRL | Qt::Key_X)},
        {MenuAction::copy, QKeySequence(Qt::CTRL | Qt::Key_C)},    {MenuAction::paste, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {MenuAction::cascade, QKeySequence(Qt::SHIFT | Qt::Key_F5)}, {MenuAction::tile, QKeySequence(Qt::SHIFT | Qt::Key_F4)},
        {MenuAction::del, QKeySequence()},                          {MenuAction::save, QKeySequence()},
    };
    for (const auto& [a, key] : keys)
        EXPECT_EQ(host->frame()->action(a)->shortcut(), key) << host->frame()->action(a)->text().toStdString();
}

TEST_F(MainWindowTest, MenusShowTheirTextsWithTheShortcutAfterATab)
{
    // A menu holding the literal texts, tab and shortcut included, must look
    // exactly like the frame's own: the user sees the same items either way.
    QMenuBar* bar = host->frame()->menuBar();
    // Opening the menu through the bar and running the events lets whatever happens on aboutToShow
    // finish before the grab. Hiding it afterwards leaves no popup open when the next menu is
    // shown.
    auto shown = [&](QMenu* m) {
        bar->setActiveAction(m->menuAction());
        QCoreApplication::processEvents();
        EXPECT_TRUE(m->isVisible());
        const QImage image = m->grab().toImage();
        m->hide();
        QCoreApplication::processEvents();
        return image;
    };
    for (int i = 0; i < 3; ++i) {
        QMenu* own = menu(i);
        const QImage mine = shown(own);  // the Window menu has its list now
        QMenu* literal = bar->addMenu(own->title());
        // The texts are read only after the frame's menu has been shown. Read earlier, the Window
        // menu would lack its sub-window entry and the copy would come out shorter than the
        // original.
        const std::vector<std::string> texts = items_of(own);
        const QList<QAction*> actions = own->actions();
        for (std::size_t k = 0; k < texts.size(); ++k) {
            const QAction* from = actions[static_cast<qsizetype>(k)];
            if (texts[k] == "-") {
                literal->addSeparator();
                continue;
            }
            // QMenu draws whatever follows a tab in the shortcut column, so the text alone is
            // enough. Setting a real shortcut as well would give the same key to two actions while
            // both menus exist.
            QAction* a = literal->addAction(QString::fromStdString(texts[k]));
            // Disabled and checked items are painted differently, so these states must match or
            // the images would differ for reasons that have nothing to do with the text.
            a->setEnabled(from->isEnabled());
            a->setCheckable(from->isCheckable());
            a->setChecked(from->isChecked());
        }
        const QImage expected = shown(literal);
        EXPECT_FALSE(mine.isNull());
        EXPECT_EQ(mine.size(), expected.size()) << i;
        EXPECT_TRUE(mine == expected) << "menu " << i << " looks different";
        // The copy is taken off the bar before it is deleted, so the next round starts with the
        // frame's own three menus again.
        bar->removeAction(literal->menuAction());
        delete literal;
    }
}

TEST_F(MainWindowTest, MenuItemsAreNamedWithoutTheirShortcut)
{
    // The index counts separators too, as the accessible children do: Exit is 7 because Save, Save
    // As, Print and About plus three separators come before it.
    struct Item {
        int menu;
        int index;
        const char* name;
        const char* key;
    };
    const Item items[] = {
        {0, 0, "Save", ""},         {0, 7, "Exit", ""},          {1, 0, "Undo", "Ctrl+Z"},
        {1, 2, "Cut", "Ctrl+X"},    {1, 3, "Copy", "Ctrl+C"},    {1, 4, "Paste", "Ctrl+V"},
        {1, 5, "Delete", ""},       {2, 0, "Cascade", "Shift+F5"}, {2, 1, "Tile", "Shift+F4"},
        {2, 2, "Arrange Icons", ""},
    };
    for (const Item& it : items) {
        QAccessibleInterface* m = QAccessible::queryAccessibleInterface(menu(it.menu));
        ASSERT_NE(m, nullptr);
        QAccessibleInterface* item = m->child(it.index);
        ASSERT_NE(item, nullptr) << it.name;
        EXPECT_EQ(item->role(), QAccessible::MenuItem) << it.name;
        // The accessible name must carry neither the mnemonic's ampersand nor the tab and key, so
        // a screen reader says "Undo" and gets "Ctrl+Z" separately as the accelerator.
        EXPECT_EQ(item->text(QAccessible::Name), it.name);
        if (*it.key != 0) {
            EXPECT_EQ(item->text(QAccessible::Accelerator), it.key) << it.name;
        }
    }
}

TEST_F(MainWindowTest, WindowMenuListsTheSubWindowsBelowItsItems)
{
    // Emitting the signal by hand fills the list without opening a popup.
    emit menu(2)->aboutToShow();
    emit menu(2)->aboutToShow();  // rebuilt, not appended twice
    EXPECT_EQ(items_of(menu(2)), (std::vector<std::string>{"&Cascade\tShift+F5", "&Tile\tShift+F4", "&Arrange Icons",
                                                           "-", "&1 Input/Output"}));
}

TEST_F(MainWindowTest, EditStatesFollowTheSelectionAndTheFirstCopy)
{
    write(" hello world");
    // Double-click on "world" (columns 7..11 of the first row).
    const QPoint at(8 * text()->char_width() + 1, text()->line_height() / 2);
    // The point is one pixel into column 8, the "o" of "world", and halfway down the row, so the
    // hit is inside the word and not on its edge.
    QTest::mouseDClick(text()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(console().selection().active());
    EXPECT_EQ(ConsoleParts::entry(console()).selected_text(), "world");
    // The flags stand for Undo, Cut, Copy, Paste and Delete. A selection turns on Cut, Copy and
    // Delete, while Paste stays off because nothing has been copied yet.
    EXPECT_EQ(enabled_of(menu(1)), (std::vector<bool>{false, true, true, false, true}));

    // Ctrl+C is taken by the enabled Copy shortcut: the clipboard gets the
    // text, Paste comes on, and nothing is typed.
    QTest::keyClick(text(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "world");
    EXPECT_EQ(enabled_of(menu(1)), (std::vector<bool>{false, true, true, true, true}));
    // Typed text would start a line of its own below the output, so a count of one shows that the
    // key was not typed.
    EXPECT_EQ(console().store().line_count(), 1);

    // A click removes the selection; Undo never comes on.
    QTest::mouseClick(text()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(console().selection().active());
    // Paste is the one item that stays on: it depends on the copy made earlier, not on the
    // selection.
    EXPECT_EQ(enabled_of(menu(1)), (std::vector<bool>{false, false, false, true, false}));

    // Ctrl+V pastes as typed.
    QTest::keyClick(text(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(last_line(), "world");
}

TEST_F(MainWindowTest, TextWindowAndFrameAsCreated)
{
    auto* sub = qobject_cast<TextSubWindow*>(text()->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->windowTitle(), "Input/Output");
    EXPECT_EQ(sub->geometry(), QRect(15, 15, 600, 300));
    // QMdiArea keeps its sub-windows in the viewport, so the geometry checked above is relative to
    // the viewport and not to the frame.
    EXPECT_EQ(sub->parentWidget(), host->frame()->client_area()->viewport());
    EXPECT_EQ(host->frame()->windowTitle(), "test_main_window");

    QAction* close = sub->close_action();
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isVisible());
    EXPECT_FALSE(close->isEnabled());
    // Going to minimized and back gives Qt occasion to set the states of the system menu's actions
    // again, so the Close item is checked a second time.
    sub->showMinimized();
    sub->showNormal();
    EXPECT_FALSE(close->isEnabled());

    // Neither close() nor the sub-window's own Ctrl+F4 takes it away.
    sub->close();
    QTest::keyClick(text(), Qt::Key_F4, Qt::ControlModifier);
    // Any close still waiting in the event queue is carried out here, before the window is looked
    // for.
    QCoreApplication::processEvents();
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(host->frame()->client_area()->subWindowList().size(), 1);

    // The view is measured in whole characters.
    EXPECT_EQ(console().rows_fit(), text()->viewport()->height() / text()->line_height());
    EXPECT_EQ(console().cols_fit(), text()->viewport()->width() / text()->char_width());
}

TEST_F(MainWindowTest, CascadeKeepsTheConsoleAtItsStartSizeWhereThereIsRoom)
{
    QMdiSubWindow* sub = host->frame()->client_area()->subWindowList().first();
    QWidget* area = host->frame()->client_area()->viewport();
    struct Case {
        const char* label;
        QSize frame;
    };
    // The roomy frame can hold the full 600 by 300 window. The small one is narrower and lower
    // than that, so both sides must shrink to the client area.
    for (const Case& c : {Case{"roomy", QSize(1000, 700)}, Case{"small", QSize(400, 260)}}) {
        host->frame()->resize(c.frame);
        // The new frame size has to reach the client area before the action runs, since Cascade is
        // judged against the area's size.
        QCoreApplication::processEvents();
        host->frame()->action(MenuAction::cascade)->trigger();
        QCoreApplication::processEvents();
        const QRect g = sub->geometry();
        EXPECT_EQ(g.topLeft(), QPoint(0, 0)) << c.label;
        // The limit is applied to each side separately, so a window may keep its full width and
        // still be cut in height.
        EXPECT_EQ(g.width(), std::min(600, area->width())) << c.label;
        EXPECT_EQ(g.height(), std::min(300, area->height())) << c.label;
        host->frame()->action(MenuAction::tile)->trigger();  // Tile fills the area, as before
        QCoreApplication::processEvents();
        EXPECT_EQ(sub->geometry().size(), area->size()) << c.label;
    }
}

// Keys are sent where the platform sends them: to the focus widget, or to
// the active window when nothing has the focus (a null target in QTest).
// A click on a menu title is tried under a real X server (end-to-end): the
// offscreen platform never gives the frame back its activation after a menu
// opened by the mouse.
TEST_F(MainWindowTest, KeysAfterAMenuClosedWithEscapeReachTheConsole)
{
    // The prompt is output, so the keys typed later begin a new line and last_line() holds nothing
    // but them.
    write("prompt");
    struct Case {
        const char* label;
        std::function<void()> open;
        QMenu* menu;
    };
    const Case cases[] = {
        {"Alt+F", [] { QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_F, Qt::AltModifier); }, menu(0)},
        {"Alt+E", [] { QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_E, Qt::AltModifier); }, menu(1)},
    };
    // The line is not ended between the cases, so the text adds up: "78" after the first and
    // "7878" after the second.
    std::string typed;
    for (const Case& c : cases) {
        c.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.menu->isVisible(); }, 2000)) << c.label;
        QTest::keyClick(c.menu, Qt::Key_Escape);
        // The order of the waits matters. Keys without a target go to the focus widget or the
        // active window, so the popup must be gone and the frame active before "78" is sent.
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000)) << c.label;
        ASSERT_TRUE(QTest::qWaitForWindowActive(host->frame())) << c.label;
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), text()) << c.label;
        QTest::keyClicks(static_cast<QWidget*>(nullptr), "78");
        typed += "78";
        EXPECT_EQ(last_line(), typed) << c.label;
    }
    // Wherever the keyboard is left in the frame, the next key is the console's.
    text()->clearFocus();
    // With no focus widget left, QTest sends the key to the active window. The frame therefore has
    // to pass it on itself, and the line ends as "78789".
    QTest::keyClicks(static_cast<QWidget*>(nullptr), "9");
    EXPECT_EQ(last_line(), typed + "9");
}

TEST_F(MainWindowTest, AKeyTypedWhileTheConsoleIsMinimizedReachesIt)
{
    write("prompt");
    auto* sub = qobject_cast<QMdiSubWindow*>(text()->parentWidget());
    sub->showMinimized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(sub->isMinimized());
    // This is a precondition: if the text window still had the focus, the keys would reach it
    // directly and the test would prove nothing.
    ASSERT_NE(QApplication::focusWidget(), text());
    QTest::keyClicks(static_cast<QWidget*>(nullptr), "9");
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Up);  // the console's, not a scroll of the client area
    QTest::keyClicks(static_cast<QWidget*>(nullptr), "0");
    // Both digits stand on one line, so the Up key between them neither ended the line nor put
    // anything into it.
    EXPECT_EQ(last_line(), "90");
    // Typing also restores the sub-window and gives the text window the focus, so the user sees
    // what is being typed.
    EXPECT_FALSE(sub->isMinimized());
    EXPECT_EQ(QApplication::focusWidget(), text());
}

TEST_F(MainWindowTest, SaveAsAddsTheExtensionAndCaptionsTheTextWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    write("A");
    // Answer the file-save dialog as a user would: a name without extension.
    bool dialog_seen = false;
    // The timer has to be set before the command, which does not return until the dialog is
    // answered. It fires inside the dialog's own event loop, and the locals captured by reference
    // are still alive then.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        dialog_seen = true;
        EXPECT_EQ(dialog->selectedNameFilter(), "Text Files (*.txt)");
        EXPECT_EQ(dialog->nameFilters(), (QStringList{"Text Files (*.txt)", "All Files (*.*)"}));
        herd::test::type_and_accept(dialog, dir.filePath("run1"));
    });
    console().command(Command::save_as);
    // Without this flag, a command that showed no dialog would skip the checks inside the timer's
    // function unnoticed.
    ASSERT_TRUE(dialog_seen);
    EXPECT_EQ(ConsoleParts::transcript(console()).transcript_path(), dir.filePath("run1.txt").toStdString());
    QFile saved(dir.filePath("run1.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The console stores the line as "A" without an ending; the file gets a carriage return and
    // line feed after it.
    EXPECT_EQ(saved.readAll(), QByteArray("A\r\n"));
    // The caption is the bare file name with the added extension, without its directory, and
    // replaces "Input/Output".
    EXPECT_EQ(text()->parentWidget()->windowTitle(), "run1.txt");
}
