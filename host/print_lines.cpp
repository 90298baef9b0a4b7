/*
 * Prints the console's stored lines in the application's default font. print_console asks for the
 * printer, pages and copies, turns a page range into a line range and hands it to print_lines,
 * which draws the text line by line. Both take the page length from lines_per_page on the same
 * printer, so the pages chosen in the dialog match the pages drawn. During drawing, a callback
 * polled after each line keeps the Cancel box responsive and can stop the job.
 */
#include "print_lines.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace herd {

namespace {

// At least 1, since lines_per_page divides by it; a negative leading counts as none.
int line_height(const QFontMetrics& fm)
{
    return std::max(1, fm.height() + std::max(0, fm.leading()));
}

}  // namespace

int lines_per_page(QPrinter& printer)
{
    const QFontMetrics fm(QFont(), &printer);
    return std::max(1, printer.height() / line_height(fm));
}

LineRange lines_for_pages(int p, int q, int lines_per_page, int line_count)
{
    const long long first = static_cast<long long>(p - 1) * lines_per_page + 1;
    const long long last = std::min<long long>(static_cast<long long>(q) * lines_per_page, line_count);
    return {static_cast<int>(std::min<long long>(first, line_count + 1LL)), static_cast<int>(last)};
}

bool print_lines(QPrinter& printer, const LineStore& store, int from_line, int to_line, int copies,
                 const std::function<bool()>& aborted)
{
    printer.setDocName(QStringLiteral("VORL Input/Output"));
    // The copies are laid out here, each on its own pages; the printer must
    // not multiply them again.
    printer.setCopyCount(1);
    QPainter p;
    if (!p.begin(&printer))
        return false;
    p.setFont(QFont());
    const QFontMetrics fm(p.font(), &printer);
    const int height = line_height(fm);
    const int per_page = lines_per_page(printer);
    const int first = std::max(1, from_line);
    const int last = std::min(to_line, store.line_count());

    for (int copy = 0; copy < std::max(1, copies); ++copy) {
        if (copy > 0)
            printer.newPage();
        int k = 0;
        for (int i = first; i <= last; ++i) {
            const std::string_view text = store.line(i - 1);
            p.drawText(QPoint(0, k * height + fm.ascent()),
                       QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
            if (aborted && aborted()) {
                p.end();
                printer.abort();
                return false;
            }
            if (++k == per_page) {
                printer.newPage();
                k = 0;
            }
        }
    }
    return p.end();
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

    // Must be read before print_lines, which sets the printer's own count to 1.
    const int copies = std::max(1, printer.copyCount());
    int first = 1;
    int last = store.line_count();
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
    box.setWindowTitle(QStringLiteral("VORL"));
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(QStringLiteral("Printing..."), &box), 0, Qt::AlignHCenter);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &box);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    bool cancelled = false;
    QObject::connect(cancel, &QPushButton::clicked, &box, [&cancelled] { cancelled = true; });
    // Escape or closing the box counts as Cancel too.
    QObject::connect(&box, &QDialog::rejected, &box, [&cancelled] { cancelled = true; });

    // The callback below processes events while lines are being drawn, so the frame is disabled to
    // take no user input until printing ends.
    frame.setEnabled(false);
    box.show();
    print_lines(printer, store, first, last, copies, [&cancelled] {
        QCoreApplication::processEvents();
        return cancelled;
    });
    box.hide();
    frame.setEnabled(true);
}

}  // namespace herd
