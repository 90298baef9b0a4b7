#include "frame/print_console.h"

#include "console/save_file.h"

#include "frame/framework_name.h"
#include "qt_console/latin1.h"

#include "qt_console/fixed_font.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVBoxLayout>


#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace herd {

namespace {

int line_height(const QFontMetrics& fm)
{
    return std::max(1, fm.height() + std::max(0, fm.leading()));
}

// A job printed to a file is drawn into a temporary file of its own, and
// only a job that completes reaches the chosen name, through the same safe
// save as the transcript (links followed, the file's permissions, ACL, owner
// and links kept, replaced whole or not at all): a cancelled or failed job
// leaves nothing. Qt's PDF engine cannot abandon a job (it finishes the file
// it began), so this is what keeps a cancelled job from reaching the disk.
class FileJob {
public:
    explicit FileJob(QPrinter& printer) : printer_(printer), chosen_(printer.outputFileName())
    {
        if (chosen_.isEmpty())
            return;
        // Asked first, so that a name that cannot be written costs no job.
        if (!save_.open(QFile::encodeName(chosen_).toStdString()))
            return;
        // With the chosen name's suffix: the printer keeps its output format
        // whatever the name.
        const QString suffix = QFileInfo(chosen_).suffix();
        QString name = QDir::tempPath() + QStringLiteral("/herd-print-XXXXXX");
        if (!suffix.isEmpty())
            name += QLatin1Char('.') + suffix;
        temp_ = std::make_unique<QTemporaryFile>(name);
        if (!temp_->open()) {
            temp_.reset();
            return;
        }
        temp_->close();
        printer_.setOutputFileName(temp_->fileName());
    }

    ~FileJob()
    {
        if (!chosen_.isEmpty())
            printer_.setOutputFileName(chosen_);
    }

    FileJob(const FileJob&) = delete;
    FileJob& operator=(const FileJob&) = delete;

    // False when the job prints to a file that cannot be written, or no
    // temporary file could be made for it.
    bool ready() const { return chosen_.isEmpty() || temp_ != nullptr; }

    // The finished job takes the chosen name.
    bool commit()
    {
        if (!temp_)
            return true;
        // Reopened on the same file, which the printer has written by name.
        if (!temp_->open())
            return false;
        const QByteArray bytes = temp_->readAll();
        return save_.write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))) &&
               save_.commit() == SaveFile::Result::saved;
    }

private:
    QPrinter& printer_;
    QString chosen_;
    SaveFile save_;  // an uncommitted save is abandoned with it
    std::unique_ptr<QTemporaryFile> temp_;  // removed with it
};

// A printed row's place in the store: its line (0-based) and where in that
// line the row starts.
struct RowPlace {
    int line = 0;
    std::size_t offset = 0;
};

void next_row(RowPlace& at, const LineStore& store, int columns)
{
    at.offset += static_cast<std::size_t>(columns);
    if (at.offset >= store.line(at.line).size()) {
        ++at.line;
        at.offset = 0;
    }
}

// The place of printed row `row` (1-based) over the whole store; past the
// last line when the store has fewer rows.
RowPlace place_of_row(const LineStore& store, int row, int columns)
{
    int before = 0;
    for (int i = 0; i < store.line_count(); ++i) {
        const int n = rows_for_line(store.line(i).size(), columns);
        if (row <= before + n)
            return {i, static_cast<std::size_t>(row - before - 1) * static_cast<std::size_t>(columns)};
        before += n;
    }
    return {store.line_count(), 0};
}

int rows_before_line(const LineStore& store, int line, int columns)
{
    int rows = 0;
    for (int i = 0; i < std::min(line - 1, store.line_count()); ++i)
        rows += rows_for_line(store.line(i).size(), columns);
    return rows;
}

}  // namespace

QFont print_font()
{
    // A line printer's own font is fixed-pitch: the table's columns only line
    // up on paper in one. Its size is set in points, so it reads the same at
    // any printer resolution.
    QFont font = console_fixed_font();
    font.setPointSizeF(PRINT_POINT_SIZE);
    return font;
}

int lines_per_page(QPrinter& printer)
{
    const QFontMetrics fm(print_font(), &printer);
    return std::max(1, printer.height() / line_height(fm));
}

int columns_per_row(QPrinter& printer)
{
    const QFontMetricsF fm(print_font(), &printer);
    const qreal advance = fm.horizontalAdvance(QLatin1Char(' '));
    if (advance <= 0)
        return 1;
    return std::max(1, static_cast<int>((printer.width() - 2 * advance) / advance));
}

int rows_for_line(std::size_t length, int columns)
{
    const std::size_t c = static_cast<std::size_t>(std::max(1, columns));
    return length == 0 ? 1 : static_cast<int>((length + c - 1) / c);
}

LineRange lines_for_pages(int p, int q, int lines_per_page, int line_count)
{
    const long long first = static_cast<long long>(p - 1) * lines_per_page + 1;
    const long long last = std::min<long long>(static_cast<long long>(q) * lines_per_page, line_count);
    return {static_cast<int>(std::min<long long>(first, line_count + 1LL)), static_cast<int>(last)};
}

bool print_rows(QPrinter& printer, const LineStore& store, int first_row, int last_row, const CopyOrder& order,
                const std::function<bool()>& aborted)
{
    printer.setDocName(framework_name() + QStringLiteral(" Input/Output"));
    printer.setCopyCount(1);
    printer.setCollateCopies(true);
    printer.setPageOrder(QPrinter::FirstPageFirst);

    const int columns = columns_per_row(printer);
    const int per_page = lines_per_page(printer);
    const int first = std::max(1, first_row);
    int total = 0;
    for (int i = 0; i < store.line_count(); ++i)
        total += rows_for_line(store.line(i).size(), columns);
    const int rows = std::max(0, std::min(last_row, total) - first + 1);

    // Where each page starts. A page is ended after its L rows and the next
    // begun, so a print of a multiple of L rows ends with an empty page.
    const int page_count = rows / per_page + 1;
    std::vector<RowPlace> starts;
    starts.reserve(static_cast<std::size_t>(page_count));
    RowPlace at = place_of_row(store, first, columns);
    for (int page = 0; page < page_count; ++page) {
        starts.push_back(at);
        for (int k = 0; k < per_page && page * per_page + k < rows; ++k)
            next_row(at, store, columns);
    }
    const long long copies = std::max(1, order.copies);
    const long long printed_pages = copies * page_count;
    // The n-th page printed: page n mod P (of copy n / P) when collated;
    // otherwise each page `copies` times running.
    const auto page_printed = [&](long long n) {
        const int page = static_cast<int>(order.collate ? n % page_count : n / copies);
        return order.reverse ? page_count - 1 - page : page;
    };

    FileJob file(printer);
    if (!file.ready())
        return false;
    QPainter p;
    if (!p.begin(&printer))
        return false;
    p.setFont(print_font());
    const QFontMetrics fm(p.font(), &printer);
    const int height = line_height(fm);
    // Inside the printable area, not on its rim: one blank column to the
    // left (and room for one to the right), and the page's L rows centred in
    // the height that L leaves over, so no row can reach past the bottom.
    const int left = fm.horizontalAdvance(QLatin1Char(' '));
    const int top = (printer.height() - per_page * height) / 2 + fm.ascent();

    for (long long n = 0; n < printed_pages; ++n) {
        if (n > 0)
            printer.newPage();
        const int page = page_printed(n);
        RowPlace row = starts[static_cast<std::size_t>(page)];
        const int held = std::min(per_page, rows - page * per_page);
        for (int k = 0; k < held; ++k) {
            const std::string_view text = store.line(row.line).substr(row.offset, static_cast<std::size_t>(columns));
            p.drawText(QPoint(left, top + k * height),
                       from_latin1(text));
            next_row(row, store, columns);
            if (aborted && aborted()) {
                // An engine that can cancel its job does so here. Qt's PDF
                // engine cannot: ending it finishes the temporary file,
                // which FileJob then drops. (Its CUPS engine cannot
                // either, and hands on the pages drawn so far.)
                printer.abort();
                p.end();
                return false;
            }
        }
    }
    return p.end() && file.commit();
}

bool print_lines(QPrinter& printer, const LineStore& store, int from_line, int to_line, int copies,
                 const std::function<bool()>& aborted)
{
    const int columns = columns_per_row(printer);
    const int first = rows_before_line(store, std::max(1, from_line), columns) + 1;
    const int last = rows_before_line(store, std::min(to_line, store.line_count()) + 1, columns);
    return print_rows(printer, store, first, last, CopyOrder{copies, true, false}, aborted);
}

void print_console(QWidget& frame, const LineStore& store)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setCopyCount(1);
    printer.setCollateCopies(true);
    printer.setFromTo(1, 1);
    QPrintDialog dialog(&printer, &frame);
    dialog.setMinMax(1, 32767);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted)
        return;

    const CopyOrder order{std::max(1, printer.copyCount()), printer.collateCopies(),
                          printer.pageOrder() == QPrinter::LastPageFirst};
    const int columns = columns_per_row(printer);
    int first = 1;
    int last = 0;
    for (int i = 0; i < store.line_count(); ++i)
        last += rows_for_line(store.line(i).size(), columns);
    if (printer.printRange() == QPrinter::PageRange) {
        const LineRange r = lines_for_pages(printer.fromPage(), printer.toPage(), lines_per_page(printer), last);
        first = r.first;
        last = r.last;
    }
    // Qt would otherwise print only the chosen pages of what we lay out.
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(0, 0);

    // The box has no owner: a disabled frame would disable it with itself.
    QDialog box;
    box.setWindowTitle(framework_name());
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(QStringLiteral("Printing..."), &box), 0, Qt::AlignHCenter);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &box);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    bool cancelled = false;
    QObject::connect(cancel, &QPushButton::clicked, &box, [&cancelled] { cancelled = true; });
    QObject::connect(&box, &QDialog::rejected, &box, [&cancelled] { cancelled = true; });

    frame.setEnabled(false);
    box.show();
    print_rows(printer, store, first, last, order, [&cancelled] {
        QCoreApplication::processEvents();
        return cancelled;
    });
    box.hide();
    frame.setEnabled(true);
}

}  // namespace herd
