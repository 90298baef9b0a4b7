#include "chart/chart_window.h"

#include "chart/chart_image.h"
#include "frame/framework_name.h"
#include "frame/save_dialog.h"
#include "projection/growth_figures.h"
#include "qt_console/display_frame.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <cmath>

namespace herd {

namespace {

// One display frame, as for the console's text window.
constexpr int PAINT_INTERVAL_MS = static_cast<int>(DISPLAY_FRAME.count());
constexpr qint64 PAINT_SHARE_INVERSE = 30;
// Even a very slow paint leaves the chart at four frames a second.
constexpr int MAX_PAINT_INTERVAL_MS = 250;
// The count axis runs from 1 to the decade above the largest count drawn,
// at most to 2^31, just past the largest 32-bit count.
constexpr double MAX_COUNT_AXIS_BITS = 31.0;
// A run this short still gets a year axis of some length.
constexpr double MIN_YEAR_AXIS = 10.0;
constexpr int MAX_DECADES = 9;  // 10^9 is the last decade below 2^31
constexpr double PAD = 6;
constexpr double SWATCH = 16;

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

// A screen reader meets the chart as a chart, with the name and the
// description the window keeps up to date.
QAccessibleInterface* chart_accessible(const QString&, QObject* object)
{
    if (auto* chart = qobject_cast<ChartWindow*>(object))
        return new QAccessibleWidget(chart, QAccessible::Chart);
    return nullptr;
}

}  // namespace

ChartWindow::ChartWindow(QWidget* parent) : QWidget(parent)
{
    static const bool factory_installed = [] {
        QAccessible::installFactory(chart_accessible);
        return true;
    }();
    (void)factory_installed;

    setAttribute(Qt::WA_OpaquePaintEvent);
    // Activated, the chart has the keyboard itself, so that its menu's keys
    // reach it; under a window manager the sub-window would keep it.
    setFocusPolicy(Qt::ClickFocus);
    setMinimumSize(200, 120);
    setAccessibleName(QStringLiteral("Chart"));
    setAccessibleDescription(QString::fromStdString(chart_description(data_)));
    paint_timer_.setSingleShot(true);
    paint_timer_.setInterval(PAINT_INTERVAL_MS);
    connect(&paint_timer_, &QTimer::timeout, this, &ChartWindow::refresh);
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

void ChartWindow::add_row(std::int32_t year, std::int32_t females, std::int32_t males, std::int32_t total, bool exact)
{
    data_.add_row(year, females, males, total, exact);
    // Never restarted: a steady stream of rows must still paint every frame.
    if (!paint_timer_.isActive())
        paint_timer_.start();
}

void ChartWindow::answers_given(const RunAnswers& answers)
{
    const GrowthFigures g = growth_figures(answers.female_calf_age);
    set_growth(g.growth_rate, g.doubling_time);
}

void ChartWindow::table_begins()
{
    data_ = ChartData();
    refresh();
}

void ChartWindow::table_row(const TableRow& r)
{
    add_row(r.year, r.females, r.males, r.total, r.exact);
}

void ChartWindow::set_growth(double growth_rate, std::optional<double> doubling_time)
{
    growth_ = QString::fromStdString(growth_text(growth_rate, doubling_time));
    update();
}

void ChartWindow::refresh()
{
    setAccessibleDescription(QString::fromStdString(chart_description(data_)));
    update();
}

const ChartWindow::Layout& ChartWindow::layout() const
{
    // Asked for once per bucket while painting: measured again only when
    // the size or the font has changed.
    if (layout_.size == size())
        return layout_;
    const QFontMetricsF fm(font());
    const double lh = fm.height();
    Layout l;
    l.size = size();
    l.line_height = lh;
    // Three lines: a series each on the left, the year and the growth on
    // the right. Above the plot, so it covers no curve however the herd
    // grows; the values have room for the widest count.
    l.legend = QRectF(PAD, 4, std::max(1.0, width() - 2 * PAD), 3 * lh + 4);
    l.value_column = l.legend.left() + 4 + SWATCH + 6 + fm.horizontalAdvance(QStringLiteral("females")) + 8 +
                     fm.horizontalAdvance(QStringLiteral("-2147483648"));
    // Left: the axis title turned upright, then the decade labels.
    const double left = 2 + lh + 4 + fm.horizontalAdvance(decade_label(MAX_DECADES)) + 6;
    const double top = l.legend.bottom() + lh / 2 + 4;
    // Below: the tick labels, then the axis title.
    const double bottom = 3 + lh + 2 + lh + 3;
    l.plot = QRectF(left, top, std::max(1.0, width() - left - 10), std::max(1.0, height() - top - bottom));
    layout_ = l;
    return layout_;
}

QRectF ChartWindow::plot_rect() const
{
    return layout().plot;
}

QRectF ChartWindow::legend_rect() const
{
    return layout().legend;
}

void ChartWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        layout_.size = QSize();
    QWidget::changeEvent(event);
}

double ChartWindow::year_axis_end() const
{
    return std::max(MIN_YEAR_AXIS, static_cast<double>(data_.shown_last_year()));
}

double ChartWindow::x_of_year(double year) const
{
    const QRectF plot = plot_rect();
    return plot.left() + (year - 1) / (year_axis_end() - 1) * plot.width();
}

int ChartWindow::top_decade() const
{
    // A small herd fills the height instead of a line along the foot.
    int k = 1;
    while (k < MAX_DECADES && std::pow(10.0, k) < data_.highest())
        ++k;
    return k;
}

double ChartWindow::count_axis_bits() const
{
    // Asked for at every point drawn: worked out again only when the
    // highest count has changed.
    if (axis_bits_for_ != data_.highest()) {
        const int k = top_decade();
        axis_bits_ = k < MAX_DECADES || std::pow(10.0, k) >= data_.highest() ? k * std::log2(10.0) : MAX_COUNT_AXIS_BITS;
        axis_bits_for_ = data_.highest();
    }
    return axis_bits_;
}

double ChartWindow::y_of_count(double count) const
{
    const QRectF plot = plot_rect();
    return plot.bottom() - std::log2(std::max(1.0, count)) / count_axis_bits() * plot.height();
}

std::optional<double> ChartWindow::mark_x() const
{
    if (data_.first_untrue_year() == 0)
        return std::nullopt;
    return x_of_year(data_.first_untrue_year());
}

QString ChartWindow::count_axis_title()
{
    return QStringLiteral("animals (log scale)");
}

QString ChartWindow::year_axis_title() const
{
    if (!data_.range_cut())
        return QStringLiteral("year");
    return QStringLiteral("year (1\u2013%1 of %2 shown: later counts untrue)")
        .arg(data_.shown_last_year())
        .arg(data_.last_year());
}

double ChartWindow::year_step() const
{
    // Ticks far enough apart for their labels.
    const QFontMetricsF fm(font());
    const double end = year_axis_end();
    const double label_width = fm.horizontalAdvance(QString::number(static_cast<qint64>(end))) + 16;
    return nice_step(std::max(1.0, label_width * (end - 1) / plot_rect().width()));
}

std::vector<ChartWindow::YearLabel> ChartWindow::year_labels() const
{
    const QFontMetricsF fm(font());
    const QRectF plot = plot_rect();
    const double end = year_axis_end();
    const double step = year_step();
    std::vector<YearLabel> labels;
    double last_right = -1e9;
    for (double year = step; year <= end; year += step) {
        const QString text = QString::number(static_cast<qint64>(year));
        const double w = fm.horizontalAdvance(text) + 4;
        // A label at the right end is moved in rather than cut by the
        // window's edge; one that would then touch its neighbour is left out.
        const double left = std::min(x_of_year(year) - w / 2, width() - 1 - w);
        if (left < last_right + 4)
            continue;
        labels.push_back({QRectF(left, plot.bottom() + 3, w, fm.height()), text});
        last_right = left + w;
    }
    return labels;
}

std::vector<ChartWindow::YearLabel> ChartWindow::count_labels() const
{
    const QFontMetricsF fm(font());
    const QRectF plot = plot_rect();
    const int top = top_decade();
    // A label needs a line of its own between the decades.
    const double apart = y_of_count(1) - y_of_count(10);
    const int every = std::max(1, static_cast<int>(std::ceil(fm.height() / std::max(apart, 1e-9))));
    std::vector<YearLabel> labels;
    for (int k = 0; k <= top; k += every) {
        const double y = y_of_count(std::pow(10.0, k));
        labels.push_back({QRectF(0, y - fm.height() / 2, plot.left() - 5, fm.height()), decade_label(k)});
    }
    return labels;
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
    const QRectF plot = plot_rect();
    // The untrue years behind everything else, so the eye sees at once
    // where the counts can no longer be read as counts.
    if (const auto x = mark_x())
        p.fillRect(QRectF(QPointF(*x, plot.top()), plot.bottomRight()), QColor(0xF0, 0xF0, 0xF0));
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
    const QColor grid(0xE0, 0xE0, 0xE0);
    const QColor ink(0x40, 0x40, 0x40);

    p.setPen(grid);
    for (int k = 0; k <= top_decade(); ++k) {
        const double y = y_of_count(std::pow(10.0, k));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    p.setPen(ink);
    for (const YearLabel& label : count_labels())
        p.drawText(label.rect, Qt::AlignRight | Qt::AlignVCenter, label.text);

    const double end = year_axis_end();
    const double step = year_step();
    p.setPen(grid);
    for (double year = step; year <= end; year += step) {
        const double x = x_of_year(year);
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    p.setPen(ink);
    for (const YearLabel& label : year_labels())
        p.drawText(label.rect, Qt::AlignCenter, label.text);

    // The axis titles: the count axis's upright beside its labels.
    p.drawText(QRectF(plot.left(), plot.bottom() + 3 + fm.height() + 2, plot.width(), fm.height()),
               Qt::AlignHCenter | Qt::AlignVCenter, year_axis_title());
    p.save();
    p.translate(2, plot.center().y());
    p.rotate(-90);
    // Cut at its end on a short plot, so that it still reads as what it is.
    p.drawText(QRectF(-plot.height() / 2, 0, plot.height(), fm.height()), Qt::AlignCenter,
               fm.elidedText(count_axis_title(), Qt::ElideRight, plot.height()));
    p.restore();

    p.drawRect(plot);
}

std::vector<QPolygonF> ChartWindow::series_lines(Series s) const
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

    const double left = plot_rect().left();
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
        const double mid = x_of_year(0.5 * static_cast<double>(first_year + last_year));
        // The first column is the plot's own, not the frame line left of it.
        const int col = static_cast<int>(std::floor(std::max(mid, left)));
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
    return runs;
}

void ChartWindow::draw_series(QPainter& p, Series s) const
{
    p.setPen(QPen(colour(s), 1));
    for (const QPolygonF& r : series_lines(s))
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
    const double left = *x + 4 + w <= plot.right() ? *x + 4 : std::max(plot.left() + 1, *x - 4 - w);
    const QRectF box(left, plot.bottom() - fm.height() - 6, w, fm.height() + 2);
    p.fillRect(box, QColor(255, 255, 255, 220));
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.drawText(box, Qt::AlignCenter, text);
}

void ChartWindow::draw_legend(QPainter& p) const
{
    const Layout& l = layout();
    const QRectF& box = l.legend;
    const double lh = l.line_height;
    const auto& latest = data_.latest_row();
    const bool any = data_.last_year() > 0;

    for (int s = 0; s < SERIES_COUNT; ++s) {
        const double y = box.top() + 2 + s * lh;
        const double w = line_width(ALL_SERIES[s]);
        p.fillRect(QRectF(box.left() + 4, y + lh / 2 - w / 2, SWATCH, w), colour(ALL_SERIES[s]));
        p.setPen(Qt::black);
        const double text_left = box.left() + 4 + SWATCH + 6;
        p.drawText(QRectF(text_left, y, l.value_column - text_left, lh), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(SERIES_NAMES[s]));
        // The row's number as the table shows it, greyed once it is no count.
        if (!any)
            continue;
        p.setPen(data_.ended(ALL_SERIES[s]) ? QColor(0x90, 0x90, 0x90) : QColor(Qt::black));
        p.drawText(QRectF(text_left, y, l.value_column - text_left, lh), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(latest[s + 1]));
    }

    const double right_left = l.value_column + 16;
    const QStringList lines = legend_lines();
    p.setPen(Qt::black);
    for (qsizetype i = 0; i < lines.size(); ++i)
        p.drawText(QRectF(right_left, box.top() + 2 + i * lh, std::max(0.0, box.right() - right_left), lh),
                   Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
}

QStringList ChartWindow::legend_lines() const
{
    // The year of the numbers beside them and what the herd's growth comes
    // to, cut short only where the window is too narrow for them.
    const Layout& l = layout();
    const QFontMetricsF fm(font());
    const double width = std::max(0.0, l.legend.right() - (l.value_column + 16));
    QStringList lines{data_.last_year() > 0 ? QStringLiteral("year %1").arg(data_.last_year()) : QStringLiteral("year")};
    if (!growth_.isEmpty()) {
        const qsizetype comma = growth_.indexOf(QStringLiteral(", "));
        lines << (comma < 0 ? growth_ : growth_.left(comma + 1));
        if (comma >= 0)
            lines << growth_.mid(comma + 2);
    }
    for (QString& line : lines)
        line = fm.elidedText(line, Qt::ElideRight, width);
    return lines;
}

bool ChartWindow::save_image(const QString& path, ImageFormat format, QString* error) const
{
    const ChartPicture picture{size(), devicePixelRatio(), logicalDpiY(),
                               QString::fromStdString(chart_description(data_)),
                               [this](QPainter& p) { paint_chart(p); }};
    return write_chart_image(path, format, picture, error);
}

QString ChartWindow::image_filter(ImageFormat format)
{
    return format == ImageFormat::svg ? QStringLiteral("SVG Image (*.svg)") : QStringLiteral("PNG Image (*.png)");
}

void ChartWindow::notice(const QString& text)
{
    QMessageBox(QMessageBox::Warning, framework_name(), text, QMessageBox::Ok, this).exec();
}

bool ChartWindow::save_chosen_image(const QString& chosen_path, ImageFormat filter_format)
{
    const auto target = image_target(QFile::encodeName(chosen_path).toStdString(), filter_format);
    if (!target) {
        notice(QStringLiteral("Cannot save %1: the chart is saved as a PNG image (.png) or an SVG image (.svg).")
                   .arg(QFileInfo(chosen_path).fileName()));
        return false;
    }
    const QString path = QFile::decodeName(QByteArray::fromStdString(target->path));
    QString error;
    if (!save_image(path, target->format, &error)) {
        notice(QStringLiteral("Cannot save %1: %2").arg(path, error));
        return false;
    }
    return true;
}

void ChartWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() != QContextMenuEvent::Keyboard) {
        open_menu(event->globalPos(), false);
        return;
    }
    // From the keyboard the mouse may be anywhere: the menu opens on the chart.
    menu_key_opened_ = true;
    open_menu(mapToGlobal(rect().center()), true);
}

void ChartWindow::keyPressEvent(QKeyEvent* event)
{
    const bool menu_key = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
    const bool shift_f10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (!menu_key && !shift_f10)
        return QWidget::keyPressEvent(event);  // on to the console
    event->accept();
    if (menu_key && std::exchange(menu_key_opened_, false))
        return;
    open_menu(mapToGlobal(rect().center()), true);
}

void ChartWindow::open_menu(QPoint where, bool from_keyboard)
{
    QMenu menu(this);
    QAction* save = menu.addAction(QStringLiteral("Save Image As..."));
    // Opened from the keyboard, its item is the current one at once, as in
    // the menu bar's menus, and a screen reader names it.
    if (from_keyboard)
        QTimer::singleShot(0, &menu, [&menu, save] { menu.setActiveAction(save); });
    if (menu.exec(where) == save)
        save_image_as();
}

void ChartWindow::save_image_as()
{
    const QString png = image_filter(ImageFormat::png);
    const QString svg = image_filter(ImageFormat::svg);
    QFileDialog dialog(this);
    // The dialog adds the chosen filter's extension to a name without one,
    // so that it asks before replacing a file of that name; a name with an
    // extension keeps it, and save_chosen_image decides on it.
    set_up_save_dialog(dialog, {png, svg}, QStringLiteral("png"), {});
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, svg](const QString& f) {
        dialog.setDefaultSuffix(f == svg ? QStringLiteral("svg") : QStringLiteral("png"));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    save_chosen_image(dialog.selectedFiles().first(),
                      dialog.selectedNameFilter() == svg ? ImageFormat::svg : ImageFormat::png);
}

// ---------------------------------------------------------------------------

ChartSubWindow::ChartSubWindow(QWidget* parent) : UnclosableSubWindow(parent), chart_(new ChartWindow(this))
{
    setWidget(chart_);
    setWindowTitle(QStringLiteral("Chart"));
}

}  // namespace herd
