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
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <memory>
#include <string>

namespace herd::test {

class QtHostFixture : public ::testing::Test {
protected:
    // The frame active and the console's window holding the focus: where a
    // user's first keys go.
    void SetUp() override { start(); }

    // The windows made (with the chart when asked), the frame activated and
    // the console's window given the focus.
    void start(bool with_chart = false)
    {
        create_windows(with_chart);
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
    TextWindow* text() { return host->text_window(); }
    // One line written as the run writes it.
    void write(const std::string& line) { console().console_write(line.data(), static_cast<int>(line.size())); }
    // The store's last line; empty when it holds none.
    std::string last_line()
    {
        const LineStore& s = console().store();
        return s.line_count() == 0 ? std::string() : std::string(s.line(s.line_count() - 1));
    }
    // The frame's menu at `i` on the menu bar.
    QMenu* menu(int i) { return host->frame()->menuBar()->actions().at(i)->menu(); }

    std::unique_ptr<QtHost> host;
    ChartWindow* chart = nullptr;  // with_chart only; the frame owns it
};

// Types `path` into an open file dialog's name field, as a user does, and
// accepts it as Return would. QFileDialog::selectFile leaves the field as it
// is while the field has the focus, which it takes a moment after the dialog
// opens, so a test that selected the name could find it still empty. A
// dialog that stays open after that (a name it refused) fails the test and is
// closed, so that the test ends instead of waiting on it.
inline void type_and_accept(QFileDialog* dialog, const QString& path)
{
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (field == nullptr) {
        ADD_FAILURE() << "the file dialog has no name field";
        dialog->reject();
        return;
    }
    field->setText(path);
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, reached as a user would
    if (dialog->isVisible()) {
        ADD_FAILURE() << "the file dialog stayed open for " << path.toStdString();
        dialog->reject();
    }
}

}  // namespace herd::test
