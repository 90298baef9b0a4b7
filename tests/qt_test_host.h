// The widget tests' common start: a fresh QtHost with its frame and the
// console's window made as start-up makes them, on the offscreen platform.
#pragma once

#include "host/main_window.h"
#include "host/qt_host.h"
#include "host/text_window.h"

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
        ASSERT_TRUE(host->create_frame(Qt::WindowNoState));
        ASSERT_TRUE(host->create_text_window());
        if (with_chart) {
            ASSERT_TRUE(host->create_chart_window());
        }
    }

    void activate_frame()
    {
        host->frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host->frame()));
    }

    Console& console() { return host->console(); }

    std::unique_ptr<QtHost> host;
};

}  // namespace herd::test
