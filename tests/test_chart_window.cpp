// herd --chart on the offscreen platform: the Chart sub-window beside
// Input/Output, its numbers after a run, the untrue-count mark, the image.
#include "chart/chart_window.h"
#include "frame/main_window.h"
#include "frame/qt_host.h"
#include "frame/text_sub_window.h"
#include "qt_console/text_window.h"
#include "projection/herd_model.h"
#include "projection/projection_run.h"
#include "tests/support/qt_test_host.h"
#include "tests/support/scripted_host.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace herd;
using herd::test::exit_status_of;
using herd::test::ScriptedHost;

namespace {

using TableRow = std::array<std::int32_t, 4>;

// With the chart window; the focus left where the frame puts it.
class ChartTest : public herd::test::QtHostFixture {
protected:
    void SetUp() override
    {
        create_windows(/*with_chart=*/true);
        if (HasFatalFailure())
            return;
        activate_frame();
        if (HasFatalFailure())
            return;
        QCoreApplication::processEvents();
    }

    ChartWindow* chart_window() { return chart; }
    QMdiArea* area() { return host->frame()->client_area(); }

    // A whole run on a scripted console with the chart as its row observer;
    // the table rows as the console printed them.
    std::vector<TableRow> run(const std::vector<std::string>& answers)
    {
        ScriptedHost h;
        for (const auto& a : answers)
            h.type_line(a);
        h.close();
        h.save_answers.push_back(SaveAnswer::no);
        exit_status_of([&] { run_projection(h.console, chart_window()); });
        std::vector<TableRow> rows;
        bool table = false;
        for (const std::string& line : h.lines()) {
            if (table && line.size() == 44) {
                TableRow r;
                for (int k = 0; k < 4; ++k)
                    r[k] = static_cast<std::int32_t>(std::stol(line.substr(11 * k, 11)));
                rows.push_back(r);
            }
            table = table || line.find("YEAR") != std::string::npos;
        }
        return rows;
    }

    QImage rendered()
    {
        QImage image(chart_window()->size(), QImage::Format_RGB32);
        chart_window()->render(&image);
        return image;
    }
};

// Only a hang runs into this: every wait below ends on an event.
constexpr int HANG_MS = 60000;

// Calls `answer` with the modal dialog once one is open: a dialog opened
// from a menu's action comes up only after the menu's own loop has ended.
void when_modal(const std::function<void(QWidget*)>& answer, int tries = HANG_MS / 5)
{
    QTimer::singleShot(5, [answer, tries] {
        if (QWidget* w = QApplication::activeModalWidget())
            answer(w);
        else if (tries > 0)
            when_modal(answer, tries - 1);
    });
}

const std::vector<std::string> AGES_234 = {"2", "3", "4", "2", "3", "4"};
const std::vector<std::string> AGES_123 = {"1", "2", "3", "1", "2", "3"};

std::vector<std::string> with_years(std::vector<std::string> ages, const char* years)
{
    ages.push_back(years);
    return ages;
}

TEST_F(ChartTest, ChartSitsBesideInputOutputAndIsArrangedWithIt)
{
    const QList<QMdiSubWindow*> subs = area()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), 2);
    EXPECT_EQ(subs[0]->windowTitle(), "Input/Output");
    EXPECT_EQ(subs[1]->windowTitle(), "Chart");
    EXPECT_EQ(subs[1]->widget(), chart_window());
    EXPECT_EQ(subs[1]->geometry(), QRect(630, 15, 420, 300));
    EXPECT_EQ(subs[1]->geometry().top(), subs[0]->geometry().top());
    EXPECT_EQ(subs[1]->geometry().height(), subs[0]->geometry().height());
    // Typing still goes to the console.
    EXPECT_EQ(area()->activeSubWindow(), subs[0]);

    QMenu* window_menu = host->frame()->menuBar()->actions().at(2)->menu();
    emit window_menu->aboutToShow();
    QStringList listed;
    for (QAction* a : window_menu->actions())
        listed << a->text();
    EXPECT_EQ(listed.mid(listed.size() - 2), (QStringList{"&1 Input/Output", "&2 Chart"}));

    // The chart is closed only with the frame: the run still writes to it.
    auto* bound = qobject_cast<ChartSubWindow*>(subs[1]);
    ASSERT_NE(bound, nullptr);
    ASSERT_NE(bound->close_action(), nullptr);
    EXPECT_FALSE(bound->close_action()->isEnabled());
    subs[1]->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(subs[1]->isVisible());

}

// The part of a sub-window's title bar in view: inside the client area and
// under no sub-window stacked above it.
QRegion title_bar_in_view(QMdiArea* area, QMdiSubWindow* w)
{
    QStyleOptionTitleBar option;
    option.initFrom(w);
    const int height = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, w);
    QRegion shown = QRegion(QRect(w->pos(), QSize(w->width(), height))) & area->viewport()->rect();
    const QObjectList& stack = area->viewport()->children();  // bottom first
    for (qsizetype i = stack.indexOf(w) + 1; i < stack.size(); ++i)
        if (auto* above = qobject_cast<QMdiSubWindow*>(stack[i]); above && above->isVisible())
            shown -= above->geometry();
    return shown;
}

int pixels(const QRegion& r)
{
    int n = 0;
    for (const QRect& rect : r)
        n += rect.width() * rect.height();
    return n;
}

TEST_F(ChartTest, CascadeLeavesEachTitleBarInViewAndTileFillsTheArea)
{
    const QList<QMdiSubWindow*> subs = area()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), 2);
    const QSize start_size[] = {TextSubWindow::START_SIZE, ChartSubWindow::START_SIZE};
    struct Case {
        const char* label;
        QSize frame;
        int active;
    };
    for (const Case& c : {Case{"roomy, console active", QSize(1100, 700), 0},
                          Case{"roomy, chart active", QSize(1100, 700), 1},
                          Case{"small, console active", QSize(480, 260), 0}}) {
        host->frame()->resize(c.frame);
        area()->setActiveSubWindow(subs[c.active]);
        QCoreApplication::processEvents();
        host->frame()->action(MenuAction::cascade)->trigger();
        QCoreApplication::processEvents();
        const QRect room = area()->viewport()->rect();
        const bool roomy = c.frame.width() > 1000;
        EXPECT_NE(subs[0]->pos(), subs[1]->pos()) << c.label;
        for (int i = 0; i < 2; ++i) {
            QMdiSubWindow* w = subs[i];
            const QRegion title = title_bar_in_view(area(), w);
            // Most of it: the title and the buttons can be reached.
            EXPECT_GE(2 * pixels(title), w->width() * title.boundingRect().height()) << c.label << ", " << i;
            EXPECT_GT(title.boundingRect().height(), 10) << c.label << ", " << i;
            if (roomy)
                EXPECT_EQ(w->size(), start_size[i]) << c.label << ", " << i;
            else
                EXPECT_TRUE(room.contains(w->geometry())) << c.label << ", " << i;
        }
        // The window the user was in stays in front, and still has the keys.
        EXPECT_EQ(area()->activeSubWindow(), subs[c.active]) << c.label;
        EXPECT_EQ(area()->viewport()->children().last(), subs[c.active]) << c.label;

        host->frame()->action(MenuAction::tile)->trigger();
        QCoreApplication::processEvents();
        EXPECT_FALSE(subs[0]->geometry().intersects(subs[1]->geometry())) << c.label;
        EXPECT_EQ(QRegion(subs[0]->geometry()) + subs[1]->geometry(), QRegion(room)) << c.label;
    }
}

// Keys are sent where the platform sends them (a null target in QTest): to
// the focus widget, or to the active window when nothing has the focus.
TEST_F(ChartTest, KeysTypedWhileTheChartIsActiveReachTheConsole)
{
    const QList<QMdiSubWindow*> subs = area()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), 2);
    const std::string prompt = "prompt";
    host->console().console_write(prompt.data(), static_cast<int>(prompt.size()));
    const auto typed_line = [this] {
        const LineStore& s = host->console().store();
        return std::string(s.line(s.line_count() - 1));
    };
    QMenu* window_menu = host->frame()->menuBar()->actions().at(2)->menu();
    // A Tab, which would move the keyboard between widgets elsewhere, stays
    // in the chart and moves it nowhere: typed into the console it would be
    // blanks that a screen reader does not speak.
    struct Case {
        const char* label;
        std::function<void()> activate_chart;
        std::string line;  // the typed line after it
    };
    const Case cases[] = {
        {"click", [this] { QTest::mouseClick(chart_window(), Qt::LeftButton, {}, chart_window()->rect().center()); }, "78"},
        {"Window menu",
         [window_menu] {
             emit window_menu->aboutToShow();
             window_menu->actions().last()->trigger();
         },
         "7878"},
    };
    for (const Case& c : cases) {
        c.activate_chart();
        QCoreApplication::processEvents();
        ASSERT_EQ(area()->activeSubWindow(), subs[1]) << c.label;
        const std::string before = typed_line();
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
        EXPECT_EQ(typed_line(), before) << c.label;
        EXPECT_EQ(area()->activeSubWindow(), subs[1]) << c.label;
        QTest::keyClicks(static_cast<QWidget*>(nullptr), "78");
        EXPECT_EQ(typed_line(), c.line) << c.label;
        EXPECT_EQ(QApplication::focusWidget(), host->text_window()) << c.label;
        EXPECT_EQ(area()->activeSubWindow(), subs[0]) << c.label;
    }

    // The frame's shortcuts are still the frame's while the chart is active,
    // and the Shift held for one leaves the chart active: Cascade keeps it
    // in front, at the last step.
    cases[0].activate_chart();
    QCoreApplication::processEvents();
    ASSERT_EQ(area()->activeSubWindow(), subs[1]);
    QTest::keyPress(static_cast<QWidget*>(nullptr), Qt::Key_Shift);
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_F5, Qt::ShiftModifier);
    QTest::keyRelease(static_cast<QWidget*>(nullptr), Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(area()->activeSubWindow(), subs[1]);
    EXPECT_GT(subs[1]->y(), subs[0]->y());
    EXPECT_EQ(typed_line(), cases[1].line);
}

TEST_F(ChartTest, AfterARunEachSeriesHoldsTheTablesCounts)
{
    const std::vector<TableRow> rows = run(with_years(AGES_234, "12"));
    ASSERT_EQ(rows.size(), 12u);
    const ChartData& d = chart_window()->data();
    ASSERT_EQ(d.bucket_count(), 12);
    EXPECT_EQ(d.latest_row(), rows.back());
    EXPECT_EQ(d.first_untrue_year(), 0);
    const Series series[] = {Series::females, Series::males, Series::total};
    for (int b = 0; b < 12; ++b)
        for (int s = 0; s < 3; ++s) {
            const Span& sp = d.span(series[s], b);
            EXPECT_EQ(sp.low, rows[b][s + 1]) << "year " << b + 1 << " series " << s;
            EXPECT_EQ(sp.high, rows[b][s + 1]) << "year " << b + 1 << " series " << s;
        }
    EXPECT_FALSE(chart_window()->mark_x());
}

// Rows shaped like the herd of ages 2 3 4 / 2 3 4: exact to year 48, near
// counts the model calls inexact from 49, the total wrapped in 55 and both
// parts -2147483648 from 56.
void feed_fast_herd(ChartWindow* chart, std::int32_t years)
{
    for (std::int32_t y = 1; y <= years; ++y) {
        const auto f = static_cast<std::int32_t>(std::pow(1.4656, std::min(y, 55)));
        const std::int32_t m = f + (y >= 49 ? 1 : 0);
        if (y >= 56)
            chart->add_row(y, INT32_MIN, INT32_MIN, 0, false);
        else
            chart->add_row(y, f, m, y >= 55 ? -5 : f + m, y < 49);
    }
}

TEST_F(ChartTest, MarkStandsAtTheFirstInexactYear)
{
    struct Case {
        std::int32_t years;
        double axis_end;  // the last year the axis spans
    };
    for (const Case c : {Case{60, 60}, Case{2000, 61}}) {
        ChartWindow chart;
        chart.resize(412, 272);
        feed_fast_herd(&chart, c.years);
        EXPECT_EQ(chart.data().first_untrue_year(), 49) << c.years;
        const auto x = chart.mark_x();
        ASSERT_TRUE(x) << c.years;
        const QRectF plot = chart.plot_rect();
        EXPECT_DOUBLE_EQ(*x, plot.left() + 48 / (c.axis_end - 1) * plot.width()) << c.years;
        EXPECT_DOUBLE_EQ(chart.x_of_year(c.axis_end), plot.right()) << c.years;

        // The mark is drawn: a grey dashed line down that column.
        QImage image(chart.size(), QImage::Format_RGB32);
        chart.render(&image);
        int grey = 0;
        for (int y = static_cast<int>(plot.top()) + 2; y < static_cast<int>(plot.bottom()); ++y)
            for (int dx = -1; dx <= 1; ++dx) {
                const QColor px = image.pixelColor(static_cast<int>(*x) + dx, y);
                grey += (px.red() == px.green() && px.green() == px.blue() && px.red() < 0xA0) ? 1 : 0;
            }
        EXPECT_GT(grey, 20) << c.years;
        // How the range was chosen is said under the axis.
        EXPECT_EQ(chart.year_axis_title(),
                  c.years == 60 ? QString("year") : QString("year (1\u201361 of 2000 shown: later counts untrue)"));
    }
}

// The model's own first untrue year for the answers, from a run of the
// model alone.
std::int32_t model_first_untrue_year(const std::vector<std::string>& answers, std::int32_t years)
{
    std::int32_t female[3], male[3];
    for (int k = 0; k < 3; ++k) {
        female[k] = std::stoi(answers[k]);
        male[k] = std::stoi(answers[3 + k]);
    }
    const auto model = std::make_unique<HerdModel>();
    model->build_male_weights(male);
    model->set_up_herd(female);
    for (std::int32_t y = 1; y <= years; ++y) {
        model->project_step(y);
        model->advance_herd();
    }
    return model->first_untrue_year();
}

// After a whole run the mark stands at the year the model reports, the
// worked example (2 3 4, 60 years: year 49) among them, and the legend gives the growth.
TEST_F(ChartTest, MarkIsTheModelsFirstUntrueYearAndTheLegendItsGrowth)
{
    struct Case {
        std::vector<std::string> answers;
        std::int32_t years;
        std::int32_t first_untrue;  // -1: as the model reports it
        QStringList growth;         // empty: not checked
    };
    const Case cases[] = {
        {AGES_234, 60, 49, {"\u00D71.4656 a year,", "doubles every 1.81 years"}},
        {AGES_234, 48, 0, {}},
        {AGES_123, 60, -1, {}},
        {{"3", "5", "7", "4", "6", "8"}, 400, -1, {}},
        {{"60", "80", "100", "1", "1", "1"}, 2000, -1, {}},
        {{"200", "200", "200", "150", "150", "150"}, 1000, 0, {}},
        // The total leaves the 32-bit range before any per-age count rounds.
        {{"1", "140", "193", "0", "0", "0"}, 700, 667, {}},
        {{"3", "3", "3", "3", "3", "3"}, 300, 0, {"\u00D71.0000 a year,", "does not double"}},
        {{"0", "0", "0", "0", "0", "0"}, 20, 0, {"no female calves,", "so the females never grow"}},
        {{"0", "0", "0", "2", "3", "4"}, 130, 0, {"no female calves,", "so the females never grow"}},
    };
    for (const Case& c : cases) {
        const std::string label = c.answers[0] + " " + c.answers[1] + " " + c.answers[2] + ", " +
                                  std::to_string(c.years) + " years";
        run(with_years(c.answers, std::to_string(c.years).c_str()));
        const std::int32_t model_year = model_first_untrue_year(c.answers, c.years);
        const std::int32_t want = c.first_untrue >= 0 ? c.first_untrue : model_year;
        if (c.first_untrue < 0) {
            EXPECT_GT(want, 1) << label;
        }
        EXPECT_EQ(model_year, want) << label;
        EXPECT_EQ(chart_window()->data().first_untrue_year(), want) << label;
        const auto x = chart_window()->mark_x();
        EXPECT_EQ(x.has_value(), want != 0) << label;
        if (x) {
            EXPECT_DOUBLE_EQ(*x, chart_window()->x_of_year(want)) << label;
        }
        if (!c.growth.isEmpty()) {
            chart_window()->resize(412, 272);
            EXPECT_EQ(chart_window()->legend_lines().mid(1), c.growth) << label;
        }
    }
}

// Whether any point of a drawn line, as wide as it is drawn, lies in `r`.
bool line_meets(const QPolygonF& line, const QRectF& r)
{
    const QRectF wide = r.adjusted(-2.5, -2.5, 2.5, 2.5);
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QPointF a = line[i];
        const QPointF b = i + 1 < line.size() ? line[i + 1] : a;
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        const int samples = 1 + static_cast<int>(length * 2);
        for (int k = 0; k <= samples; ++k)
            if (wide.contains(a + (b - a) * (static_cast<double>(k) / samples)))
                return true;
    }
    return false;
}

// The legend, the axis labels and titles at the window's size: nothing over
// a drawn point, nothing cut at an edge, the legend's texts whole at the
// start size.
TEST_F(ChartTest, LegendCoversNoDrawnPointAndNoLabelIsCut)
{
    struct Case {
        std::vector<std::string> answers;
        const char* years;
    };
    const Case cases[] = {
        {AGES_234, "60"},
        {AGES_234, "2000"},
        {AGES_234, "300000"},
        {{"3", "5", "7", "4", "6", "8"}, "2000"},
        {{"3", "3", "3", "3", "3", "3"}, "300"},
        {{"200", "200", "200", "150", "150", "150"}, "300000"},
        {{"60", "80", "100", "60", "80", "100"}, "20000"},
    };
    for (const Case& c : cases) {
        run(with_years(c.answers, c.years));
        const std::string label = c.answers[0] + " " + c.answers[1] + " " + c.answers[2] + ", " + c.years;
        ASSERT_EQ(chart_window()->data().last_year(), std::stoi(c.years)) << label;
        for (const QSize size : {QSize(412, 272), QSize(220, 140), QSize(1000, 700)}) {
            chart_window()->resize(size);
            const QRectF legend = chart_window()->legend_rect();
            int lines = 0;
            for (Series s : {Series::females, Series::males, Series::total})
                for (const QPolygonF& line : chart_window()->series_lines(s)) {
                    ++lines;
                    EXPECT_FALSE(line_meets(line, legend)) << label << " at " << size.width() << "x" << size.height();
                }
            EXPECT_GT(lines, 0) << label;
            const QRectF window(QPointF(0, 0), QSizeF(size));
            const auto year_labels = chart_window()->year_labels();
            EXPECT_GE(year_labels.size(), size.width() > 400 ? 2u : 1u) << label << " at " << size.width();
            for (const auto& l : year_labels)
                EXPECT_TRUE(window.contains(l.rect)) << label << ": " << l.text.toStdString() << " at " << size.width();
            // The decades' labels from 1 up, none over the next.
            const auto count_labels = chart_window()->count_labels();
            ASSERT_FALSE(count_labels.empty()) << label;
            EXPECT_EQ(count_labels.front().text, "1") << label;
            for (std::size_t i = 1; i < count_labels.size(); ++i)
                EXPECT_LE(count_labels[i].rect.bottom(), count_labels[i - 1].rect.top())
                    << label << ": " << count_labels[i].text.toStdString() << " at " << size.width() << "x"
                    << size.height();
        }
        chart_window()->resize(412, 272);
        const QStringList legend = chart_window()->legend_lines();
        EXPECT_EQ(legend.value(0), QString("year ") + c.years) << label;
    }
}

TEST_F(ChartTest, LegendCarriesTheGrowthWholeAtTheStartSize)
{
    chart_window()->resize(412, 272);
    chart_window()->set_growth(1.4655712319, 1.8133579900);
    feed_fast_herd(chart_window(), 60);
    EXPECT_EQ(chart_window()->legend_lines(),
              (QStringList{"year 60", "\u00D71.4656 a year,", "doubles every 1.81 years"}));
}

// A screen reader meets a chart with a name, and a description that says
// what a sighted user reads from it, renewed as the rows come.
TEST_F(ChartTest, ChartSpeaksItsYearsLastRowAndUntrueYear)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(chart_window());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Chart);
    EXPECT_EQ(face->text(QAccessible::Name), "Chart");
    feed_fast_herd(chart_window(), 2000);
    // Renewed with the next paint, however long the last one took.
    const std::string told =
        "Females, males and total animals by year, on a logarithmic scale. Years 1 to 61 shown of 2000; the "
        "later counts are untrue and not drawn. Year 2000: females -2147483648, males -2147483648, total 0. "
        "Counts are untrue from year 49.";
    EXPECT_TRUE(QTest::qWaitFor([&] { return face->text(QAccessible::Description).toStdString() == told; }, HANG_MS))
        << face->text(QAccessible::Description).toStdString();
}

TEST_F(ChartTest, ImageShowsTheThreeSeriesInTheirColours)
{
    run(with_years(AGES_234, "40"));
    const QImage image = rendered();
    const QRect plot = chart_window()->plot_rect().toRect();
    const QRect legend = chart_window()->legend_rect().toAlignedRect();
    for (Series s : {Series::females, Series::males, Series::total}) {
        const QColor want = ChartWindow::colour(s);
        int found = 0;
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            for (int x = plot.left(); x <= plot.right(); ++x) {
                if (legend.contains(x, y))
                    continue;
                const QColor c = image.pixelColor(x, y);
                found += (std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                              std::abs(c.blue() - want.blue()) <= 24)
                             ? 1
                             : 0;
            }
        EXPECT_GT(found, 40) << want.name().toStdString();
    }
}

// Calls `answer` with the modal widget of type T once one is open.
template <typename T>
void when_modal_of(const std::function<void(T*)>& answer)
{
    when_modal([answer](QWidget* w) {
        if (auto* t = qobject_cast<T*>(w))
            answer(t);
        else
            when_modal_of<T>(answer);
    });
}

// Save Image As from the right-click menu, the dialog answered as a user
// would: the format from the name's extension, the filter's when it has none,
// a notice and no file for any other.
TEST_F(ChartTest, SaveImageAsTakesTheFormatFromTheName)
{
    chart_window()->resize(412, 272);
    feed_fast_herd(chart_window(), 60);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString png = "PNG Image (*.png)";
    const QString svg = "SVG Image (*.svg)";
    struct Case {
        const char* typed;
        QString filter;
        const char* written;  // nullptr: refused
    };
    const Case cases[] = {
        {"a.png", svg, "a.png"},
        {"b.svg", png, "b.svg"},
        {"c", png, "c.png"},
        {"d", svg, "d.svg"},
        {"e.jpg", png, nullptr},
    };
    for (const Case& c : cases) {
        bool menu_seen = false, dialog_seen = false;
        QString notice;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            menu_seen = true;
            ASSERT_EQ(menu->actions().size(), 1);
            EXPECT_EQ(menu->actions()[0]->text(), "Save Image As...");
            when_modal_of<QFileDialog>([&](QFileDialog* dialog) {
                dialog_seen = true;
                EXPECT_EQ(dialog->nameFilters(), (QStringList{png, svg}));
                dialog->selectNameFilter(c.filter);
                emit dialog->filterSelected(c.filter);
                if (c.written == nullptr)
                    when_modal_of<QMessageBox>([&](QMessageBox* box) {
                        notice = box->text();
                        box->button(QMessageBox::Ok)->click();
                    });
                herd::test::type_and_accept(dialog, dir.filePath(QString::fromLatin1(c.typed)));
            });
            menu->setActiveAction(menu->actions()[0]);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50), chart_window()->mapToGlobal(QPoint(50, 50)));
        QCoreApplication::sendEvent(chart_window(), &event);
        ASSERT_TRUE(menu_seen) << c.typed;
        ASSERT_TRUE(dialog_seen) << c.typed;
        if (c.written == nullptr) {
            EXPECT_EQ(notice, QString("Cannot save %1: the chart is saved as a PNG image (.png) or an SVG image (.svg).")
                                  .arg(c.typed));
            continue;
        }
        EXPECT_TRUE(notice.isEmpty()) << c.typed;
        QFile f(dir.filePath(QString::fromLatin1(c.written)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.written;
        const QByteArray bytes = f.readAll();
        if (QByteArray(c.written).endsWith(".svg")) {
            EXPECT_TRUE(bytes.startsWith("<?xml")) << c.written;
            EXPECT_TRUE(bytes.contains("untrue counts from year 49")) << c.written;
        } else {
            EXPECT_TRUE(bytes.startsWith("\x89PNG")) << c.written;
            EXPECT_EQ(QImage::fromData(bytes).size(), chart_window()->size() * chart_window()->devicePixelRatio());
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"a.png", "b.svg", "c.png", "d.svg"}));
}

// The SVG is the window as it is on screen: its size in pixels, its text at
// the window's pixel size, the series in their colours.
TEST_F(ChartTest, SvgIsSizedInPixelsWithTextAtTheScreensSize)
{
    chart_window()->resize(412, 272);
    feed_fast_herd(chart_window(), 60);
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(chart_window()->save_image(dir.filePath("chart.svg"), ImageFormat::svg, &error))
        << error.toStdString();
    QFile f(dir.filePath("chart.svg"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(svg.contains(QRegularExpression("<svg width=\"412px\" height=\"272px\"\\s+viewBox=\"0 0 412 272\"")));
    const int pixel_size = QFontInfo(chart_window()->font()).pixelSize();
    int sizes = 0;
    for (const auto& m : QRegularExpression("font-size=\"([0-9.]+)\"").globalMatch(svg)) {
        ++sizes;
        EXPECT_EQ(m.captured(1).toDouble(), pixel_size);
    }
    EXPECT_GT(sizes, 0);
    for (Series s : {Series::females, Series::males, Series::total})
        EXPECT_TRUE(svg.contains(ChartWindow::colour(s).name())) << ChartWindow::colour(s).name().toStdString();
}

// Through the console's safe save: a link is followed and stays a link; a
// folder that is not there is reported and nothing is made.
TEST_F(ChartTest, SaveImageFollowsLinksAndReportsAFolderThatIsNotThere)
{
    QTemporaryDir dir;
    {
        QFile old(dir.filePath("real.png"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_TRUE(QFile::link(dir.filePath("real.png"), dir.filePath("link.png")));
    QString error;
    ASSERT_TRUE(chart_window()->save_image(dir.filePath("link.png"), ImageFormat::png, &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath("link.png")).isSymLink());
    QFile real(dir.filePath("real.png"));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    EXPECT_TRUE(real.readAll().startsWith("\x89PNG"));

    QTemporaryDir empty;
    EXPECT_FALSE(chart_window()->save_image(empty.filePath("no/such/folder/chart.png"), ImageFormat::png, &error));
    EXPECT_EQ(error, "cannot create file");
    EXPECT_TRUE(QDir(empty.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(ChartTest, RowsWithinOneDisplayFramePaintOnce)
{
    // Counts the chart's paints and the last year each one showed.
    struct PaintCounter : QObject {
        explicit PaintCounter(ChartWindow* c) : chart(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) {
                ++paints;
                painted_year = chart->data().last_year();
            }
            return false;
        }
        ChartWindow* chart;
        int paints = 0;
        std::int32_t painted_year = 0;
    } counter(chart_window());
    chart_window()->installEventFilter(&counter);
    QElapsedTimer clock;
    clock.start();
    // As the run does: each row, then the console attends to its events.
    for (std::int32_t y = 1; y <= 3000; ++y) {
        chart_window()->add_row(y, y, y, 2 * y, true);
        QCoreApplication::processEvents();
    }
    const qint64 elapsed = clock.elapsed();
    EXPECT_LE(counter.paints, elapsed / 16 + 2) << elapsed << " ms";
    // The last rows still reach the screen once the run has gone quiet.
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.painted_year == 3000; }, HANG_MS)) << counter.painted_year;
    chart_window()->removeEventFilter(&counter);
}

}  // namespace
