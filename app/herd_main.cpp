// herd: the projection run in its desktop console.
#include "app/held_messages.h"
#include "process/numeric_environment.h"
#include "app/standard_streams.h"
#include "process/program_options.h"
#include "app/qt_translations.h"
#include "app/start_console_host.h"
#include "projection/projection_run.h"

#include <QApplication>

#include <string>

namespace {

using herd::OptionKind;

constexpr herd::OptionFlag CHART{"--chart", "show a Chart window of the table beside the console"};

// Qt's own options are read by QApplication from argv; they are listed here
// so that they are not taken for mistakes.
constexpr herd::ProgramOption OPTIONS[] = {
    {"--help", OptionKind::help, "show this help and exit"},
    {"--version", OptionKind::version, "show the version and exit"},
    CHART,
    {"-platform", OptionKind::foreign_value, {}},
    {"-platformpluginpath", OptionKind::foreign_value, {}},
    {"-platformtheme", OptionKind::foreign_value, {}},
    {"-plugin", OptionKind::foreign_value, {}},
    {"-display", OptionKind::foreign_value, {}},
    {"-geometry", OptionKind::foreign_value, {}},
    {"-qwindowgeometry", OptionKind::foreign_value, {}},
    {"-qwindowicon", OptionKind::foreign_value, {}},
    {"-qwindowtitle", OptionKind::foreign_value, {}},
    {"-name", OptionKind::foreign_value, {}},
    {"-title", OptionKind::foreign_value, {}},
    {"-session", OptionKind::foreign_value, {}},
    {"-style", OptionKind::foreign_value, {}},
    {"-stylesheet", OptionKind::foreign_value, {}},
    {"-reverse", OptionKind::foreign, {}},
    {"-nograb", OptionKind::foreign, {}},
    {"-dograb", OptionKind::foreign, {}},
    {"-sync", OptionKind::foreign, {}},
    {"-widgetcount", OptionKind::foreign, {}},
};

constexpr herd::ProgramDescription PROGRAM = {
    "herd",
    "Project the size of a herd year by year in a console window of its own: the\n"
    "seven answers are typed there and the table is shown there. Qt's standard\n"
    "options (-platform, -display, -style and the like) are accepted as well.\n",
    "Exit status: 0 when the console is closed; 255 after a run-time error report;\n"
    "6 when the windows cannot be created; 7 when the display goes away; 2 for a\n"
    "bad option.\n",
    OPTIONS,
};

// The command line as one string, the program's name quoted when it holds a
// blank, so that the tail is cut from it by the usual rule.
std::string command_line(int argc, char** argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i > 0)
            line += ' ';
        line += (i == 0 && arg.find_first_of(" \t") != std::string::npos) ? '"' + arg + '"' : arg;
    }
    return line;
}

}  // namespace

int main(int argc, char** argv)
{
    herd::open_closed_standard_streams();
    herd::set_numeric_environment();
    // Before QApplication: --help and a bad option need no display.
    const herd::OptionsOutcome options = herd::read_program_options(PROGRAM, argc, argv, stdout, stderr);
    if (!options.run)
        return options.status;
    const std::string tail = herd::command_line_tail(command_line(argc, argv));
    // The desktop hands no show mode over: the default one.
    const Qt::WindowStates show_mode = Qt::WindowNoState;
    herd::HostOptions host_options;
    host_options.chart = options.has(CHART);
    herd::hold_start_up_messages();
    QApplication app(argc, argv);
    herd::pass_on_start_up_messages();
    herd::load_qt_translations();
    const auto run = [](herd::Console& con, herd::RowObserver* rows) { herd::run_projection(con, rows); };
    return herd::start_console_host(run, tail, show_mode, host_options);
}
