// Prints the growth figures of every pair of female-calf ages and a spread
// of triples as herd-term --summary words them, one set a line: built as
// the machine's own program and as a 32-bit x87 one, whose lines must be the
// same.
#include "process/numeric_environment.h"
#include "projection/figure_text.h"
#include "projection/growth_figures.h"

#include <cstdint>
#include <cstdio>
#include <string>

int main()
{
    herd::set_numeric_environment();
    for (std::int32_t a = 1; a <= 200; ++a)
        for (std::int32_t b = a; b <= 200; ++b)
            for (std::int32_t c = b; c <= 200; ++c) {
                if (c != b && (a * 7919 + b * 104729 + c * 31) % 211 != 0)
                    continue;
                const std::int32_t ages[3] = {a, b, c};
                const herd::GrowthFigures g = herd::growth_figures(ages);
                const std::string line = std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) +
                                         " " + herd::figure_text(g.precise_growth_rate) + " " +
                                         (g.precise_doubling_time ? herd::figure_text(*g.precise_doubling_time) : "") +
                                         " " + herd::figure_text(g.precise_generation_time.value()) + "\n";
                std::fputs(line.c_str(), stdout);
            }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
