#include <string>
#include <vector>

#include "control/run_sequence.h"
#include "platform/console.h"
#include "platform/file_system.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return vantomir::RunProgram(vantomir::HostFileSystem(), vantomir::HostConsole(), arguments);
}
