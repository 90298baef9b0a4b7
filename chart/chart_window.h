// The "Chart" window of herd --chart: females, males and total against the
// year on a logarithmic count axis, drawn from the rows as the run writes
// them, with the first year whose row is not exact marked.
#pragma once

#include "frame/unclosable_sub_window.h"
#include "chart/chart_data.h"
#include "projection/row_observer.h"

#include <QColor>
#include <QPolygonF>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;

namespace herd {

class ChartWindow : public QWidget, public RowObserver {
    Q_OBJECT
public:
    explicit ChartWindow(QWidget* parent = nullptr);

    // The run's rows. Each is folded into the data at once; the window is
    // painted (and its description for a screen reader renewed) when the
    // paint timer fires, so a burst of rows within one display frame costs
    // one paint. `exact` is the model's report for the row.
    void add_row(std::int32_t year, std::int32_t females, std::int32_t males, std::int32_t total, bool exact);

    // From the run: the answers give the growth for the legend; the table
    // starts afresh; its rows come with the model's report.
    void answers_given(const RunAnswers& answers) override;
    void table_begins() override;
    void table_row(const TableRow& r) override;

    // The herd's growth rate (the dominant eigenvalue) and doubling time in
    // years (none when the herd does not grow), shown in the legend.
    void set_growth(double growth_rate, std::optional<double> doubling_time);

    const ChartData& data() const { return data_; }
    static QColor colour(Series s);

    // Where things are drawn at the window's present size and font.
    QRectF plot_rect() const;
    // The legend, above the plot: never over the data.
    QRectF legend_rect() const;
    double x_of_year(double year) const;
    double y_of_count(double count) const;
    // The x of the untrue-count mark, while there is one.
    std::optional<double> mark_x() const;
    // The lines drawn for a series, in the window's coordinates: one
    // polyline per unbroken run of drawable years.
    std::vector<QPolygonF> series_lines(Series s) const;
    // The texts drawn beside the axes.
    QString year_axis_title() const;
    static QString count_axis_title();
    // The year axis's tick labels as drawn.
    struct YearLabel {
        QRectF rect;
        QString text;
    };
    std::vector<YearLabel> year_labels() const;
    // The count axis's decade labels as drawn: on a plot too short for one
    // at every decade, every second or third, from 1 up.
    std::vector<YearLabel> count_labels() const;
    // The lines right of the series in the legend, as drawn: the year and
    // the growth.
    QStringList legend_lines() const;

    // The chart as a PNG or SVG file, written whole or not at all through
    // the console's safe save (links followed, the old file kept on a
    // failure); false with `error` set when it could not be. The SVG is
    // sized in pixels as the window is, its text at the window's size.
    bool save_image(const QString& path, ImageFormat format, QString* error) const;
    // Save Image As on a name chosen under `filter_format`'s filter: the
    // format from the name's extension, the filter's added when there is
    // none, refused with a notice for any other; false when nothing was
    // written (the notice shown).
    bool save_chosen_image(const QString& chosen_path, ImageFormat filter_format);

    static QString image_filter(ImageFormat format);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The chart's menu (Save Image As...) opens from the mouse, the Menu key
    // and Shift+F10, keyboard users' two ways to a context menu; every other
    // key goes on to the console.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Layout {
        QSize size;
        QRectF plot;
        QRectF legend;
        double line_height = 0;
        double value_column = 0;  // x of the values' right edge in the legend
    };

    const Layout& layout() const;
    void refresh();
    void paint_chart(QPainter& p) const;
    void draw_axes(QPainter& p, const QRectF& plot) const;
    void draw_series(QPainter& p, Series s) const;
    void draw_mark(QPainter& p, const QRectF& plot) const;
    void draw_legend(QPainter& p) const;
    void save_image_as();
    // The menu, at `where` on the screen.
    void open_menu(QPoint where, bool from_keyboard);
    void notice(const QString& text);
    double year_axis_end() const;
    double year_step() const;
    int top_decade() const;
    double count_axis_bits() const;

    ChartData data_;
    QString growth_;
    QTimer paint_timer_;
    mutable Layout layout_;
    mutable std::int32_t axis_bits_for_ = -1;  // the highest count axis_bits_ is for
    mutable double axis_bits_ = 0;
    // The platform turned the last Menu key press into a context menu event
    // itself (X does, before the key), so the key is not a second one.
    bool menu_key_opened_ = false;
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
    // Tab and Shift+Tab stay here, and move the keyboard nowhere (there is
    // nothing to move it to): typed into the console, as every other key given
    // to the chart is, they would put blanks there that nobody hears. The
    // chart window inside asks here too.
    bool focusNextPrevChild(bool) override { return true; }

private:
    ChartWindow* chart_;
};

}  // namespace herd
