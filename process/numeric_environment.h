// The floating-point environment the herd model's bits depend on.
#pragma once

namespace herd {

// Rounding to nearest, every floating-point exception masked (overflow gives
// infinity, inf * 0 a NaN, nothing traps), and, where the processor has an
// x87 unit, its precision control at 53 bits. Call once at program start,
// before any model arithmetic, on the thread that runs the model.
void set_numeric_environment();

}  // namespace herd
