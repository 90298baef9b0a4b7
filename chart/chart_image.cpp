/*
 * Renders the chart into memory first and turns to the target file only once drawing has
 * succeeded, so a failed drawing never opens it. Both formats run the same paint callback, on an
 * SVG generator or on a raster image. SVG bytes then get their size rewritten before everything
 * goes out through SaveFile, whose commit result becomes the error text.
 */
#include "chart/chart_image.h"

#include "console/save_file.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>

namespace herd {

namespace {

bool draw(QBuffer& buffer, ImageFormat format, const ChartPicture& picture)
{
    if (format == ImageFormat::svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(picture.size);
        svg.setViewBox(QRect(QPoint(0, 0), picture.size));
        // Text is laid out with the window's own metrics; the SVG gets the
        // same pixel size for it, whatever resolution it assumes.
        svg.setResolution(picture.dpi);
        svg.setTitle(QStringLiteral("Chart"));
        svg.setDescription(picture.description);
        QPainter p;
        if (!p.begin(&svg))
            return false;
        picture.paint(p);
        // Ending the painter is what makes the generator write the document into the buffer.
        return p.end();
    }
    // A size of 800x600 at ratio 1.5 gives 1200x900 pixels, while paint still works in logical
    // coordinates. The image starts uninitialised, so paint must cover all of it.
    QImage image(picture.size * picture.pixel_ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(picture.pixel_ratio);
    {
        // Scoped so that painting has ended before the image is saved.
        QPainter p(&image);
        picture.paint(p);
    }
    return image.save(&buffer, "PNG");
}

// Sized in pixels as on screen, not in millimetres at an assumed resolution.
void size_in_pixels(QByteArray& svg, QSize size)
{
    static const QRegularExpression mm(QStringLiteral("<svg([^>]*) width=\"[^\"]*\" height=\"[^\"]*\""));
    const QString head = QString::fromUtf8(svg.left(1024));
    const QRegularExpressionMatch m = mm.match(head);
    if (!m.hasMatch())
        return;
    const QString sized =
        QStringLiteral("<svg%1 width=\"%2px\" height=\"%3px\"").arg(m.captured(1)).arg(size.width()).arg(size.height());
    // The match offsets count UTF-16 units but are used as byte offsets, which agree only while
    // everything up to the height attribute is ASCII.
    svg.replace(m.capturedStart(0), m.capturedLength(0), sized.toUtf8());
}

}  // namespace

bool write_chart_image(const QString& path, ImageFormat format, const ChartPicture& picture, QString* error)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!draw(buffer, format, picture)) {
            *error = QStringLiteral("the image could not be drawn");
            return false;
        }
    }
    if (format == ImageFormat::svg)
        size_in_pixels(bytes, picture.size);

    SaveFile file;
    if (!file.open(QFile::encodeName(path).toStdString())) {
        *error = QStringLiteral("cannot create file");
        return false;
    }
    file.write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    switch (file.commit()) {
    case SaveFile::Result::saved: return true;
    case SaveFile::Result::cannot_create: *error = QStringLiteral("cannot create file"); return false;
    case SaveFile::Result::write_failed: *error = QStringLiteral("I/O error while writing file"); return false;
    }
    return false;
}

}  // namespace herd
