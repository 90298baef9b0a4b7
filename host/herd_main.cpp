// herd: the projection run in its desktop console.
#include "host/numeric_environment.h"
#include "host/program_options.h"
#include "host/start_console_host.h"
#include "projection/projection_run.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using herd::OptionKind;

// Qt's own options are read by QApplication from argv; they are listed here
// so that they are not taken for mistakes.
constexpr herd::ProgramOption OPTIONS[] = {
    {"--help", OptionKind::help, "show this help and exit"},
    {"--version", OptionKind::version, "show the version and exit"},
    {"--chart", OptionKind::flag, "show a Chart window of the table beside the console"},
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
    "6 when the windows cannot be created; 2 for a bad option.\n",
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

// Qt's messages while QApplication is being made. A platform Qt cannot start
// (no X display to connect to, a Wayland session without Qt's Wayland plugin)
// ends in Qt's fatal message, which aborts the process. Taken here instead,
// the start-up ends with the status for windows that cannot be created, no
// message box, and one line for the user, who otherwise has nothing to go on;
// the messages of a start-up that succeeds are passed on as they came.
struct HeldMessage {
    QtMsgType type;
    // Qt's context strings are literals of its own, alive for the whole run.
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

struct StartUpMessages {
    QtMessageHandler qt_handler = nullptr;
    std::mutex lock;
    std::vector<HeldMessage> held;
};

StartUpMessages start_up;

// The display named by Qt's X11 plugin when it could not connect, if it said
// so; empty when no display was named at all.
std::optional<QString> unreachable_display()
{
    const QLatin1String prefix("could not connect to display");
    const std::lock_guard<std::mutex> guard(start_up.lock);
    for (const HeldMessage& m : start_up.held)
        if (m.category && std::strcmp(m.category, "qt.qpa.xcb") == 0 && m.text.startsWith(prefix))
            return m.text.mid(prefix.size()).trimmed();
    return std::nullopt;
}

void hold_start_up_message(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        if (const std::optional<QString> display = unreachable_display(); !display)
            std::fprintf(stderr, "herd: cannot open a display: %s\n",
                         text.section(QLatin1Char('\n'), 0, 0).toLocal8Bit().constData());
        else if (display->isEmpty())
            std::fprintf(stderr, "herd: no display to open (DISPLAY is not set)\n");
        else
            std::fprintf(stderr, "herd: cannot open display %s\n", display->toLocal8Bit().constData());
        std::fflush(stderr);
        std::_Exit(6);
    }
    const std::lock_guard<std::mutex> guard(start_up.lock);
    start_up.held.push_back({type, context.file, context.line, context.function, context.category, text});
}

void pass_on_start_up_messages()
{
    qInstallMessageHandler(start_up.qt_handler);
    const std::lock_guard<std::mutex> guard(start_up.lock);
    for (const HeldMessage& m : start_up.held) {
        const QMessageLogContext context(m.file, m.line, m.function, m.category);
        if (start_up.qt_handler)
            start_up.qt_handler(m.type, context, m.text);
        else
            std::fprintf(stderr, "%s\n", m.text.toLocal8Bit().constData());
    }
    start_up.held.clear();
}

}  // namespace

int main(int argc, char** argv)
{
    herd::set_numeric_environment();
    // Before QApplication: --help and a bad option need no display.
    const herd::OptionsOutcome options = herd::read_program_options(PROGRAM, argc, argv, stdout, stderr);
    if (!options.run)
        return options.status;
    const std::string tail = herd::command_line_tail(command_line(argc, argv));
    // The desktop hands no show mode over: the default one.
    const Qt::WindowStates show_mode = Qt::WindowNoState;
    herd::HostOptions host_options;
    host_options.chart = options.has("--chart");
    start_up.qt_handler = qInstallMessageHandler(hold_start_up_message);
    QApplication app(argc, argv);
    pass_on_start_up_messages();
    const auto run = [](herd::Console& con, herd::RowObserver* rows) { herd::run_projection(con, rows); };
    return herd::start_console_host(run, tail, show_mode, host_options);
}
