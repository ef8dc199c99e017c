#include <string>
#include <vector>

#include "control/run_sequence.h"
#include "control/run_state.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/process_setup.h"

int main(int argc, char** argv) {
  vantomir::PrepareProcess();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // The run's memory is left to the system, which takes it back at the exit
  // far faster than freeing it piece by piece would.
  static auto* run = new vantomir::RunState(vantomir::HostFileSystem(), vantomir::HostConsole());
  return vantomir::RunProgram(*run, arguments);
}
