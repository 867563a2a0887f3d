#include "platform/thread_priority.hpp"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quavel::platform {

void runCallingThreadInBackground() {
    // On Linux a nice value belongs to the thread (its kernel task id).
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    (void)setpriority(PRIO_PROCESS, thread, 10);
}

} // namespace quavel::platform
