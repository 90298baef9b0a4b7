/*
 * Cuts the program's name off a command line and starts the windowed console. The order matters:
 * the console is opened, then the frame, the text window and the optional chart window are made,
 * and only then does the run start, with its windows in place.
 */
#include "start_console_host.h"

#include "chart_window.h"
#include "qt_host.h"

#include <QApplication>

namespace herd {

std::string command_line_tail(std::string_view line)
{
    std::size_t i = 0;
    // For "my prog" a b, with the name quoted, the closing quote is at index 8 and the tail is a
    // b; an unclosed quote gives an empty tail.
    if (!line.empty() && line[0] == '"') {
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
    if (!host->create_frame(show_mode))
        return 6;
    if (!host->create_text_window())
        return 6;
    if (options.chart && !host->create_chart_window())
        return 6;
    host->attend_to_events();
    if (run)
        run(host->console(), host->chart_window());
    host->console().wait_for_close(0);
}

}  // namespace herd
