#include <string>
#include <utility>
#include <vector>

#include "control/run_sequence.h"
#include "control/run_state.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/process_setup.h"
#include "platform/terminal_io.h"

int main(int argc, char** argv) {
  vantomir::PrepareProcess();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // The run's memory is left to the system, which takes it back at the exit
  // far faster than freeing it piece by piece would.
  static auto* run = new vantomir::RunState(vantomir::HostFileSystem(), vantomir::HostConsole());
  run->encoding.utf8 = vantomir::CommandLineIsUtf8();
  if (std::vector<std::string> texts = vantomir::CommandLineTexts(argc, argv); texts != arguments) {
    run->encoding.texts = std::move(texts);
  }
  return vantomir::RunProgram(*run, arguments);
}
