#include "about_box.h"

#include <QDialog>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <sys/utsname.h>
#include <unistd.h>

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

// The number of virtual address bits the processor reports, 0 when unknown.
int virtual_address_bits()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("address sizes", 0) != 0)
            continue;
        const auto comma = line.find(',');
        if (comma == std::string::npos)
            return 0;
        return std::atoi(line.c_str() + comma + 1);
    }
    return 0;
}

// Where no processor reports its address size: the end of the highest
// mapping of this process that lies in the lower half (the kernel's own
// mappings, such as the vsyscall page, live in the upper half).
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

std::uintptr_t read_maximum_address(long page_size)
{
    const int bits = virtual_address_bits();
    if (bits > 1 && bits <= static_cast<int>(sizeof(std::uintptr_t) * 8)) {
        // User space is the lower half of the virtual addresses, less the
        // guard page the kernel keeps below the top.
        const std::uintptr_t top = std::uintptr_t{1} << (bits - 1);
        return top - static_cast<std::uintptr_t>(page_size) - 1;
    }
    return highest_mapped_address();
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
