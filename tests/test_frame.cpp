// The frame and its "Input/Output" sub-window as a desktop user meets them:
// title bar buttons, the Window menu's list, the client area's scroll bars,
// the frame's size on the screen and the program's icon. Offscreen platform.
#include "frame/herd_icon.h"
#include "frame/main_window.h"
#include "frame/qt_host.h"
#include "qt_console/text_window.h"
#include "tests/support/qt_test_host.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#ifdef HERD_ICON_SVG
#include <QSvgRenderer>
#endif

#include <cstdlib>
#include <memory>
#include <utility>

using namespace herd;

namespace {

// Only shown, as the frame first appears: not activated.
class Frame : public herd::test::QtHostFixture {
protected:
    void SetUp() override
    {
        create_windows();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host->frame()));
        QCoreApplication::processEvents();
    }

    QMdiArea* area() { return host->frame()->client_area(); }
    QMdiSubWindow* sub() { return qobject_cast<QMdiSubWindow*>(host->text_window()->parentWidget()); }

    // The Window menu as the user opens it, and its entry for the console.
    QAction* window_entry()
    {
        QMenu* window = host->frame()->menuBar()->actions().at(2)->menu();
        emit window->aboutToShow();
        for (QAction* a : window->actions())
            if (a->text().endsWith(QLatin1String("Input/Output")))
                return a;
        return nullptr;
    }
};

}  // namespace

TEST_F(Frame, SubWindowHasNoCloseButtonButMinimizesAndMaximizes)
{
    const Qt::WindowFlags f = sub()->windowFlags();
    // Without CustomizeWindowHint the sub-window shows its default buttons,
    // the close button included.
    EXPECT_TRUE(f.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(f.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(f.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(f.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(f.testFlag(Qt::WindowSystemMenuHint));

    // Qt's styles draw a close button for any title bar with a system menu;
    // herd's style leaves it out, and where it would be is plain title bar.
    auto* ours = qobject_cast<QProxyStyle*>(sub()->style());
    ASSERT_NE(ours, nullptr);
    QStyle* qt = ours->baseStyle();
    QStyleOptionTitleBar bar;
    bar.initFrom(sub());
    bar.rect = QRect(0, 0, sub()->width(), 24);
    bar.titleBarFlags = f;
    bar.subControls = QStyle::SC_All;
    const QRect close = qt->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarCloseButton, sub());
    ASSERT_TRUE(close.isValid());
    EXPECT_EQ(qt->hitTestComplexControl(QStyle::CC_TitleBar, &bar, close.center(), sub()),
              QStyle::SC_TitleBarCloseButton);
    EXPECT_NE(ours->hitTestComplexControl(QStyle::CC_TitleBar, &bar, close.center(), sub()),
              QStyle::SC_TitleBarCloseButton);
    QImage drawn(bar.rect.size(), QImage::Format_RGB32);
    QImage plain(bar.rect.size(), QImage::Format_RGB32);
    for (auto [image, style] : {std::pair<QImage*, QStyle*>{&drawn, ours}, std::pair<QImage*, QStyle*>{&plain, qt}}) {
        image->fill(Qt::white);
        QPainter p(image);
        style->drawComplexControl(QStyle::CC_TitleBar, &bar, &p, sub());
    }
    EXPECT_NE(drawn.copy(close), plain.copy(close));
    EXPECT_EQ(drawn.copy(0, 0, close.left() - 30, 24), plain.copy(0, 0, close.left() - 30, 24));

    // A sub-window that asks for no such thing keeps its close button.
    QStyleOptionTitleBar usual = bar;
    usual.titleBarFlags = Qt::SubWindow | Qt::WindowSystemMenuHint | Qt::WindowTitleHint;
    EXPECT_EQ(ours->hitTestComplexControl(QStyle::CC_TitleBar, &usual, close.center(), sub()),
              QStyle::SC_TitleBarCloseButton);

    // Maximized, its buttons stay on its own title bar, not in the menu bar.
    sub()->showMaximized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sub()->isMaximized());
    EXPECT_EQ(host->frame()->menuBar()->cornerWidget(Qt::TopRightCorner), nullptr);
    sub()->showMinimized();
    EXPECT_TRUE(sub()->isMinimized());
    sub()->showNormal();
    EXPECT_EQ(sub()->geometry(), QRect(15, 15, 600, 300));
}

TEST_F(Frame, ChoosingTheWindowInTheListRestoresAndActivatesIt)
{
    for (const bool minimized : {true, false}) {
        if (minimized)
            sub()->showMinimized();
        QCoreApplication::processEvents();
        QAction* entry = window_entry();
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        QCoreApplication::processEvents();
        EXPECT_FALSE(sub()->isMinimized()) << minimized;
        EXPECT_EQ(area()->activeSubWindow(), sub()) << minimized;
        EXPECT_TRUE(window_entry()->isChecked()) << minimized;
    }
}

TEST_F(Frame, ClientAreaScrollsToAConsoleOutOfReach)
{
    QScrollBar* h = area()->horizontalScrollBar();
    QScrollBar* v = area()->verticalScrollBar();
    host->frame()->resize(1000, 800);  // room for the console
    QCoreApplication::processEvents();
    EXPECT_FALSE(h->isVisible());
    EXPECT_FALSE(v->isVisible());

    // Moved partly out to the right and below: both bars, and they reach it.
    const QSize view = area()->viewport()->size();
    sub()->move(view.width() - 100, view.height() - 50);
    QCoreApplication::processEvents();
    EXPECT_TRUE(h->isVisible());
    EXPECT_TRUE(v->isVisible());
    h->setValue(h->maximum());
    v->setValue(v->maximum());
    QCoreApplication::processEvents();
    EXPECT_LE(sub()->geometry().right(), area()->viewport()->width());
    EXPECT_LE(sub()->geometry().bottom(), area()->viewport()->height());

    // A frame smaller than the console: it can still be scrolled to.
    sub()->move(15, 15);
    host->frame()->resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_TRUE(h->isVisible());
    EXPECT_TRUE(v->isVisible());
}

TEST_F(Frame, OpensInsideTheScreensAvailableArea)
{
    const QRect avail = host->frame()->screen()->availableGeometry();
    EXPECT_TRUE(avail.contains(host->frame()->frameGeometry())) << avail.width() << "x" << avail.height();
    EXPECT_GE(host->frame()->width(), avail.width() / 2);
    EXPECT_GE(host->frame()->height(), avail.height() / 2);
}

TEST_F(Frame, FrameAndSubWindowCarryTheProgramsIcon)
{
    const QIcon icon = host->frame()->windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(sub()->windowIcon().cacheKey(), icon.cacheKey());
    // Not Qt's logo, which a sub-window shows when nothing is set.
    const QImage ours = icon.pixmap(16, 16).toImage();
    QStyle* qt = qobject_cast<QProxyStyle*>(QApplication::style())->baseStyle();
    const QImage logo = qt->standardIcon(QStyle::SP_TitleBarMenuButton).pixmap(16, 16).toImage();
    // The system menu's button shows it too, drawn rather than read from a file.
    const QImage button = sub()->style()->standardIcon(QStyle::SP_TitleBarMenuButton).pixmap(16, 16).toImage();
    EXPECT_EQ(button.convertToFormat(QImage::Format_ARGB32), ours.convertToFormat(QImage::Format_ARGB32));
    EXPECT_NE(ours.convertToFormat(QImage::Format_ARGB32), logo.convertToFormat(QImage::Format_ARGB32));
}

#ifdef HERD_ICON_SVG
// The icon in the window and the one installed for the desktop are one
// drawing: rendered at 64 pixels they differ by no more than antialiasing.
TEST(Icon, DrawnAsTheInstalledSvg)
{
    QSvgRenderer svg(QStringLiteral(HERD_ICON_SVG));
    ASSERT_TRUE(svg.isValid());
    for (const int size : {16, 64}) {
        QImage from_svg(size, size, QImage::Format_ARGB32_Premultiplied);
        from_svg.fill(Qt::transparent);
        QPainter p(&from_svg);
        svg.render(&p, QRectF(0, 0, size, size));
        p.end();
        const QImage drawn = herd_icon().pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(drawn.size(), from_svg.size());
        long long diff = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = from_svg.pixel(x, y);
                diff += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) +
                        std::abs(qAlpha(a) - qAlpha(b));
            }
        EXPECT_LT(static_cast<double>(diff) / (size * size * 4), 2.0) << size << " pixels";
    }
}
#endif
