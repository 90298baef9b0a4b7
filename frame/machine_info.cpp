#include "frame/machine_info.h"

#include <sys/mman.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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
    // A 32-bit process owns the upper half too (there is no kernel half).
    constexpr std::uint64_t UPPER_HALF =
        sizeof(std::uintptr_t) >= 8 ? std::uint64_t{1} << 63 : std::uint64_t{1} << 32;
    while (std::getline(in, line)) {
        const auto dash = line.find('-');
        if (dash == std::string::npos)
            continue;
        const std::uint64_t end = std::strtoull(line.c_str() + dash + 1, nullptr, 16);
        if (end < UPPER_HALF)
            top = std::max(top, static_cast<std::uintptr_t>(end));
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
//
// A 32-bit process has no kernel half of its own to stop at: on a 64-bit
// kernel it may map up to 0xffffdfff, on a native i386 kernel up to
// 0xbfffffff, so the search runs over the whole 32-bit space (page numbers
// counted in 64 bits, where 2^32 itself fits).
std::uintptr_t read_maximum_address(long page_size)
{
    const auto page = static_cast<std::uint64_t>(page_size);
    std::uint64_t lo = reinterpret_cast<std::uintptr_t>(&page_in_user_space) / page;
    std::uint64_t hi = sizeof(std::uintptr_t) >= 8 ? (std::uint64_t{1} << 63) / page : (std::uint64_t{1} << 32) / page;
#if defined(__x86_64__)
    hi = std::min(hi, ((std::uint64_t{1} << 47) - page) / page);
#elif defined(__aarch64__)
    hi = std::min(hi, (std::uint64_t{1} << 48) / page);
#endif
    // lo is a page inside, hi the first page known to be outside.
    while (hi - lo > 1) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        const int inside = page_in_user_space(static_cast<std::uintptr_t>(mid * page), page_size);
        if (inside < 0)
            return highest_mapped_address();
        (inside ? lo : hi) = mid;
    }
    return static_cast<std::uintptr_t>((lo + 1) * page - 1);
}

// The classic numbering (8664 for x86-64, 386 to 586 for the 32-bit x86
// family); any other processor is named by the ELF machine number of the
// running program (183 on arm64). A 32-bit x86 program on a 64-bit kernel
// runs on the processor as a 32-bit one: 586.
long read_processor_type()
{
    utsname u{};
    if (uname(&u) == 0) {
        const std::string m = u.machine;
        if ((m == "x86_64" || m == "amd64") && sizeof(void*) < 8)
            return 586;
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

}  // namespace herd
