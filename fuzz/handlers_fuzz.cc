// Fuzzes the line reader and the twelve line handlers: any bytes, read as a
// log, must be classified and handled without a crash or undefined
// behaviour; the only failure allowed is an overflow of a running sum.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "control/run_sequence.h"
#include "control/run_state.h"
#include "platform/failure.h"
#include "platform/line_reader.h"

namespace {

std::string& ScratchDirectory() {
  static std::string dir = [] {
    char pattern[] = "/tmp/vantomir-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0) std::abort();
    return std::string(pattern);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScratchDirectory();
  vantomir::FileSystem& fs = vantomir::HostFileSystem();
  {
    vantomir::FileHandle log = fs.Create("KELDO.LOG");
    if (size > 0) fs.Write(log, reinterpret_cast<const char*>(data), size);
    fs.Close(log);
  }
  vantomir::RecordingConsole screen;
  vantomir::RunState run(fs, screen);
  for (int i = 0; i < vantomir::kSideFiles; ++i) run.side[i].Create(fs, vantomir::kSideFileNames[i]);
  vantomir::FileHandle log = fs.OpenRead("KELDO.LOG");
  try {
    vantomir::LineReader reader(fs, log);
    std::string_view line;
    while (reader.Next(&line)) {
      ++run.lineNumber;
      vantomir::DispatchLine(run, line);
    }
  } catch (const vantomir::Failure& failure) {
    if (failure.code != vantomir::kOverflow) std::abort();
  }
  fs.Close(log);
  for (auto& side : run.side) side.Close();
  if (run.skippedLines > run.lineNumber) std::abort();
  return 0;
}
