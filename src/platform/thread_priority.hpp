#pragma once
// Background work yields to the interface thread: on a machine with few
// cores, a worker at normal priority takes the core the window needs.
namespace quavel::platform {

// Lowers the calling thread's scheduling priority (nice 10). Best effort:
// nothing happens where the system refuses.
void runCallingThreadInBackground();

} // namespace quavel::platform
