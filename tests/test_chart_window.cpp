// herd --chart on the offscreen platform: the Chart sub-window beside
// Input/Output, its numbers after a run, the untrue-count mark, the image.
#include "chart/chart_window.h"
#include "frame/main_window.h"
#include "frame/qt_host.h"
#include "frame/text_sub_window.h"
#include "qt_console/text_window.h"
#include "projection/projection_run.h"
#include "tests/support/qt_test_host.h"
#include "tests/support/scripted_host.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <array>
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

// Calls `answer` with the modal dialog once one is open: a dialog opened
// from a menu's action comes up only after the menu's own loop has ended.
void when_modal(const std::function<void(QWidget*)>& answer, int tries = 200)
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
    // A Tab, which would move the keyboard between widgets elsewhere, comes
    // out as spaces to the console's next tab stop, eight columns apart.
    struct Case {
        const char* label;
        std::function<void()> activate_chart;
        std::string line;  // the typed line after it
    };
    const Case cases[] = {
        {"click", [this] { QTest::mouseClick(chart_window(), Qt::LeftButton, {}, chart_window()->rect().center()); }, "        78"},
        {"Window menu",
         [window_menu] {
             emit window_menu->aboutToShow();
             window_menu->actions().last()->trigger();
         },
         "        78      78"},
    };
    for (const Case& c : cases) {
        c.activate_chart();
        QCoreApplication::processEvents();
        ASSERT_EQ(area()->activeSubWindow(), subs[1]) << c.label;
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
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

TEST_F(ChartTest, MarkStandsAtTheFirstYearWithAnUntrueCount)
{
    const std::vector<TableRow> rows = run(with_years(AGES_123, "60"));
    ASSERT_EQ(rows.size(), 60u);
    // From the table: the first row with a negative count or a wrapped total.
    std::int32_t first = 0;
    for (const TableRow& r : rows)
        if (first == 0 && (r[1] < 0 || r[2] < 0 || std::int64_t{r[1]} + r[2] != r[3]))
            first = r[0];
    ASSERT_GT(first, 1);
    ASSERT_LT(first, 60);
    EXPECT_EQ(chart_window()->data().first_untrue_year(), first);

    const auto x = chart_window()->mark_x();
    ASSERT_TRUE(x);
    const QRectF plot = chart_window()->plot_rect();
    EXPECT_DOUBLE_EQ(*x, plot.left() + (first - 1) / 59.0 * plot.width());

    // The mark is drawn: a grey dashed line down that column below the legend.
    const QImage image = rendered();
    int grey = 0;
    for (int y = static_cast<int>(chart_window()->legend_rect().bottom()) + 2; y < static_cast<int>(plot.bottom()); ++y)
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = image.pixelColor(static_cast<int>(*x) + dx, y);
            grey += (c.red() == c.green() && c.green() == c.blue() && c.red() < 0xA0) ? 1 : 0;
        }
    EXPECT_GT(grey, 20);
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

TEST_F(ChartTest, SaveImageAsWritesPngOrSvgThroughTheFileDialog)
{
    run(with_years(AGES_234, "20"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* typed;
        const char* filter;
        const char* written;
        QByteArray starts;
    };
    const Case cases[] = {
        {"chart", "PNG Image (*.png)", "chart.png", QByteArray("\x89PNG")},
        {"chart", "SVG Image (*.svg)", "chart.svg", QByteArray("<?xml")},
    };
    for (const Case& c : cases) {
        bool menu_seen = false, dialog_seen = false;
        // The right-click menu, then the dialog it opens, answered as a user would.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            menu_seen = true;
            ASSERT_EQ(menu->actions().size(), 1);
            EXPECT_EQ(menu->actions()[0]->text(), "Save Image As...");
            when_modal([&](QWidget* w) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (dialog == nullptr)
                    return;
                dialog_seen = true;
                EXPECT_EQ(dialog->nameFilters(), (QStringList{"PNG Image (*.png)", "SVG Image (*.svg)"}));
                dialog->selectNameFilter(QString::fromLatin1(c.filter));
                emit dialog->filterSelected(QString::fromLatin1(c.filter));
                dialog->selectFile(dir.filePath(QString::fromLatin1(c.typed)));
                static_cast<QDialog*>(dialog)->accept();
            });
            menu->setActiveAction(menu->actions()[0]);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50), chart_window()->mapToGlobal(QPoint(50, 50)));
        QCoreApplication::sendEvent(chart_window(), &event);
        ASSERT_TRUE(menu_seen) << c.written;
        ASSERT_TRUE(dialog_seen) << c.written;
        QFile f(dir.filePath(QString::fromLatin1(c.written)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.written;
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith(c.starts)) << c.written;
        if (QByteArray(c.written).endsWith(".svg"))
            for (Series s : {Series::females, Series::males, Series::total})
                EXPECT_TRUE(bytes.contains(ChartWindow::colour(s).name().toLatin1())) << c.written;
        else
            EXPECT_EQ(QImage::fromData(bytes).size(), chart_window()->size() * chart_window()->devicePixelRatio());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(ChartTest, SaveImageReportsAFolderThatIsNotThere)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(chart_window()->save_image(dir.filePath("no/such/folder/chart.png"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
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
        chart_window()->row(y, y, y, 2 * y);
        QCoreApplication::processEvents();
    }
    const qint64 elapsed = clock.elapsed();
    EXPECT_LE(counter.paints, elapsed / 16 + 2) << elapsed << " ms";
    // The last rows still reach the screen once the run has gone quiet.
    QTest::qWait(100);
    EXPECT_EQ(counter.painted_year, 3000);
    chart_window()->removeEventFilter(&counter);
}

}  // namespace
