// The Qt host (the clipboard) and printing, on the offscreen platform.
#include "frame/about_box.h"
#include "frame/main_window.h"
#include "frame/print_console.h"
#include "frame/qt_host.h"
#include "app/start_console_host.h"
#include "frame/text_sub_window.h"
#include "qt_console/text_window.h"
#include "tests/support/qt_test_host.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QScrollBar>
#include <QDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QFileDialog>
#include <QTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace herd;


// Only the characters a paste uses are converted, and they are the first
// PASTE_LIMIT characters whether they take one UTF-16 unit or two.
TEST(Latin1, ClipboardGivesItsFirstCharactersOnly)
{
    const QString cow = QString::fromUtf8("\xf0\x9f\x90\x84");  // two UTF-16 units
    const std::size_t limit = Console::PASTE_LIMIT;
    struct {
        const char* label;
        QString clipboard;
        std::string first;  // what the first PASTE_LIMIT bytes must be
    } const cases[] = {
        {"one-unit characters", QString(3 * Console::PASTE_LIMIT, QLatin1Char('a')) + "z", std::string(limit, 'a')},
        {"two-unit characters", cow.repeated(3 * Console::PASTE_LIMIT), std::string(limit, '?')},
        {"a pair at the limit", QString(Console::PASTE_LIMIT - 1, QChar(0xe9)) + cow + "bbb",
         std::string(limit - 1, '\xe9') + "?"},
        {"shorter than the limit", QStringLiteral("12\r34"), "12\r34"},
    };
    QtHost host;
    for (const auto& c : cases) {
        QGuiApplication::clipboard()->setText(c.clipboard);
        const std::string got = host.clipboard_text();
        ASSERT_GE(got.size(), c.first.size()) << c.label;
        EXPECT_EQ(got.substr(0, limit), c.first) << c.label;
        EXPECT_LE(got.size(), 2 * limit) << c.label << ": converted more than a paste can use";
    }
}

// ---------------------------------------------------------------------------
// Printing, read back from a PDF.

namespace {

class Printing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(store.allocate());
    }

    void fill(int n)
    {
        for (int i = 1; i <= n; ++i) {
            char text[32];
            std::snprintf(text, sizeof text, "line%05d x", i);
            store.append(text);
        }
    }

    QPrinter& printer()
    {
        pdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
        pdf->setOutputFormat(QPrinter::PdfFormat);
        pdf->setOutputFileName(dir.filePath("out.pdf"));
        return *pdf;
    }

    static std::string command_output(const std::string& cmd)
    {
        FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
        std::string all;
        char buf[4096];
        while (p && std::fgets(buf, sizeof buf, p))
            all += buf;
        if (p)
            pclose(p);
        return all;
    }

    // The pages of the PDF, each as its non-empty lines.
    std::vector<std::vector<std::string>> pages()
    {
        const std::string all = command_output("pdftotext -layout '" + dir.filePath("out.pdf").toStdString() + "' -");
        std::vector<std::vector<std::string>> out(1);
        std::string line;
        for (char c : all) {
            if (c == '\f') {
                out.emplace_back();
            } else if (c == '\n') {
                while (!line.empty() && line.back() == ' ')
                    line.pop_back();
                if (!line.empty())
                    out.back().push_back(line);
                line.clear();
            }
            else {
                line += c;
            }
        }
        out.pop_back();  // after the last page's form feed
        return out;
    }

    static std::vector<std::string> expected(int first, int last)
    {
        std::vector<std::string> v;
        for (int i = first; i <= last; ++i) {
            char text[32];
            std::snprintf(text, sizeof text, "line%05d x", i);
            v.push_back(text);
        }
        return v;
    }

    QTemporaryDir dir;
    LineStore store;
    std::unique_ptr<QPrinter> pdf;
};

}  // namespace

TEST_F(Printing, AllLinesFillPagesOfLLines)
{
    QPrinter& pr = printer();
    const int per_page = lines_per_page(pr);
    ASSERT_GT(per_page, 5);
    fill(per_page + 3);
    ASSERT_TRUE(print_lines(pr, store, 1, store.line_count(), 1, {}));
    const auto got = pages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], expected(1, per_page));
    EXPECT_EQ(got[1], expected(per_page + 1, per_page + 3));
    EXPECT_EQ(pr.docName(), "VORL Input/Output");
}

TEST_F(Printing, PageRangeStartsAtItsFirstLineAndStopsAtTheLastHeld)
{
    QPrinter& pr = printer();
    const int per_page = lines_per_page(pr);
    fill(per_page + 5);

    const LineRange r = lines_for_pages(2, 3, per_page, store.line_count());
    EXPECT_EQ(r.first, per_page + 1);
    EXPECT_EQ(r.last, per_page + 5);
    const LineRange one = lines_for_pages(1, 1, per_page, store.line_count());
    EXPECT_EQ(one.first, 1);
    EXPECT_EQ(one.last, per_page);
    const LineRange past = lines_for_pages(4, 5, per_page, store.line_count());
    EXPECT_GT(past.first, past.last);
    const LineRange huge = lines_for_pages(32767, 32767, 1000000, 10);
    EXPECT_GT(huge.first, huge.last);

    ASSERT_TRUE(print_lines(pr, store, r.first, r.last, 1, {}));
    const auto got = pages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], expected(per_page + 1, per_page + 5));
}

TEST_F(Printing, EachCopyStartsOnANewPage)
{
    fill(3);
    ASSERT_TRUE(print_lines(printer(), store, 1, 3, 2, {}));
    const auto got = pages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], expected(1, 3));
    EXPECT_EQ(got[1], expected(1, 3));
}

TEST_F(Printing, AMultipleOfLEndsWithOneEmptyPage)
{
    QPrinter& pr = printer();
    const int per_page = lines_per_page(pr);
    fill(2 * per_page);
    ASSERT_TRUE(print_lines(pr, store, 1, store.line_count(), 1, {}));
    const auto got = pages();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], expected(1, per_page));
    EXPECT_EQ(got[1], expected(per_page + 1, 2 * per_page));
    EXPECT_TRUE(got[2].empty());
}

TEST_F(Printing, CancelAbandonsTheJobAfterTheLineBeingPrinted)
{
    fill(10);
    int asked = 0;
    EXPECT_FALSE(print_lines(printer(), store, 1, 10, 1, [&asked] { return ++asked == 3; }));
    EXPECT_EQ(asked, 3);
    // Abandoned, not ended: no PDF is left to read, not even a short one.
    const QFileInfo out(dir.filePath("out.pdf"));
    EXPECT_TRUE(!out.exists() || out.size() == 0) << out.size() << " bytes left";
    EXPECT_TRUE(pages().empty());

    // The printer is free again for the next job.
    pdf.reset();
    ASSERT_TRUE(print_lines(printer(), store, 1, 10, 1, {}));
    EXPECT_EQ(pages().at(0), expected(1, 10));
}

TEST_F(Printing, PagesUseTheFixedPitchFontAtTenPoints)
{
    fill(3);
    store.append("         1          2          2          4");
    ASSERT_TRUE(print_lines(printer(), store, 1, store.line_count(), 1, {}));
    // Every font the PDF uses is the system's fixed-pitch one.
    const std::string fonts = command_output("pdffonts '" + dir.filePath("out.pdf").toStdString() + "'");
    const QFontInfo fixed(print_font());
    ASSERT_TRUE(fixed.fixedPitch());
    std::string family = fixed.family().toStdString();
    family.erase(std::remove(family.begin(), family.end(), ' '), family.end());
    std::vector<std::string> rows;
    std::string line;
    for (char c : fonts) {
        if (c != '\n') {
            line += c;
            continue;
        }
        rows.push_back(line);
        line.clear();
    }
    ASSERT_GE(rows.size(), 3u) << fonts;  // two heading lines, then one per font
    for (std::size_t i = 2; i < rows.size(); ++i)
        EXPECT_NE(rows[i].find(family), std::string::npos) << rows[i];

    // Lines per page come from that font's line spacing on the printer.
    QPrinter& pr = printer();
    const QFontMetrics fm(print_font(), &pr);
    EXPECT_EQ(lines_per_page(pr), pr.height() / fm.lineSpacing());
    EXPECT_NEAR(print_font().pointSizeF(), 10.0, 0.01);
}
