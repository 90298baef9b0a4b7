// The About box's machine facts as a program of whatever width it is built
// for (the test suite builds it with -m32 as well where the compiler can):
// prints them, and fails when the top of the address space it found lies
// below something this process has mapped, its own stack among them.
#include "frame/machine_info.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>

int main()
{
    const herd::MachineInfo m = herd::machine_info();
    std::printf("pointer bits %zu, page %ld, minimum 0x%08" PRIxPTR ", maximum 0x%08" PRIxPTR ", type %ld\n",
                sizeof(void*) * 8, m.page_size, m.minimum_address, m.maximum_address, m.processor_type);
    int on_stack = 0;
    bool ok = m.maximum_address > reinterpret_cast<std::uintptr_t>(&on_stack) &&
              (m.maximum_address + 1) % static_cast<std::uintptr_t>(m.page_size) == 0;
    // Every mapping of ours but the kernel's own (the vsyscall page lies in
    // the upper half of a 64-bit space) ends at or below it.
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const unsigned long long end = std::stoull(line.substr(line.find('-') + 1), nullptr, 16);
        const bool kernels = sizeof(void*) >= 8 && end >= (1ULL << 63);
        if (!kernels && end - 1 > m.maximum_address) {
            std::printf("mapped above the maximum: %s\n", line.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
