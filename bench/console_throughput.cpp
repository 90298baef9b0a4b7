// Lines a second through console_write on the real window, the cost of one
// full paint with an empty and with a full store, and the peak memory.
// Run under a display: xvfb-run -a build/bench/console_throughput
#include "app/start_console_host.h"
#include "frame/main_window.h"
#include "frame/qt_host.h"
#include "qt_console/text_window.h"
#include "tests/support/paint_counter.h"

#include <QApplication>
#include <QTest>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace herd;
using Clock = std::chrono::steady_clock;

namespace {

std::unique_ptr<QtHost> make_host()
{
    auto host = std::make_unique<QtHost>();
    if (!host->console().open() || herd::create_windows(*host, Qt::WindowNoState) != 0)
        return nullptr;
    if (!QTest::qWaitForWindowExposed(host->frame()))
        return nullptr;
    QTest::qWait(50);
    return host;
}

// A table row as the run writes it: 44 characters and CR LF.
void write_rows(Console& c, int n)
{
    char row[64];
    for (int i = 1; i <= n; ++i) {
        const int len = std::snprintf(row, sizeof row, "%11d%11d%11d%11d\r\n", i, i * 3, i * 2, i * 5);
        c.console_write(row, len);
    }
}

// Milliseconds of one synchronous full paint of the text, the best of many.
double paint_ms(TextWindow* w)
{
    double best = 1e9;
    for (int i = 0; i < 50; ++i) {
        const auto t0 = Clock::now();
        w->viewport()->repaint();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return best;
}

double run(int rows, double* paint_full, int* paints)
{
    auto host = make_host();
    if (!host)
        return -1;
    herd::test::PaintCounter counter(host->text_window()->viewport());
    const auto t0 = Clock::now();
    write_rows(host->console(), rows);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    // Until the last line is on screen.
    QTest::qWait(40);
    *paints = counter.paints;
    if (paint_full)
        *paint_full = paint_ms(host->text_window());
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

    double empty_paint = 0;
    double screen_paint = 0;
    {
        auto host = make_host();
        if (!host) {
            std::fprintf(stderr, "no window\n");
            return 1;
        }
        empty_paint = paint_ms(host->text_window());
        write_rows(host->console(), host->console().rows_fit());
        QTest::qWait(40);
        screen_paint = paint_ms(host->text_window());
    }

    for (int rows : {6000, 32767}) {
        double full_paint = 0;
        int paints = 0;
        const double s = run(rows, &full_paint, &paints);
        std::printf("%6d rows: %.3f s %.0f lines/s, %d paints; full paint %.3f ms\n", rows, s,
                    rows / s, paints, full_paint);
    }
    std::printf("empty-store paint %.3f ms, one-screenful paint %.3f ms\n", empty_paint, screen_paint);

    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak RSS %ld KiB\n", ru.ru_maxrss);
    return 0;
}
