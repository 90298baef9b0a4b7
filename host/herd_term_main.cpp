// herd-term: the projection run on standard input and output.
#include "console/console.h"
#include "host/numeric_environment.h"
#include "host/term_host.h"
#include "projection/projection_run.h"

#include <cstdio>

int main()
{
    herd::set_numeric_environment();
    herd::TermHost host(stdin, stdout, stderr);
    herd::Console console(host);
    if (!console.open())
        return 0;
    herd::run_projection(console);
}
