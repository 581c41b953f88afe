#pragma once

namespace platform {

// Lowers the calling thread's priority below the window's: for work that runs ahead of what
// the window waits for and must not take its core.
void lowerThisThreadsPriority();

} // namespace platform
