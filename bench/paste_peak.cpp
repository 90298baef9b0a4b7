// Peak memory of taking a 100 MB clipboard for a paste, of which the console
// uses the first 1,024 characters. Prints the rise of the peak resident size
// over what the clipboard itself holds.
// Run: QT_QPA_PLATFORM=offscreen build/bench/paste_peak
#include "frame/qt_host.h"

#include <QApplication>
#include <QClipboard>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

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

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    herd::QtHost host;
    constexpr qsizetype SIZE = 100'000'000;
    QGuiApplication::clipboard()->setText(QString(SIZE, QLatin1Char('x')));
    if (!reset_peak()) {
        std::fprintf(stderr, "paste_peak: cannot reset the peak (/proc/self/clear_refs)\n");
        return 1;
    }
    const long before = status_kb("VmRSS");
    const std::string text = host.clipboard_text();
    const long peak = status_kb("VmHWM");
    std::printf("clipboard of %lld characters: %zu bytes converted\n", static_cast<long long>(SIZE), text.size());
    std::printf("resident before %ld kB, peak while converting %ld kB, rise %ld kB\n", before, peak, peak - before);
    return 0;
}
