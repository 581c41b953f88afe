#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace platform {

void lowerThisThreadsPriority()
{
    // Linux keeps a nice value per thread; the processes the thread starts inherit it.
    setpriority(PRIO_PROCESS, id_t(gettid()), 5);
}

} // namespace platform
