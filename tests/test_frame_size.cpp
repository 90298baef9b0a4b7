// The frame opens large enough for its windows at their places, within the
// screen's available area, on the screen the test is run with (the offscreen
// platform's screens in tests/offscreen/, and a scale factor).
#include "tests/support/qt_test_host.h"

#include "chart/chart_window.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include <optional>

using namespace herd;

namespace {

class FrameSize : public herd::test::QtHostFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {}
};

TEST_P(FrameSize, EveryWindowShowsWholeAndTheFrameStaysOnTheScreen)
{
    const bool with_chart = GetParam();
    create_windows(with_chart);
    ASSERT_FALSE(HasFatalFailure());
    activate_frame();
    QCoreApplication::processEvents();

    MainWindow* frame = host->frame();
    const QRect screen = frame->screen()->availableGeometry();
    SCOPED_TRACE(QStringLiteral("screen %1x%2 (logical), scale %3")
                     .arg(screen.width())
                     .arg(screen.height())
                     .arg(frame->screen()->devicePixelRatio())
                     .toStdString());
    EXPECT_TRUE(screen.contains(frame->frameGeometry()));
    // Never smaller than the usual first size, three quarters of the screen.
    EXPECT_GE(frame->width(), screen.width() * 3 / 4);
    EXPECT_GE(frame->height(), screen.height() * 3 / 4);

    const QRect client = frame->client_area()->viewport()->rect();
    const QList<QMdiSubWindow*> subs = frame->client_area()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), with_chart ? 2 : 1);
    // The console where it starts, at its size: every screen tried has room.
    EXPECT_EQ(subs[0]->geometry(), QRect(15, 15, 600, 300));
    const auto whole = [&client](const QMdiSubWindow* sub) {
        EXPECT_TRUE(client.contains(sub->geometry()))
            << sub->windowTitle().toStdString() << " at " << sub->geometry().x() << "," << sub->geometry().y() << " "
            << sub->geometry().width() << "x" << sub->geometry().height() << ", client area " << client.width() << "x"
            << client.height();
    };
    whole(subs[0]);
    if (!with_chart)
        return;
    // The chart clear of the console: to its right where the screen has room
    // for both side by side, else below it; at its full width, which holds
    // its legend; whole where the screen has room for its least height below
    // the console, at its full height where it has room for that.
    const QMdiSubWindow* side = subs[1];
    EXPECT_FALSE(side->geometry().intersects(subs[0]->geometry()));
    EXPECT_EQ(side->width(), side->sizeHint().width());
    EXPECT_GE(side->height(), side->minimumSizeHint().height());
    // What the frame has around its client area, its window frame included.
    const int around = frame->frameGeometry().width() - client.width();
    const int around_height = frame->frameGeometry().height() - client.height();
    if (screen.width() >= 630 + side->sizeHint().width() + 15 + around) {
        EXPECT_EQ(side->geometry(), QRect(QPoint(630, 15), side->sizeHint()));
    } else {
        EXPECT_EQ(side->geometry().topLeft(), QPoint(15, 330));
        if (screen.height() >= 330 + side->minimumSizeHint().height() + 15 + around_height)
            whole(side);
        else
            EXPECT_EQ(side->size(), side->sizeHint());
        if (screen.height() >= 330 + side->sizeHint().height() + 15 + around_height) {
            EXPECT_EQ(side->size(), side->sizeHint());
        }
    }
    // Every line of the legend whole, for a growing herd and a level one.
    ASSERT_NE(chart, nullptr);
    const struct {
        double rate;
        std::optional<double> doubling;
        QStringList lines;
    } legends[] = {
        {1.4655712319, 1.8133579900, {"year", "\u00D71.4656 a year,", "doubles every 1.81 years"}},
        {0.0, std::nullopt, {"year", "no female calves,", "so the females never grow"}},
    };
    for (const auto& l : legends) {
        chart->set_growth(l.rate, l.doubling);
        EXPECT_EQ(chart->legend_lines().join(" | ").toStdString(), l.lines.join(" | ").toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(ConsoleAlone, FrameSize, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(WithChart, FrameSize, ::testing::Values(true));

}  // namespace
