/*
 * Brings the windowed console up step by step and then hands control to the run. The line store is
 * opened first, then the frame, the text window and the optional chart are made, and the ways to
 * close from outside are connected before the run starts, since it is not expected to return. A
 * failure on the way to the finished windows ends the start-up with a status for the process.
 */
#include "app/start_console_host.h"

#include "app/close_signals.h"
#include "chart/chart_window.h"
#include "frame/main_window.h"
#include "frame/qt_host.h"
#include "qt_console/text_window.h"

#include <QApplication>
#include <QSessionManager>

#include <new>

namespace herd {

std::string command_line_tail(std::string_view line)
{
    std::size_t i = 0;
    if (!line.empty() && line[0] == '"') {
        // For the line "a b" x, quotes included, the closing quote is at index 4, i becomes 5 and
        // the blank loop moves it to 6, which leaves x. Without a closing quote the tail is empty.
        const std::size_t close = line.find('"', 1);
        i = close == std::string_view::npos ? line.size() : close + 1;
    } else {
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    return std::string(line.substr(i));
}

namespace {

// A desktop session that ends asks first: the save prompt when the text is
// unsaved, and Cancel there cancels the logout where the session manager
// lets us ask at all.
void close_on_session_end(QtHost& host)
{
    // The host is captured by reference and must outlive this connection; start_console_host never
    // deletes the one it makes.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [&host](QSessionManager& manager) {
        if (manager.allowsInteraction()) {
            const bool go_on = host.console().confirm_session_end();
            manager.release();
            if (!go_on)
                manager.cancel();
        }
    });
}

}  // namespace

int create_windows(QtHost& host, Qt::WindowStates show_mode, const HostOptions& options, ChartWindow** chart)
{
    if (!host.create_frame(show_mode))
        return 6;
    if (!host.create_text_window())
        return 6;
    if (options.chart) {
        try {
            auto* sub = new ChartSubWindow;
            host.frame()->add_side_window(sub);
            if (chart)
                *chart = sub->chart();
        } catch (const std::bad_alloc&) {
            return 6;
        }
    }
    return 0;
}

int start_console_host(const RunEntry& run, const std::string& /*command_tail*/, Qt::WindowStates show_mode,
                       const HostOptions& options)
{
    // Lives until the process ends: the run never comes back here.
    static QtHost* host = nullptr;
    host = new QtHost;
    if (!host->console().open())
        return 0;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 0;
    ChartWindow* chart = nullptr;
    if (const int status = create_windows(*host, show_mode, options, &chart); status != 0)
        return status;
    close_on_signals(host->frame());
    close_on_session_end(*host);
    host->text_window()->hold_first_picture();
    host->attend_to_events();
    if (run)
        run(host->console(), chart);
    // Reached when `run` is empty, which would throw if called, or when it returns. No return
    // statement follows, so this call must not come back.
    host->console().wait_for_close(0);
}

}  // namespace herd
