#pragma once

namespace platform {

// Gives the memory the program freed back to the system, also where it lies between blocks
// still in use (a scan frees a great deal in small pieces; otherwise the process keeps it).
void returnFreedMemory();

} // namespace platform
