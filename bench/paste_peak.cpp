// Peak memory of taking a large clipboard (64 MiB) and a large primary
// selection (50 MB) for a paste, of which the console uses the first 1,024
// characters. Prints the rise of the peak resident size over what the
// process held just before, and that rise against the size offered.
//
//   QT_QPA_PLATFORM=offscreen build/bench/paste_peak
//     The clipboard is this process's own (as after a Copy in herd): once as
//     text, once as UTF-8 bytes.
//   xvfb-run -a build/bench/paste_peak
//     The clipboard and the primary selection belong to another process (a
//     child of this one) and come over the X connection: once offered as
//     "text/plain;charset=utf-8" (as GTK programs and web browsers offer
//     text), once as plain text only (UTF8_STRING, STRING and the like, as
//     Qt programs, xterm and xclip offer it).
//   build/bench/paste_peak held CLIPBOARD_BYTES PRIMARY_BYTES
//     What the display's clipboard and primary selection hold now, put there
//     by another program (xclip, xterm), of those sizes; each read as a
//     paste reads it, and through Qt's clipboard for comparison.
#include "frame/qt_host.h"
#include "qt_console/clipboard_text.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProcess>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr qsizetype CLIPBOARD_SIZE = 64 * 1024 * 1024;
constexpr qsizetype PRIMARY_SIZE = 50 * 1000 * 1000;

long status_kb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

// From here on VmHWM counts only what comes after.
bool reset_peak()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

QMimeData* offer(bool utf8, qsizetype size)
{
    auto* mime = new QMimeData;
    if (utf8)
        mime->setData(QStringLiteral("text/plain;charset=utf-8"), QByteArray(size, 'x'));
    else
        mime->setText(QString(size, QLatin1Char('x')));
    return mime;
}

bool measure(herd::QtHost& host, QClipboard::Mode mode, qsizetype size, const char* label, bool through_qt = false)
{
    if (!reset_peak()) {
        std::fprintf(stderr, "paste_peak: cannot reset the peak (/proc/self/clear_refs)\n");
        return false;
    }
    const long before = status_kb("VmRSS");
    QElapsedTimer clock;
    clock.start();
    const std::string text = through_qt                       ? herd::qt_clipboard_latin1(mode)
                             : mode == QClipboard::Clipboard ? host.clipboard_text()
                                                             : herd::clipboard_latin1(QClipboard::Selection);
    const long peak = status_kb("VmHWM");
    const double ratio = static_cast<double>(peak - before) * 1024.0 / static_cast<double>(size);
    std::printf("%s (%lld bytes): %zu bytes converted in %lld ms; resident before %ld kB, peak %ld kB, "
                "rise %ld kB = %.3fx the size offered\n",
                label, static_cast<long long>(size), text.size(), static_cast<long long>(clock.elapsed()), before,
                peak, peak - before, ratio);
    return text.size() == static_cast<std::size_t>(herd::Console::PASTE_LIMIT);
}

// The child that owns the clipboard and the primary selection until it is
// killed.
int own(bool utf8)
{
    QGuiApplication::clipboard()->setMimeData(offer(utf8, CLIPBOARD_SIZE), QClipboard::Clipboard);
    QGuiApplication::clipboard()->setMimeData(offer(utf8, PRIMARY_SIZE), QClipboard::Selection);
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "own")
        return own(std::string(argv[2]) == "utf8");

    herd::QtHost host;
    if (argc == 4 && std::string(argv[1]) == "held") {
        bool ok = true;
        for (bool through_qt : {false, true}) {
            ok = measure(host, QClipboard::Clipboard, std::stoll(argv[2]),
                         through_qt ? "the clipboard held, through Qt's clipboard" : "the clipboard held",
                         through_qt) &&
                 ok;
            ok = measure(host, QClipboard::Selection, std::stoll(argv[3]),
                         through_qt ? "the primary selection held, through Qt's clipboard"
                                    : "the primary selection held",
                         through_qt) &&
                 ok;
        }
        return ok ? 0 : 1;
    }
    std::printf("clipboard of %lld characters, primary selection of %lld, on the %s platform\n",
                static_cast<long long>(CLIPBOARD_SIZE), static_cast<long long>(PRIMARY_SIZE),
                qPrintable(QGuiApplication::platformName()));
    bool ok = true;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        for (bool utf8 : {false, true}) {
            QGuiApplication::clipboard()->setMimeData(offer(utf8, CLIPBOARD_SIZE));
            ok = measure(host, QClipboard::Clipboard, CLIPBOARD_SIZE,
                         utf8 ? "own clipboard, UTF-8 bytes" : "own clipboard, text") &&
                 ok;
            QGuiApplication::clipboard()->clear();
        }
        return ok ? 0 : 1;
    }
    int claims = 0;
    QClipboard* clipboard = QGuiApplication::clipboard();
    QObject::connect(clipboard, &QClipboard::dataChanged, [&] { ++claims; });
    QObject::connect(clipboard, &QClipboard::selectionChanged, [&] { ++claims; });
    for (bool utf8 : {true, false}) {
        const int claims_before = claims;
        QProcess owner;
        owner.start(QCoreApplication::applicationFilePath(), {QStringLiteral("own"), utf8 ? "utf8" : "plain"});
        if (!owner.waitForReadyRead(30000)) {
            std::fprintf(stderr, "paste_peak: the owner did not start\n");
            return 1;
        }
        // The owner's two claims reach us as events.
        QElapsedTimer wait;
        wait.start();
        while (claims < claims_before + 2 && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ok = measure(host, QClipboard::Clipboard, CLIPBOARD_SIZE,
                     utf8 ? "another program's clipboard, offered as UTF-8"
                          : "another program's clipboard, plain text only") &&
             ok;
        ok = measure(host, QClipboard::Selection, PRIMARY_SIZE,
                     utf8 ? "another program's primary selection, offered as UTF-8"
                          : "another program's primary selection, plain text only") &&
             ok;
        owner.kill();
        owner.waitForFinished();
    }
    return ok ? 0 : 1;
}
