// The frame opens large enough for its windows at their places, within the
// screen's available area, on the screen the test is run with (the offscreen
// platform's screens in tests/offscreen/, and a scale factor).
#include "tests/support/qt_test_host.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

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
    // The chart to the console's right: at its size where the screen has room
    // for that, cut to the room left where it has less, never below its least
    // size; where not even that fits, the frame is as wide as the screen.
    const QMdiSubWindow* side = subs[1];
    EXPECT_EQ(side->geometry().topLeft(), QPoint(630, 15));
    EXPECT_GE(side->width(), side->minimumSizeHint().width());
    const int around = frame->width() - client.width();
    if (screen.width() >= 630 + side->sizeHint().width() + 15 + around) {
        EXPECT_EQ(side->size(), side->sizeHint());
        whole(side);
    } else if (screen.width() >= 630 + side->minimumSizeHint().width() + 15 + around) {
        whole(side);
    } else {
        EXPECT_EQ(frame->frameGeometry().width(), screen.width());
    }
}

INSTANTIATE_TEST_SUITE_P(ConsoleAlone, FrameSize, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(WithChart, FrameSize, ::testing::Values(true));

}  // namespace
