// What the process needs from its surroundings before the run opens any
// file, whatever state it was started in.
#pragma once

namespace vantomir {

// Standard input, output and error that were closed are opened on the null
// device, so that no file of the run can take their numbers and receive the
// screen's text. A broken screen (a pipe closed early) no longer ends the
// process: its writes fail and are dropped. A write beyond a file-size
// limit fails as on a full disk instead of ending the process. Threads
// started later get a stack of 1 MiB, not the system's default.
void PrepareProcess();

}  // namespace vantomir
