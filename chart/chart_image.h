// The chart as an image file: a PNG at the screen's pixels, or an SVG sized
// in pixels as the window is, written whole or not at all through the
// console's safe save. The window hands over how it paints itself, so the
// file shows exactly what the screen does.
#pragma once

#include "chart/chart_data.h"

#include <QSize>
#include <QString>

#include <functional>

class QPainter;

namespace herd {

struct ChartPicture {
    QSize size;                // logical pixels
    double pixel_ratio = 1.0;  // the screen's device pixels per logical one
    int dpi = 96;              // the window's logical resolution, for the SVG's text
    QString description;       // the SVG's description
    std::function<void(QPainter&)> paint;
};

// False with `error` set when the image could not be drawn or written.
bool write_chart_image(const QString& path, ImageFormat format, const ChartPicture& picture, QString* error);

}  // namespace herd
