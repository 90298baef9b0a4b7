// The transcript the desktop program saves for a dialogue, written by the
// console's own code: the answers are typed key by key into the console's
// window, as the frame's text window hands keys over, then File, Save As...
// saves it. The page's end-to-end tests compare its download with this.
//
//   desktop_transcript OUT AHEAD ANSWER...
// AHEAD: how many of the answers are typed ahead, before the run has begun
// (pending at the first point where the console attends to its events).
#include "console/console.h"
#include "projection/projection_run.h"
#include "tests/support/scripted_host.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT AHEAD ANSWER...\n", argv[0]);
        return 2;
    }
    herd::test::ScriptedHost host;
    const int ahead = std::atoi(argv[2]);
    for (int i = 3; i < argc; ++i)
        host.type_line(argv[i], i - 3 < ahead);
    host.command(herd::Command::save_as);
    host.path_answers.push_back(std::string(argv[1]));
    host.close();
    try {
        herd::run_projection(host.console);
    } catch (const herd::test::ProcessEnded& end) {
        if (!host.notices.empty()) {
            std::fprintf(stderr, "%s\n", host.notices.front().c_str());
            return 1;
        }
        return end.status == 0 ? 0 : 1;
    }
    return 1;
}
