#include "frame/about_box.h"

#include <QDialog>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <sys/mman.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace herd {

namespace {

std::uintptr_t read_mmap_min_addr(long page_size)
{
    std::ifstream in("/proc/sys/vm/mmap_min_addr");
    unsigned long long value = 0;
    if (in >> value && value > 0)
        return static_cast<std::uintptr_t>(value);
    return static_cast<std::uintptr_t>(page_size);
}

// Whether the page at `address` lies in this process's address space: the
// kernel maps a page there when asked for exactly that address (or says it is
// taken), and refuses with ENOMEM or EINVAL beyond the end of user space.
// -1 when the kernel does not honour MAP_FIXED_NOREPLACE (before Linux 4.17).
int page_in_user_space(std::uintptr_t address, long page_size)
{
    void* want = reinterpret_cast<void*>(address);
    void* got = mmap(want, static_cast<std::size_t>(page_size), PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE | MAP_NORESERVE, -1, 0);
    if (got == MAP_FAILED)
        return errno == EEXIST ? 1 : 0;
    munmap(got, static_cast<std::size_t>(page_size));
    return got == want ? 1 : -1;
}

// Where the address space cannot be probed: the end of the highest mapping
// in the lower half (the kernel's own, such as the vsyscall page, live in the
// upper half). Lower than the true top by the stack's random offset.
std::uintptr_t highest_mapped_address()
{
    std::ifstream in("/proc/self/maps");
    std::string line;
    std::uintptr_t top = 0;
    constexpr std::uintptr_t UPPER_HALF = std::uintptr_t{1} << (sizeof(std::uintptr_t) * 8 - 1);
    while (std::getline(in, line)) {
        const auto dash = line.find('-');
        if (dash == std::string::npos)
            continue;
        const std::uintptr_t end = std::strtoull(line.c_str() + dash + 1, nullptr, 16);
        if (end < UPPER_HALF)
            top = std::max(top, end);
    }
    return top == 0 ? 0 : top - 1;
}

// The top of the default user address space of this process: the last byte
// of the highest page the kernel lets it map, found by asking for single
// pages at fixed addresses (binary search between a page we know is ours and
// the upper half, which is the kernel's). That is the task size the kernel
// enforces, less its guard page, without assuming a paging depth: with 4 KiB
// pages and 4-level tables on x86-64 it is 0x00007fffffffefff.
//
// A kernel with a larger space (x86-64 with 5-level tables, arm64 with 52-bit
// addresses) gives the part above the classic window only to a program that
// asks for an address there; what every program gets by default ends at 47
// bits less the guard page (x86-64) or at 48 bits (arm64), as the kernel's
// documentation of those modes says, so the probe is kept inside that window.
std::uintptr_t read_maximum_address(long page_size)
{
    const auto page = static_cast<std::uintptr_t>(page_size);
    std::uintptr_t lo = reinterpret_cast<std::uintptr_t>(&page_in_user_space) / page;
    std::uintptr_t hi = (std::uintptr_t{1} << (sizeof(std::uintptr_t) * 8 - 1)) / page;
#if defined(__x86_64__)
    hi = std::min(hi, ((std::uintptr_t{1} << 47) - page) / page);
#elif defined(__aarch64__)
    hi = std::min(hi, (std::uintptr_t{1} << 48) / page);
#endif
    // lo is a page inside, hi the first page known to be outside.
    while (hi - lo > 1) {
        const std::uintptr_t mid = lo + (hi - lo) / 2;
        const int inside = page_in_user_space(mid * page, page_size);
        if (inside < 0)
            return highest_mapped_address();
        (inside ? lo : hi) = mid;
    }
    return (lo + 1) * page - 1;
}

// The classic numbering (8664 for x86-64, 386 to 586 for the 32-bit x86
// family); any other processor is named by the ELF machine number of the
// running program.
long read_processor_type()
{
    utsname u{};
    if (uname(&u) == 0) {
        const std::string m = u.machine;
        if (m == "x86_64" || m == "amd64")
            return 8664;
        if (m == "i386")
            return 386;
        if (m == "i486")
            return 486;
        if (m == "i586" || m == "i686")
            return 586;
    }
    std::ifstream exe("/proc/self/exe", std::ios::binary);
    unsigned char header[20] = {};
    if (exe.read(reinterpret_cast<char*>(header), sizeof header) && std::memcmp(header, "\x7f" "ELF", 4) == 0) {
        const bool little = header[5] == 1;
        return little ? header[18] | (header[19] << 8) : (header[18] << 8) | header[19];
    }
    return 0;
}

}  // namespace

MachineInfo machine_info()
{
    MachineInfo m{};
    m.page_size = sysconf(_SC_PAGESIZE);
    if (m.page_size <= 0)
        m.page_size = 4096;
    m.minimum_address = read_mmap_min_addr(m.page_size);
    m.maximum_address = read_maximum_address(m.page_size);
    m.processor_type = read_processor_type();
    m.processors = std::thread::hardware_concurrency();
    if (m.processors == 0) {
        const long n = sysconf(_SC_NPROCESSORS_ONLN);
        m.processors = n > 0 ? static_cast<unsigned>(n) : 1;
    }
    return m;
}

QString format_address(std::uintptr_t address)
{
    char text[2 + 2 * sizeof(std::uintptr_t) + 1];
    std::snprintf(text, sizeof text, "0x%08" PRIxPTR, address);
    return QString::fromLatin1(text);
}

std::unique_ptr<QDialog> make_about_box(QWidget* owner)
{
    const MachineInfo m = machine_info();
    auto dialog = std::make_unique<QDialog>(owner);
    QDialog& box = *dialog;
    box.setWindowTitle(QStringLiteral("About VORL"));
    box.setModal(true);

    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(QStringLiteral("VORL Application Framework"), &box), 0, Qt::AlignHCenter);
    auto* grid = new QGridLayout;
    const std::pair<const char*, QString> rows[] = {
        {"Page Size", QString::number(m.page_size)},
        {"Minimum Address", format_address(m.minimum_address)},
        {"Maximum Address", format_address(m.maximum_address)},
        {"Processor Type", QString::number(m.processor_type)},
        {"Number of Processors", QString::number(m.processors)},
    };
    int r = 0;
    for (const auto& [label, value] : rows) {
        auto* name = new QLabel(QString::fromLatin1(label), &box);
        grid->addWidget(name, r, 0);
        auto* v = new QLabel(value, &box);
        v->setObjectName(QString::fromLatin1(label));
        // Ties the value to its label for a screen reader, which would
        // otherwise read ten loose labels.
        name->setBuddy(v);
        grid->addWidget(v, r, 1);
        ++r;
    }
    layout->addLayout(grid);
    auto* ok = new QPushButton(QStringLiteral("Continue"), &box);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    return dialog;
}

void show_about_box(QWidget* owner)
{
    make_about_box(owner)->exec();
}

}  // namespace herd
