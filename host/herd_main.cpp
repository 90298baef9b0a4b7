// herd: the projection run in its desktop console.
#include "host/numeric_environment.h"
#include "host/start_console_host.h"
#include "projection/projection_run.h"

#include <QApplication>

#include <string>

namespace {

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
    herd::set_numeric_environment();
    const std::string tail = herd::command_line_tail(command_line(argc, argv));
    // The desktop hands no show mode over: the default one.
    const Qt::WindowStates show_mode = Qt::WindowNoState;
    QApplication app(argc, argv);
    return herd::start_console_host(herd::run_projection, tail, show_mode);
}
