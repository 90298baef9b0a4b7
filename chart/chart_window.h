// The "Chart" window of herd --chart: females, males and total against the
// year on a logarithmic count axis, drawn from the rows as the run writes
// them, with the first year whose row holds an untrue count marked.
#pragma once

#include "frame/unclosable_sub_window.h"
#include "chart/chart_data.h"
#include "projection/row_observer.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <optional>

class QPainter;

namespace herd {

class ChartWindow : public QWidget, public RowObserver {
    Q_OBJECT
public:
    explicit ChartWindow(QWidget* parent = nullptr);

    // The run's rows. Each is folded into the data at once; the window is
    // painted when the paint timer fires, so a burst of rows within one
    // display frame costs one paint.
    void row(std::int32_t year, std::int32_t females, std::int32_t males, std::int32_t total) override;

    const ChartData& data() const { return data_; }
    static QColor colour(Series s);

    // Where things are drawn at the window's present size.
    QRectF plot_rect() const;
    QRectF legend_rect() const;
    double x_of_year(double year) const;
    double y_of_count(double count) const;
    // The x of the untrue-count mark, while there is one.
    std::optional<double> mark_x() const;

    // The chart as a PNG or SVG file, chosen by the path's suffix (".svg"
    // gives SVG, anything else PNG). Written whole or not at all; false with
    // `error` set when it could not be.
    bool save_image(const QString& path, QString* error) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void paint_chart(QPainter& p) const;
    void draw_axes(QPainter& p, const QRectF& plot) const;
    void draw_series(QPainter& p, Series s) const;
    void draw_mark(QPainter& p, const QRectF& plot) const;
    void draw_legend(QPainter& p) const;
    void save_image_as();
    double year_axis_end() const;

    ChartData data_;
    QTimer paint_timer_;
    mutable QRectF plot_;
    mutable QSize plot_size_;  // the size plot_ was measured for
};

// The sub-window around it: like the console's, closed only with the frame,
// since the run writes its rows into the chart until the process ends.
class ChartSubWindow : public UnclosableSubWindow {
    Q_OBJECT
public:
    // The chart's size when it is first shown: as tall as the console
    // beside it.
    static constexpr QSize START_SIZE{420, 300};

    explicit ChartSubWindow(QWidget* parent = nullptr);
    ChartWindow* chart() const { return chart_; }

    // Cascade gives every window its size hint: the chart comes back at its
    // start size, not the few pixels of its minimum, which would vanish
    // under the console.
    QSize sizeHint() const override { return START_SIZE; }

protected:
    // Tab and Shift+Tab are typed into the console, like every other key
    // given to the chart (or to the chart window inside, which asks here):
    // there is nothing to move the keyboard to.
    bool focusNextPrevChild(bool) override { return false; }

private:
    ChartWindow* chart_;
};

}  // namespace herd
