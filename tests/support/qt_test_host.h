// The widget tests' common start: a fresh QtHost with its frame and the
// console's window made as start-up makes them, on the offscreen platform.
#pragma once

#include "app/start_console_host.h"
#include "chart/chart_window.h"
#include "frame/main_window.h"
#include "frame/qt_host.h"
#include "qt_console/text_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <memory>

namespace herd::test {

class QtHostFixture : public ::testing::Test {
protected:
    // The frame active and the console's window holding the focus: where a
    // user's first keys go.
    void SetUp() override
    {
        create_windows();
        if (HasFatalFailure())
            return;
        activate_frame();
        if (HasFatalFailure())
            return;
        host->text_window()->setFocus();
        QCoreApplication::processEvents();
    }

    // The frame and the console's window, the chart window too when asked;
    // nothing activated or waited for.
    void create_windows(bool with_chart = false)
    {
        host = std::make_unique<QtHost>();
        ASSERT_TRUE(host->console().open());
        HostOptions options;
        options.chart = with_chart;
        ASSERT_EQ(herd::create_windows(*host, Qt::WindowNoState, options, &chart), 0);
    }

    void activate_frame()
    {
        host->frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host->frame()));
    }

    Console& console() { return host->console(); }

    std::unique_ptr<QtHost> host;
    ChartWindow* chart = nullptr;  // with_chart only; the frame owns it
};

}  // namespace herd::test
