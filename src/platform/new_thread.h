// Threads for the run's own work.
#pragma once

#include <functional>
#include <thread>

namespace vantomir {

// Starts `body` on a new thread. On Linux a new thread may wait on its
// creator's core until the scheduler next spreads the load, milliseconds
// later while the creator keeps busy; it is started on another of the cores
// the run may use instead, one after another in turn, and then left free to
// move.
std::thread NewThread(std::function<void()> body);

}  // namespace vantomir
