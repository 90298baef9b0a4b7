// Printing the console's lines, read back from the PDF the job writes, and
// the console's fixed font that the pages and the text window share.
#include "frame/print_console.h"
#include "qt_console/fixed_font.h"
#include "tests/support/qt_test_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace herd;

namespace {

// Prints known lines through the console's print calls into a PDF in a temporary folder, then
// reads that PDF back with the pdftotext and pdffonts commands and compares its pages, word boxes
// and fonts with what was stored. A test first fills the line store, then takes a fresh printer
// from the fixture and prints, and reads the result last, since a later job writes to the same
// file name. Other tests measure character advances to see which fonts count as fixed and what
// replaces one that does not. The final test checks the font and the column count of the live
// console window.
class Printing : public ::testing::Test {
protected:
    // A fatal failure here keeps googletest from running the test body, so no test goes on without
    // its folder or with a store that could not be allocated.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(store.allocate());
    }

    // Numbering starts at 1 on each call while the lines are appended, so after a second call a
    // line's number is no longer its position in the store.
    void fill(int n)
    {
        for (int i = 1; i <= n; ++i) {
            char text[32];
            std::snprintf(text, sizeof text, "line%05d x", i);
            store.append(text);
        }
    }

    // Each call destroys the printer made before it, so a reference kept from an earlier call
    // dangles. The output name is the same each time, and a later job replaces the PDF of an
    // earlier one: read that first if it is still needed.
    QPrinter& printer()
    {
        pdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
        pdf->setOutputFormat(QPrinter::PdfFormat);
        pdf->setOutputFileName(dir.filePath("out.pdf"));
        return *pdf;
    }

    // The command's error output is dropped and its exit status ignored. A tool that is not
    // installed or a PDF that does not exist therefore shows up as an empty string, not as an
    // error.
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
        // Starts with one open page, and each form feed opens another, so two printed pages give
        // three entries before the last is popped. With no output at all the single starting entry
        // is popped and the result is empty, which the cancel test counts on.
        std::vector<std::vector<std::string>> out(1);
        std::string line;
        for (char c : all) {
            if (c == '\f') {
                out.emplace_back();
            } else if (c == '\n') {
                // Trailing blanks go before the emptiness check, so a line of nothing but blanks
                // is dropped like an empty one. Leading blanks stay.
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

    // The format has to match the one in fill(), or no page would compare equal.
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

    // The words of the PDF with their boxes, in points, page by page in
    // reading order.
    struct Word {
        // The y values grow downwards from the top of the page. The page itself is not recorded,
        // so words on different pages can have equal boxes.
        double x_min, y_min, x_max, y_max;
        std::string text;
    };
    std::vector<Word> words()
    {
        const std::string all = command_output("pdftotext -bbox '" + dir.filePath("out.pdf").toStdString() + "' -");
        std::vector<Word> out;
        // The raw string needs its own delimiter because the pattern contains a closing
        // parenthesis followed by a quote. The text is taken as it stands in the markup, so an
        // escaped character such as an ampersand stays escaped.
        static const QRegularExpression word(
            R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
        auto it = word.globalMatch(QString::fromStdString(all));
        while (it.hasNext()) {
            const auto m = it.next();
            out.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                           m.captured(4).toDouble(), m.captured(5).toStdString()});
        }
        return out;
    }

    // The names in the output folder: what a job left there.
    QStringList left_in_dir() const
    {
        // Hidden names are listed too, so a leftover working file whose name starts with a dot
        // would be noticed.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Members are destroyed in reverse order: the printer goes first, and the folder with its
    // output is removed last.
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
    // Three lines more than one page holds: at 60 lines a page, 63 lines make a page of 60 and a
    // page of 3.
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
    // A range wholly past the end comes back with its first line after its last, which is how an
    // empty range is told.
    const LineRange past = lines_for_pages(4, 5, per_page, store.line_count());
    EXPECT_GT(past.first, past.last);
    // The first line of that page would be 32766 * 1000000 + 1, more than 32 bits hold. The range
    // must still come out empty instead of wrapping round to a small or negative line.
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
    // The two copies have six short rows between them, which one page would hold, so the second
    // page can only come from the break between copies.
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
    // At 60 lines a page, 120 lines fill two pages exactly. The job still moves on to a third page
    // after the last row, and pages() reports it as a page with no lines.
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
    // The callback answers no twice and yes the third time. A count of exactly 3 afterwards shows
    // that the job did not ask again once it was told to stop.
    EXPECT_FALSE(print_lines(printer(), store, 1, 10, 1, [&asked] { return ++asked == 3; }));
    EXPECT_EQ(asked, 3);
    // Abandoned, not ended: no PDF is left to read, not even a short one.
    const QFileInfo out(dir.filePath("out.pdf"));
    EXPECT_TRUE(!out.exists() || out.size() == 0) << out.size() << " bytes left";
    // With no readable PDF pdftotext prints nothing, so there is not even one empty page.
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
    // Every font the PDF uses is the console's fixed one.
    const std::string fonts = command_output("pdffonts '" + dir.filePath("out.pdf").toStdString() + "'");
    // QFontInfo names the family really in use, which can differ from the one requested. Blanks
    // are removed because PostScript font names have none: "Noto Sans Mono" is looked for as
    // "NotoSansMono". A substring search is used since an embedded subset carries a prefix before
    // the name.
    const QFontInfo fixed(print_font());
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

    // What makes it fixed holds on this printer: every character the console
    // draws advances by the same width. (A font's fixed-pitch flag is no
    // guide: Noto Sans Mono says no, and the system's "monospace" can be a
    // proportional family.)
    QPrinter& pr = printer();
    // Metrics taken for the printer use its resolution, not the screen's. The PDF has been read by
    // now, so replacing the printer does no harm to the checks above.
    const QFontMetricsF fmf(print_font(), &pr);
    const qreal advance = fmf.horizontalAdvance(QLatin1Char(' '));
    // Covers the visible ASCII and Latin-1 characters and skips 0x7F to 0x9F, which are control
    // codes with no glyph to measure. The blank at 0x20 is the reference width.
    for (int c = 0x21; c <= 0xFF; ++c) {
        if (c < 0x7F || c >= 0xA0) {
            EXPECT_EQ(fmf.horizontalAdvance(QChar(static_cast<char16_t>(c))), advance) << "character " << c;
        }
    }

    // Lines per page come from that font's line spacing on the printer.
    const QFontMetrics fm(print_font(), &pr);
    // Integer division drops a line that would fit only in part: a height of 1000 with a spacing
    // of 150 gives 6 lines.
    EXPECT_EQ(lines_per_page(pr), pr.height() / fm.lineSpacing());
    EXPECT_NEAR(print_font().pointSizeF(), 10.0, 0.01);
}


TEST(RowsForLine, ALongerLineTakesTheRowsItsCharactersNeed)
{
    // The length divided by the columns, rounded up, but at least one row, since an empty line
    // still takes one. At 96 columns 192 characters fill two rows exactly, and the 193rd opens a
    // third. At one column each character has its own row.
    const struct {
        std::size_t length;
        int columns;
        int rows;
    } cases[] = {
        {0, 80, 1}, {1, 80, 1}, {80, 80, 1}, {81, 80, 2}, {120, 96, 2}, {192, 96, 2}, {193, 96, 3}, {262144, 1, 262144},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rows_for_line(c.length, c.columns), c.rows) << c.length << " characters at " << c.columns;
}

TEST_F(Printing, ALineLongerThanThePageGoesOnOverTheNextRows)
{
    QPrinter& pr = printer();
    const int columns = columns_per_row(pr);
    // On A4 at ten points the heading and the table's rows fit a row, and a
    // 120-character answer does not.
    ASSERT_GE(columns, 47);
    // The YEAR heading is 47 characters long with its trailing blank. With fewer than 120 columns
    // the answer is sure to wrap, without which this test would show nothing.
    ASSERT_LT(columns, 120);
    std::string answer;
    // The digits run 0741852963, and the next ten start one higher with 1852963074, so
    // neighbouring groups of ten differ and a lost or repeated stretch would be noticed. There are
    // no blanks, so each printed piece reads back as one word.
    for (int i = 0; i < 120; ++i)
        answer += static_cast<char>('0' + (i * 7 + i / 10) % 10);
    std::string letters;
    // Two full rows and five letters more, so one line has a first, a middle and a short last row.
    for (int i = 0; i < 2 * columns + 5; ++i)
        letters += static_cast<char>('a' + i % 26);
    const std::vector<std::string> run = {
        " MOTHERS AGE WHEN FEMALE CALF            1 IS BORN",
        answer,
        "      YEAR    FEMALES        MALES       TOTAL ",
        "          1          1          1          2",
        "          2          1          1          2",
        letters,
        "",
        " STOP  ",
    };
    for (const auto& line : run)
        store.append(line);
    ASSERT_TRUE(print_lines(pr, store, 1, store.line_count(), 1, {}));

    // Every character is there, in order, and each row is a row of its own.
    const auto got = pages();
    ASSERT_EQ(got.size(), 1u);
    std::string printed;
    std::string stored;
    for (const auto& row : got[0])
        printed += row;
    int rows = 0;
    for (const auto& line : run) {
        stored += line;
        // An empty line takes a row on paper, but pages() drops it, so it counts as none here.
        rows += line.empty() ? 0 : rows_for_line(line.size(), columns);
    }
    // Blanks are left out of the comparison because pdftotext rebuilds the spacing from positions
    // and pages() trims the line ends. The order of the other characters is still checked in full.
    const auto blanks_out = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
        return s;
    };
    EXPECT_EQ(blanks_out(printed), blanks_out(stored));
    EXPECT_EQ(static_cast<int>(got[0].size()), rows);

    // The long lines are cut at the row's width, nowhere else.
    std::vector<std::string> texts;
    for (const Word& w : words())
        texts.push_back(w.text);
    const std::vector<std::string> pieces = {answer.substr(0, columns), answer.substr(columns),
                                             letters.substr(0, columns), letters.substr(columns, columns),
                                             letters.substr(2 * columns)};
    for (const auto& piece : pieces)
        EXPECT_NE(std::find(texts.begin(), texts.end(), piece), texts.end()) << piece;

    // Nothing reaches past the printable area.
    const QRectF area = pr.pageLayout().paintRect(QPageLayout::Point);
    for (const Word& w : words()) {
        EXPECT_GE(w.x_min, area.left()) << w.text;
        EXPECT_LE(w.x_max, area.right()) << w.text;
        EXPECT_GE(w.y_min, area.top()) << w.text;
        EXPECT_LE(w.y_max, area.bottom()) << w.text;
    }
}

TEST_F(Printing, ARowLeavesABlankColumnAtEitherSideOfThePrintableWidth)
{
    // Margins unequal on purpose: the room on the right is the right's own.
    const struct {
        const char* label;
        QPageSize::PageSizeId size;
        QPageLayout::Orientation orientation;
        std::optional<QMarginsF> margins_mm;  // none: the printer's own
    } cases[] = {
        {"A4", QPageSize::A4, QPageLayout::Portrait, {}},
        {"A4 landscape", QPageSize::A4, QPageLayout::Landscape, {}},
        {"Letter", QPageSize::Letter, QPageLayout::Portrait, {}},
        {"A5, wide right margin", QPageSize::A5, QPageLayout::Portrait, QMarginsF(5, 10, 40, 10)},
        {"A4, wide left margin", QPageSize::A4, QPageLayout::Portrait, QMarginsF(50, 10, 3, 10)},
        {"A6 landscape, no margins", QPageSize::A6, QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        QPrinter& pr = printer();
        // Size, orientation and margins have to be set before columns_per_row() is asked, because
        // the row width follows from the page layout.
        pr.setPageSize(QPageSize(c.size));
        pr.setPageOrientation(c.orientation);
        if (c.margins_mm) {
            ASSERT_TRUE(pr.setPageMargins(*c.margins_mm, QPageLayout::Millimeter)) << c.label;
        }
        const int columns = columns_per_row(pr);
        LineStore one;
        ASSERT_TRUE(one.allocate());
        std::string row;
        // One character more than a row holds, so the print must show exactly two words: a full
        // row and a single letter.
        for (int i = 0; i < columns + 1; ++i)
            row += static_cast<char>('A' + i % 26);
        one.append(row);
        ASSERT_TRUE(print_lines(pr, one, 1, 1, 1, {})) << c.label;

        // The full row as printed: its width over its characters is the
        // advance on paper.
        const auto printed = words();
        ASSERT_EQ(printed.size(), 2u) << c.label;
        ASSERT_EQ(printed[0].text, row.substr(0, columns)) << c.label;
        const Word& w = printed[0];
        // The box spans all the characters of the full row, so 480 points over 80 columns would be
        // an advance of 6 points.
        const double advance = (w.x_max - w.x_min) / columns;
        const QRectF area = pr.pageLayout().paintRect(QPageLayout::Point);
        const double slack = 0.01;
        EXPECT_NEAR(w.x_min, area.left() + advance, 0.05) << c.label << ": one blank column on the left";
        EXPECT_LE(w.x_max + advance, area.right() + slack) << c.label << ": one blank column on the right";
        // No more characters than that leaves room for.
        EXPECT_GT((columns + 3) * advance, area.width() - slack) << c.label << ": " << columns << " columns";
    }
}

TEST_F(Printing, APageOfARangeIsThatPageOfTheWholePrint)
{
    // A line three rows long across the first page's end: page 2 starts
    // with its last two rows.
    QPrinter& pr = printer();
    const int per_page = lines_per_page(pr);
    const int columns = columns_per_row(pr);
    // At 60 rows a page the short lines take rows 1 to 59 and the wide line rows 60 to 62. The
    // last two lines are rows 63 and 64, so page 2 holds four rows.
    fill(per_page - 1);
    store.append(std::string(static_cast<std::size_t>(3 * columns), 'w'));
    fill(2);
    ASSERT_TRUE(print_lines(pr, store, 1, store.line_count(), 1, {}));
    const auto whole = pages();
    ASSERT_EQ(whole.size(), 2u);
    ASSERT_EQ(whole[1].size(), 4u);
    EXPECT_EQ(whole[1][0], std::string(static_cast<std::size_t>(columns), 'w'));

    // The count passed here is of rows, not of stored lines: the store has per_page + 2 lines, but
    // the wide one takes two extra rows. print_rows() takes its range in the same rows, so it can
    // begin in the middle of a line.
    const LineRange r = lines_for_pages(2, 2, per_page, per_page + 4);
    // printer() replaces the printer that pr refers to, and the job overwrites the PDF; both were
    // finished with above.
    ASSERT_TRUE(print_rows(printer(), store, r.first, r.last, {}, {}));
    const auto second = pages();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], whole[1]);
}

TEST_F(Printing, CopiesAreCollatedOrNotAndPagesReversedAsAsked)
{
    const int per_page = lines_per_page(printer());
    fill(per_page + 2);
    // Turns a page into one letter so that the order of a whole job can be compared as a short
    // string. A page that matches neither expected content becomes a question mark and fails the
    // comparison.
    const auto page_name = [&](const std::vector<std::string>& page) {
        return page == expected(1, per_page) ? 'A' : page == expected(per_page + 1, per_page + 2) ? 'B' : '?';
    };
    // The order's fields are the number of copies, whether they are collated and whether the pages
    // are reversed. Three copies, not collated and reversed, print page B three times and then
    // page A three times.
    const struct {
        const char* label;
        CopyOrder order;
        const char* pages;
    } cases[] = {
        {"one copy", {1, true, false}, "AB"},
        {"collated", {2, true, false}, "ABAB"},
        {"not collated", {2, false, false}, "AABB"},
        {"reversed", {1, true, true}, "BA"},
        {"reversed, collated", {2, true, true}, "BABA"},
        {"reversed, not collated", {3, false, true}, "BBBAAA"},
    };
    for (const auto& c : cases) {
        QPrinter& pr = printer();
        pr.setCopyCount(5);  // what a dialog left: herd lays the copies out, the printer is handed one
        ASSERT_TRUE(print_rows(pr, store, 1, per_page + 2, c.order, {})) << c.label;
        std::string got;
        for (const auto& page : pages())
            got += page_name(page);
        EXPECT_EQ(got, c.pages) << c.label;
        EXPECT_EQ(pr.copyCount(), 1) << c.label;
    }
}

TEST_F(Printing, CancelLeavesAnEarlierFileWholeAndOnlyAFinishedJobReplacesIt)
{
    fill(10);
    const QString out = dir.filePath("out.pdf");
    // An assertion that fails in here leaves the lambda, not the test. The group may read the file
    // and others may not, a mode a newly created file would not usually have, so the later check
    // can tell kept permissions from default ones.
    const auto write_earlier = [&] {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("an earlier print");
        f.close();
        ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    };
    const auto contents = [&] {
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    write_earlier();
    int asked = 0;
    // Stopping partway must leave the old bytes in place and no second file beside them. The
    // printer must also still name the output it was given.
    EXPECT_FALSE(print_lines(printer(), store, 1, 10, 1, [&asked] { return ++asked == 3; }));
    EXPECT_EQ(contents(), "an earlier print");
    EXPECT_EQ(left_in_dir(), QStringList{"out.pdf"});
    EXPECT_EQ(pdf->outputFileName(), out);

    // A job that ends replaces it whole, with the earlier file's permissions.
    ASSERT_TRUE(print_lines(printer(), store, 1, 10, 1, {}));
    EXPECT_EQ(pages().at(0), expected(1, 10));
    EXPECT_EQ(left_in_dir(), QStringList{"out.pdf"});
    // Qt reports the current user's rights as well as the owner's. The test owns the file, so the
    // User flags appear although they were not set above.
    EXPECT_EQ(QFile::permissions(out),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);

    // Printed through a link: the link stays, the file it names is replaced.
    write_earlier();
    ASSERT_TRUE(QFile::link(out, dir.filePath("link.pdf")));
    // printer() sets out.pdf as the output, so a printer that writes to the link is built by hand.
    pdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
    pdf->setOutputFormat(QPrinter::PdfFormat);
    pdf->setOutputFileName(dir.filePath("link.pdf"));
    ASSERT_TRUE(print_lines(*pdf, store, 1, 10, 1, {}));
    EXPECT_TRUE(QFileInfo(dir.filePath("link.pdf")).isSymLink());
    // pages() reads out.pdf, not the link, so finding the lines there shows that the job reached
    // the file behind it.
    EXPECT_EQ(pages().at(0), expected(1, 10));
    EXPECT_EQ((QStringList{"link.pdf", "out.pdf"}), left_in_dir());
}

// ---------------------------------------------------------------------------
// The console's fixed font.

namespace {

// Qt quietly substitutes another family for one it does not have, so a test that did not ask first
// could measure the wrong font.
bool installed(const char* family)
{
    return QFontDatabase::hasFamily(QString::fromLatin1(family));
}

}  // namespace

TEST(FixedFont, AdvancesAreMeasuredNotTakenFromTheFontsFlag)
{
    const struct {
        const char* family;
        bool equal;
    } cases[] = {
        {"DejaVu Sans Mono", true}, {"Liberation Mono", true}, {"Noto Sans Mono", true},
        {"DejaVu Sans", false},     {"DejaVu Serif", false},   {"Liberation Serif", false},
    };
    // Families that are not installed are passed over. The count lets the test report itself as
    // skipped when it compared nothing, instead of passing.
    int tried = 0;
    for (const auto& c : cases) {
        if (!installed(c.family))
            continue;
        ++tried;
        EXPECT_EQ(has_equal_advances(QFont(QString::fromLatin1(c.family), 9)), c.equal) << c.family;
    }
    if (tried == 0)
        GTEST_SKIP() << "none of the families in the table is installed";
}

TEST(FixedFont, LatinOneLettersWiderThanTheAsciiOnesAreUnequalAdvances)
{
    // A font that says it is fixed-pitch, with one advance for all of ASCII
    // and a wider one for the accented letters.
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(HERD_WIDE_LATIN1_FONT));
    ASSERT_GE(id, 0) << HERD_WIDE_LATIN1_FONT;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    ASSERT_FALSE(families.isEmpty());
    QFont font(families.first(), 12);
    // Makes sure Qt really uses the loaded font; with a substitute the measurements below would
    // say nothing about it.
    ASSERT_EQ(QFontInfo(font).family(), families.first());
    const QFontMetricsF fm(font);
    const qreal ascii = fm.horizontalAdvance(QLatin1Char('M'));
    for (int c = 0x20; c < 0x7F; ++c)
        ASSERT_EQ(fm.horizontalAdvance(QLatin1Char(static_cast<char>(c))), ascii) << c;
    ASSERT_GT(fm.horizontalAdvance(QChar(u'\u00E9')), ascii);

    EXPECT_FALSE(has_equal_advances(font));
    // The replacement must be another family and must itself pass the measurement that the first
    // font failed.
    const QFont chosen = with_equal_advances(font);
    EXPECT_NE(QFontInfo(chosen).family(), families.first());
    EXPECT_TRUE(has_equal_advances(chosen)) << QFontInfo(chosen).family().toStdString();
    // An application font is registered for the whole process, so it is taken out again before
    // other tests look for families.
    QFontDatabase::removeApplicationFont(id);
}

TEST(FixedFont, AProportionalFontGivesWayToTheFirstInstalledMonospacedFamily)
{
    if (!installed("DejaVu Sans"))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    QFont proportional(QStringLiteral("DejaVu Sans"), 13);
    proportional.setBold(true);
    ASSERT_FALSE(has_equal_advances(proportional));

    const QFont chosen = with_equal_advances(proportional);
    EXPECT_TRUE(has_equal_advances(chosen));
    QString first;
    // The list is in order of preference and the search stops at the first family found. If none
    // is installed, the name check below is left out, but the chosen font must still have equal
    // advances.
    for (const char* family : {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono"}) {
        if (installed(family)) {
            first = QString::fromLatin1(family);
            break;
        }
    }
    if (!first.isEmpty()) {
        EXPECT_EQ(QFontInfo(chosen).family(), first);
    }
    // Only the family may change: the size and the bold style set above have to carry over to the
    // replacement.
    EXPECT_EQ(chosen.pointSize(), 13);
    EXPECT_TRUE(chosen.bold());
}

TEST(FixedFont, AMonospacedFontIsKeptWhateverItsFlagSays)
{
    int tried = 0;
    // Each family must come back as itself, even where one that is preferred as a replacement is
    // installed too.
    for (const char* family : {"Noto Sans Mono", "Liberation Mono", "DejaVu Sans Mono"}) {
        if (!installed(family))
            continue;
        ++tried;
        const QFont font(QString::fromLatin1(family), 9);
        EXPECT_EQ(QFontInfo(with_equal_advances(font)).family(), QFontInfo(font).family()) << family;
    }
    if (tried == 0)
        GTEST_SKIP() << "no monospaced family of the list is installed";
}

TEST(FixedFont, TheConsolesFontAndThePrintFontHaveEqualAdvancesHere)
{
    // Run again under a locale whose script no monospaced font covers, where
    // the system's fixed font is a proportional one.
    EXPECT_TRUE(has_equal_advances(console_fixed_font())) << QFontInfo(console_fixed_font()).family().toStdString();
    EXPECT_EQ(QFontInfo(print_font()).family(), QFontInfo(console_fixed_font()).family());
}

TEST_F(Printing, TheTablesColumnsLineUpOnPaper)
{
    store.append("      YEAR    FEMALES        MALES       TOTAL ");
    // Numbers of every width a field holds with a blank before it.
    const int values[] = {1, 22, 333, 4444, 55555, 666666, 7777777, 88888888, 999999999, -99999999, -7};
    int year = 0;
    for (int f : values) {
        for (int m : {1, 80, 1234567}) {
            char row[64];
            std::snprintf(row, sizeof row, "%11d%11d%11d%11d", ++year, f, m, f + m);
            store.append(row);
        }
    }
    ASSERT_TRUE(print_lines(printer(), store, 1, store.line_count(), 1, {}));

    // The rows' words by their height on the page, each row four numbers.
    std::map<long, std::vector<Word>> rows;
    for (const Word& w : words()) {
        if (w.text.find_first_not_of("-0123456789") == std::string::npos)
            rows[std::lround(w.y_min * 100)].push_back(w);
    }
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(year));
    // The map is sorted by height, so this is the topmost row of numbers. The fields are
    // right-aligned, so the right edges of the other rows are compared with its own.
    const std::vector<Word>& first = rows.begin()->second;
    ASSERT_EQ(first.size(), 4u);
    for (const auto& [y, row] : rows) {
        ASSERT_EQ(row.size(), 4u) << y;
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(row[k].x_max, first[k].x_max, 0.01) << "column " << k << ": " << row[k].text;
    }
}

namespace {

// Takes the running window host from its base class and gives the test below a suite name of its
// own.
class ConsoleWindowFont : public herd::test::QtHostFixture {};

}  // namespace

TEST_F(ConsoleWindowFont, EightyColumnsFitTheConsolesWindow)
{
    const QFont font = host->text_window()->font();
    EXPECT_TRUE(has_equal_advances(font)) << QFontInfo(font).family().toStdString();
    EXPECT_EQ(QFontInfo(font).family(), QFontInfo(console_fixed_font()).family());
    // Columns are counted as the window sees them, so this depends on the font checked above as
    // well as on the window's width.
    EXPECT_GE(console().cols_fit(), 80);
}
