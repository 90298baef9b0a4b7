// The chart's cost: folding a row in, and one paint of a full chart (every
// bucket in use) at the window's size, on whatever display Qt is given
// (QT_QPA_PLATFORM=offscreen is enough). A timed run that prints its figures.
#include "chart/chart_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    herd::ChartWindow chart;
    chart.resize(418, 272);  // the client part of a 420 x 300 sub-window

    constexpr int ROWS = 1000000;
    QElapsedTimer clock;
    clock.start();
    for (int y = 1; y <= ROWS; ++y)
        chart.add_row(y, y, y / 2 + 1, y + y / 2 + 1, true);
    const double fold_ns = static_cast<double>(clock.nsecsElapsed()) / ROWS;

    QImage image(chart.size(), QImage::Format_RGB32);
    constexpr int PAINTS = 200;
    clock.restart();
    for (int i = 0; i < PAINTS; ++i)
        chart.render(&image);
    const double paint_ms = static_cast<double>(clock.nsecsElapsed()) / PAINTS / 1e6;

    std::printf("fold one row: %.1f ns (over %d rows)\n", fold_ns, ROWS);
    std::printf("paint a full chart (%d buckets, %dx%d): %.3f ms\n", chart.data().bucket_count(), chart.width(),
                chart.height(), paint_ms);
    return 0;
}
