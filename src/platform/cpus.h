// The CPUs this process may run on.
#pragma once

namespace vantomir {

// How many CPUs the process may run on: its affinity mask, not the machine's
// count, so that a run under `taskset` starts only the threads that fit
// there. At least 1.
int UsableCpus();

}  // namespace vantomir
