// The machine facts the About box shows, read from the running process and
// kernel. Plain C++, so that a 32-bit build can be checked without Qt.
#pragma once

#include <cstdint>

namespace herd {

struct MachineInfo {
    long page_size;
    std::uintptr_t minimum_address;  // lowest address a program may map
    std::uintptr_t maximum_address;  // top of the default user address space
    long processor_type;
    unsigned processors;
};

// Read from the running machine each time.
MachineInfo machine_info();

}  // namespace herd
