// Standard input, output and error as a program started without them finds
// them.
#pragma once

namespace herd {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Started
// with one closed (`herd 2>&-`), the next file opened would take its number:
// the display connection would become "standard error", and the first
// warning written there would corrupt it. Call first thing in main.
void open_closed_standard_streams();

}  // namespace herd
