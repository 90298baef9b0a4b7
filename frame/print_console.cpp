#include "frame/print_console.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace herd {

namespace {

int line_height(const QFontMetrics& fm)
{
    return std::max(1, fm.height() + std::max(0, fm.leading()));
}

// The descriptors this process has open, in order.
std::vector<int> open_descriptors()
{
    std::vector<int> fds;
    if (DIR* dir = opendir("/proc/self/fd")) {
        const int own = dirfd(dir);
        while (const dirent* e = readdir(dir)) {
            char* end = nullptr;
            const long fd = std::strtol(e->d_name, &end, 10);
            if (end != e->d_name && *end == '\0' && fd != own)
                fds.push_back(static_cast<int>(fd));
        }
        closedir(dir);
    }
    std::sort(fds.begin(), fds.end());
    return fds;
}

// The regular files opened since `before`: what starting the job opened, its
// output file or the spool file it is being written to.
std::vector<int> new_descriptors(const std::vector<int>& before)
{
    std::vector<int> opened;
    for (int fd : open_descriptors()) {
        struct stat st {};
        if (!std::binary_search(before.begin(), before.end(), fd) && fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            opened.push_back(fd);
    }
    return opened;
}

// Cancelling must abandon the job, not end it: ending is what finishes the
// PDF file or hands the pages to the print spooler, whatever was abandoned.
// A print engine that can cancel its job does so in abort(). Qt's PDF and
// CUPS engines cannot (abort() returns false and the job stays active), so
// the job is cut off here: the engine is marked inactive, which lets the
// painter go without ending it, and the file that beginning the job opened
// is closed and removed, so neither a finished PDF nor a spool file is left.
void abandon_job(QPrinter& printer, QPainter& painter, const std::vector<int>& job_files)
{
    if (printer.abort() || printer.printerState() == QPrinter::Aborted) {
        painter.end();
        return;
    }
    QPaintEngine* engine = printer.paintEngine();
    if (engine)
        engine->setActive(false);
    painter.end();
    // The painter counts itself off the printer only when it ends the engine.
    struct PaintedBy : QPrinter {
        static ushort QPaintDevice::*count() { return &PaintedBy::painters; }
    };
    printer.*PaintedBy::count() = 0;
    for (int fd : job_files) {
        char link[64];
        char path[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(link, path, sizeof path - 1);
        ::close(fd);
        if (n > 0) {
            path[n] = '\0';
            ::unlink(path);
        }
    }
}

}  // namespace

QFont print_font()
{
    // A line printer's own font is fixed-pitch: the table's columns only line
    // up on paper in one. Its size is set in points, so it reads the same at
    // any printer resolution.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(PRINT_POINT_SIZE);
    return font;
}

int lines_per_page(QPrinter& printer)
{
    const QFontMetrics fm(print_font(), &printer);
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
    const std::vector<int> open_before = open_descriptors();
    if (!p.begin(&printer))
        return false;
    const std::vector<int> spool = new_descriptors(open_before);
    p.setFont(print_font());
    const QFontMetrics fm(p.font(), &printer);
    const int height = line_height(fm);
    const int per_page = lines_per_page(printer);
    const int first = std::max(1, from_line);
    const int last = std::min(to_line, store.line_count());
    // Inside the printable area, not on its rim: one blank column to the
    // left, and the page's L lines centred in the height that L leaves over,
    // so no line can reach past the bottom.
    const int left = fm.horizontalAdvance(QLatin1Char(' '));
    const int top = (printer.height() - per_page * height) / 2 + fm.ascent();

    for (int copy = 0; copy < std::max(1, copies); ++copy) {
        if (copy > 0)
            printer.newPage();
        int k = 0;
        for (int i = first; i <= last; ++i) {
            const std::string_view text = store.line(i - 1);
            p.drawText(QPoint(left, top + k * height),
                       QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
            if (aborted && aborted()) {
                abandon_job(printer, p, spool);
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
    QObject::connect(&box, &QDialog::rejected, &box, [&cancelled] { cancelled = true; });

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
