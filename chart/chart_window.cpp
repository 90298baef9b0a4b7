#include "chart/chart_window.h"

#include "frame/save_dialog.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <vector>

namespace herd {

namespace {

// One display frame, as for the console's text window.
constexpr int PAINT_INTERVAL_MS = 16;
constexpr qint64 PAINT_SHARE_INVERSE = 30;
// Even a very slow paint leaves the chart at four frames a second.
constexpr int MAX_PAINT_INTERVAL_MS = 250;
// The count axis runs from 1 to 2^31, just past the largest 32-bit count.
constexpr double COUNT_AXIS_BITS = 31.0;
// A run this short still gets a year axis of some length.
constexpr double MIN_YEAR_AXIS = 10.0;
constexpr int DECADES = 9;  // 10^9 is the last decade below 2^31

const char* const SERIES_NAMES[SERIES_COUNT] = {"females", "males", "total"};
constexpr Series ALL_SERIES[SERIES_COUNT] = {Series::females, Series::males, Series::total};

QString decade_label(int k)
{
    static const char16_t* const SUPERSCRIPT = u"\u2070\u00B9\u00B2\u00B3\u2074\u2075\u2076\u2077\u2078\u2079";
    if (k == 0)
        return QStringLiteral("1");
    if (k == 1)
        return QStringLiteral("10");
    return QStringLiteral("10") + QChar(SUPERSCRIPT[k]);
}

// A step of 1, 2 or 5 times a power of ten, at least `least`.
double nice_step(double least)
{
    double unit = 1;
    while (unit * 10 <= least)
        unit *= 10;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * unit >= least)
            return m * unit;
    return 10 * unit;
}

const QString VORL = QStringLiteral("VORL");

// Females and males are close to equal in many herds: the wider females band
// drawn first still shows on both sides of the males line over it.
double line_width(Series s)
{
    return s == Series::females ? 4.0 : 2.0;
}

// A wide line is drawn as thin ones side by side: Qt strokes a pen wider
// than one pixel as an outline to fill, several times dearer per column,
// and a long run paints its chart up to sixty times a second.
void draw_band(QPainter& p, const QPolygonF& run, double width)
{
    const int copies = static_cast<int>(width);
    for (int i = 0; i < copies; ++i) {
        const double dy = i - (copies - 1) / 2.0;
        if (run.size() == 1)
            p.drawPoint(run.front() + QPointF(0, dy));
        else
            p.drawPolyline(run.translated(0, dy));
    }
}

}  // namespace

ChartWindow::ChartWindow(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 120);
    paint_timer_.setSingleShot(true);
    paint_timer_.setInterval(PAINT_INTERVAL_MS);
    connect(&paint_timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

QColor ChartWindow::colour(Series s)
{
    switch (s) {
    case Series::females: return QColor(0xC0, 0x20, 0x20);
    case Series::males: return QColor(0x20, 0x50, 0xD0);
    case Series::total: return QColor(0x10, 0x90, 0x30);
    }
    return Qt::black;
}

void ChartWindow::row(std::int32_t year, std::int32_t females, std::int32_t males, std::int32_t total)
{
    data_.add_row(year, females, males, total);
    // Never restarted: a steady stream of rows must still paint every frame.
    if (!paint_timer_.isActive())
        paint_timer_.start();
}

QRectF ChartWindow::plot_rect() const
{
    // Asked for once per bucket while painting: measured again only when
    // the size or the font has changed.
    if (plot_size_ != size()) {
        const QFontMetricsF fm(font());
        const double left = fm.horizontalAdvance(decade_label(DECADES)) + 10;
        const double bottom = fm.height() + 8;
        plot_ = QRectF(left, 8, std::max(1.0, width() - left - 14), std::max(1.0, height() - 8 - bottom));
        plot_size_ = size();
    }
    return plot_;
}

void ChartWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        plot_size_ = QSize();
    QWidget::changeEvent(event);
}

double ChartWindow::year_axis_end() const
{
    return std::max(MIN_YEAR_AXIS, static_cast<double>(data_.last_year()));
}

double ChartWindow::x_of_year(double year) const
{
    const QRectF plot = plot_rect();
    return plot.left() + (year - 1) / (year_axis_end() - 1) * plot.width();
}

double ChartWindow::y_of_count(double count) const
{
    const QRectF plot = plot_rect();
    return plot.bottom() - std::log2(std::max(1.0, count)) / COUNT_AXIS_BITS * plot.height();
}

std::optional<double> ChartWindow::mark_x() const
{
    if (data_.first_untrue_year() == 0)
        return std::nullopt;
    return x_of_year(data_.first_untrue_year());
}

QRectF ChartWindow::legend_rect() const
{
    const QFontMetricsF fm(font());
    const double value_width = fm.horizontalAdvance(QStringLiteral("-2147483648"));
    const double name_width = fm.horizontalAdvance(QStringLiteral("females"));
    const QRectF plot = plot_rect();
    return QRectF(plot.left() + 6, plot.top() + 4, 6 + 18 + 6 + name_width + 10 + value_width + 6,
                  (SERIES_COUNT + 1) * fm.height() + 8);
}

void ChartWindow::paintEvent(QPaintEvent*)
{
    paint_timer_.stop();
    QElapsedTimer clock;
    clock.start();
    {
        QPainter p(this);
        paint_chart(p);
    }
    // The chart must not take over the run's time, on a slow machine or in
    // a large window: between two paints it waits thirty times what the last
    // one cost (the pixels' way to the screen comes on top), and otherwise
    // one display frame.
    const qint64 wait_ms = clock.nsecsElapsed() * PAINT_SHARE_INVERSE / 1000000;
    paint_timer_.setInterval(static_cast<int>(std::clamp<qint64>(wait_ms, PAINT_INTERVAL_MS, MAX_PAINT_INTERVAL_MS)));
}

void ChartWindow::paint_chart(QPainter& p) const
{
    p.fillRect(rect(), Qt::white);
    p.setFont(font());
    const QRectF plot = plot_rect();
    draw_axes(p, plot);
    p.save();
    p.setClipRect(plot.adjusted(-2, -2, 2, 2));
    p.setRenderHint(QPainter::Antialiasing);
    for (Series s : ALL_SERIES)
        draw_series(p, s);
    p.restore();
    draw_mark(p, plot);
    draw_legend(p);
}

void ChartWindow::draw_axes(QPainter& p, const QRectF& plot) const
{
    const QFontMetricsF fm(font());
    const QColor grid(0xE4, 0xE4, 0xE4);
    const QColor ink(0x40, 0x40, 0x40);

    for (int k = 0; k <= DECADES; ++k) {
        const double y = y_of_count(std::pow(10.0, k));
        p.setPen(grid);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(ink);
        const QRectF label(0, y - fm.height() / 2, plot.left() - 5, fm.height());
        p.drawText(label, Qt::AlignRight | Qt::AlignVCenter, decade_label(k));
    }

    // Year ticks far enough apart for their labels.
    const double end = year_axis_end();
    const double label_width = fm.horizontalAdvance(QString::number(static_cast<qint64>(end))) + 16;
    const double per_pixel = (end - 1) / plot.width();
    const double step = nice_step(std::max(1.0, label_width * per_pixel));
    for (double year = step; year <= end; year += step) {
        const double x = x_of_year(year);
        p.setPen(grid);
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(ink);
        const QString text = QString::number(static_cast<qint64>(year));
        const double w = fm.horizontalAdvance(text);
        p.drawText(QRectF(x - w / 2 - 2, plot.bottom() + 3, w + 4, fm.height()), Qt::AlignCenter, text);
    }

    p.setPen(ink);
    p.drawRect(plot);
}

void ChartWindow::draw_series(QPainter& p, Series s) const
{
    // Buckets that fall into the same pixel column are drawn as one: the
    // line enters the column at the count of its first year, spans its
    // lowest and highest count and leaves at its last, so the shape is right
    // at any number of years per column. A year that cannot be drawn breaks
    // the line into runs.
    std::vector<QPolygonF> runs;
    QPolygonF run;
    const auto add = [&run](QPointF pt) {
        if (run.isEmpty() || run.back() != pt)
            run.append(pt);
    };
    const auto end_run = [&] {
        if (!run.isEmpty())
            runs.push_back(std::move(run));
        run = QPolygonF();
    };

    const std::int64_t per_bucket = data_.years_per_bucket();
    bool have_column = false;
    int column = 0;
    Span acc;
    const auto flush = [&] {
        const double x = column + 0.5;
        if (acc.first == 0)
            end_run();
        if (!acc.empty()) {
            if (acc.first > 0)
                add(QPointF(x, y_of_count(acc.first)));
            const bool rising = acc.first <= acc.last;
            add(QPointF(x, y_of_count(rising ? acc.low : acc.high)));
            add(QPointF(x, y_of_count(rising ? acc.high : acc.low)));
            if (acc.last > 0)
                add(QPointF(x, y_of_count(acc.last)));
        }
        if (acc.last == 0)
            end_run();
    };

    for (int b = 0; b < data_.bucket_count(); ++b) {
        const std::int64_t first_year = b * per_bucket + 1;
        const std::int64_t last_year = std::min<std::int64_t>(first_year + per_bucket - 1, data_.last_year());
        const int col = static_cast<int>(std::floor(x_of_year(0.5 * static_cast<double>(first_year + last_year))));
        const Span& sp = data_.span(s, b);
        if (have_column && col == column) {
            acc.last = sp.last;
            if (!sp.empty()) {
                acc.low = acc.empty() ? sp.low : std::min(acc.low, sp.low);
                acc.high = std::max(acc.high, sp.high);
            }
            continue;
        }
        if (have_column)
            flush();
        have_column = true;
        column = col;
        acc = sp;
    }
    if (have_column)
        flush();
    end_run();

    p.setPen(QPen(colour(s), 1));
    for (const QPolygonF& r : runs)
        draw_band(p, r, line_width(s));
}

void ChartWindow::draw_mark(QPainter& p, const QRectF& plot) const
{
    const auto x = mark_x();
    if (!x)
        return;
    QPen pen(QColor(0x50, 0x50, 0x50), 1, Qt::DashLine);
    p.setPen(pen);
    p.drawLine(QPointF(*x, plot.top()), QPointF(*x, plot.bottom()));

    const QFontMetricsF fm(font());
    const QString text = QStringLiteral("untrue counts from year %1").arg(data_.first_untrue_year());
    const double w = fm.horizontalAdvance(text) + 8;
    // At the foot of the plot, where growing counts leave room: right of the
    // mark when it fits, else left of it.
    const double left = *x + 4 + w <= plot.right() ? *x + 4 : std::max(plot.left(), *x - 4 - w);
    const QRectF box(left, plot.bottom() - fm.height() - 6, w, fm.height() + 2);
    p.fillRect(box, QColor(255, 255, 255, 220));
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.drawText(box, Qt::AlignCenter, text);
}

void ChartWindow::draw_legend(QPainter& p) const
{
    const QFontMetricsF fm(font());
    const QRectF box = legend_rect();
    p.fillRect(box, QColor(255, 255, 255, 230));
    p.setPen(QColor(0xB0, 0xB0, 0xB0));
    p.drawRect(box);

    const auto& latest = data_.latest_row();
    const bool any = data_.last_year() > 0;
    const double line_h = fm.height();
    double y = box.top() + 4;
    p.setPen(Qt::black);
    p.drawText(QRectF(box.left() + 6, y, box.width() - 12, line_h), Qt::AlignLeft | Qt::AlignVCenter,
               any ? QStringLiteral("year %1").arg(latest[0]) : QStringLiteral("year"));
    for (int s = 0; s < SERIES_COUNT; ++s) {
        y += line_h;
        const double mid = y + line_h / 2;
        const double w = line_width(ALL_SERIES[s]);
        p.fillRect(QRectF(box.left() + 6, mid - w / 2, 18, w), colour(ALL_SERIES[s]));
        p.setPen(Qt::black);
        const QRectF text(box.left() + 30, y, box.width() - 36, line_h);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(SERIES_NAMES[s]));
        // The row's number as the table shows it, greyed once it is no count.
        if (!any)
            continue;
        p.setPen(data_.ended(ALL_SERIES[s]) ? QColor(0x90, 0x90, 0x90) : QColor(Qt::black));
        p.drawText(text, Qt::AlignRight | Qt::AlignVCenter, QString::number(latest[s + 1]));
    }
}

bool ChartWindow::save_image(const QString& path, QString* error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    bool drawn = false;
    if (QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size());
        svg.setViewBox(rect());
        svg.setTitle(QStringLiteral("Chart"));
        QPainter p;
        if (p.begin(&svg)) {
            paint_chart(p);
            drawn = p.end();
        }
    } else {
        QImage image(size() * devicePixelRatio(), QImage::Format_RGB32);
        image.setDevicePixelRatio(devicePixelRatio());
        {
            QPainter p(&image);
            paint_chart(p);
        }
        drawn = image.save(&file, "PNG");
    }
    if (!drawn) {
        *error = file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("The image could not be written.");
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

void ChartWindow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* save = menu.addAction(QStringLiteral("Save Image As..."));
    if (menu.exec(event->globalPos()) == save)
        save_image_as();
}

void ChartWindow::save_image_as()
{
    const QString png = QStringLiteral("PNG Image (*.png)");
    const QString svg = QStringLiteral("SVG Image (*.svg)");
    QFileDialog dialog(this);
    set_up_save_dialog(dialog, {png, svg}, QStringLiteral("png"), {});
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog, svg](const QString& f) { dialog.setDefaultSuffix(f == svg ? QStringLiteral("svg") : QStringLiteral("png")); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    QString error;
    if (!save_image(path, &error))
        QMessageBox(QMessageBox::Warning, VORL, QStringLiteral("Cannot save %1: %2").arg(path, error), QMessageBox::Ok, this).exec();
}

// ---------------------------------------------------------------------------

ChartSubWindow::ChartSubWindow(QWidget* parent) : UnclosableSubWindow(parent), chart_(new ChartWindow(this))
{
    setWidget(chart_);
    setWindowTitle(QStringLiteral("Chart"));
}

}  // namespace herd
