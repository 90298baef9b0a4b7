// With no window manager nobody gives the frame the focus back when a dialog
// closes, yet the keys still reach it. The first such key makes the frame the
// active window again, and is carried out as in an active frame: the menus'
// mnemonics and the shortcuts work from that key on, and other keys are
// typed into the console as before.
#include "tests/support/qt_test_host.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

using namespace herd;

namespace {

class MenuKeys : public herd::test::QtHostFixture {
protected:
    // As after a dialog that closed with nothing made active in its place.
    void lose_activation()
    {
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        other.hide();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), nullptr);
        ASSERT_EQ(QApplication::focusWidget(), nullptr);
    }

    // A key as the window system hands it to the frame's window: shortcuts
    // and mnemonics are looked up first, as for a real key.
    void press(QKeyCombination key)
    {
        QTest::keyClick(host->frame()->windowHandle(), key.key(), key.keyboardModifiers());
        QCoreApplication::processEvents();
    }

    // The menu open, then closed again with Escape.
    QMenu* open_menu()
    {
        QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (open) {
            QTest::keyClick(open, Qt::Key_Escape);
            QCoreApplication::processEvents();
        }
        return open;
    }
};

TEST_F(MenuKeys, TheFirstKeyAfterTheFocusWasLostBringsBackTheMenusKeys)
{
    const struct {
        const char* name;
        QKeyCombination key;
        int menu;            // the menu this key opens, or -1
        const char* typed;   // what it types into the console
    } cases[] = {
        {"F1, a key the console does not type", QKeyCombination(Qt::Key_F1), -1, ""},
        {"a letter", QKeyCombination(Qt::Key_A), -1, "a"},
        {"Alt+F", QKeyCombination(Qt::AltModifier, Qt::Key_F), 0, ""},
        {"Alt+W", QKeyCombination(Qt::AltModifier, Qt::Key_W), 2, ""},
        // A disabled shortcut does nothing, whether the frame was active or not.
        {"Ctrl+V with nothing to paste", QKeyCombination(Qt::ControlModifier, Qt::Key_V), -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = last_line();
        lose_activation();
        if (HasFatalFailure())
            return;
        press(c.key);
        EXPECT_EQ(open_menu(), c.menu < 0 ? nullptr : menu(c.menu));
        ASSERT_TRUE(QTest::qWaitForWindowActive(host->frame()));
        EXPECT_EQ(last_line(), before + c.typed);
        // From then on the menu bar answers as ever.
        press(QKeyCombination(Qt::AltModifier, Qt::Key_E));
        EXPECT_EQ(open_menu(), menu(1));
        EXPECT_EQ(QApplication::focusWidget(), text());
    }
}

TEST_F(MenuKeys, AShortcutWorksAsTheFirstKey)
{
    // Shift+F5 cascades: the console's window leaves where it stood.
    QMdiSubWindow* sub = host->frame()->client_area()->subWindowList().value(0);
    ASSERT_NE(sub, nullptr);
    sub->move(200, 120);
    lose_activation();
    if (HasFatalFailure())
        return;
    press(QKeyCombination(Qt::ShiftModifier, Qt::Key_F5));
    EXPECT_EQ(sub->pos(), QPoint(0, 0));
}

}  // namespace
