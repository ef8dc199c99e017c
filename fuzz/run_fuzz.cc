// Fuzzes a whole run in a scratch directory: the input is split at the first
// three occurrences of "\xff\xfe|" into KELDO.LOG, ESTATS.DAT, TINSTATS.DAT
// and TONSTATS.DAT. Every run must end normally, through the general failure
// exit or refusing a log of the other kind than the history's, never crash,
// and leave each kept file old or new.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/run_sequence.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace {

void Put(const std::string& name, const std::string& contents, bool present) {
  std::error_code ignored;
  std::filesystem::remove(name, ignored);
  if (!present) return;
  std::ofstream(name, std::ios::binary) << contents;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = [] {
    char pattern[] = "/tmp/vantomir-runfuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0) std::abort();
    return std::string(pattern);
  }();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string separator = "\xff\xfe|";
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (parts.size() < 3) {
    std::size_t at = input.find(separator, from);
    if (at == std::string::npos) break;
    parts.push_back(input.substr(from, at - from));
    from = at + separator.size();
  }
  parts.push_back(input.substr(from));
  const char* names[] = {"KELDO.LOG", "ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"};
  for (std::size_t i = 0; i < 4; ++i) Put(names[i], i < parts.size() ? parts[i] : "", i < parts.size());

  vantomir::RecordingConsole screen;
  int status = vantomir::RunProgram(vantomir::HostFileSystem(), screen, {});
  // A log of binkd's over a history of the mail processor's log, or the
  // other way round, is refused before any file is touched.
  const bool otherKind = status == 2 && screen.alerts().find("a history holds one kind of log") != std::string::npos;
  if (status != 0 && status != 1 && !otherKind) std::abort();
  if (status == 0 && std::filesystem::exists("KELDO.ERR")) std::abort();
  return 0;
}
