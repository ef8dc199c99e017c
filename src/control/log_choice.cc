#include "control/log_choice.h"

#include <vector>

#include "control/page_step.h"
#include "control/run_state.h"

namespace vantomir {

std::string LogNameOf(FileSystem& fs, const std::string& file) {
  if (file.empty() || file == kLogName) return kLogName;
  const std::string resolved = fs.Examine(file).resolved;
  return !resolved.empty() && SamePath(resolved, fs.Examine(kLogName).resolved) ? kLogName : file;
}

std::string RefuseLogFile(FileSystem& fs, const std::string& file) {
  const std::string resolved = fs.Examine(file).resolved;
  if (resolved.empty()) return {};
  for (const std::string& name : OwnNames()) {
    if (name == kLogName) continue;
    if (SamePath(resolved, fs.Examine(name).resolved)) return "it is " + name + ", a file of Vantomir's own";
  }
  return {};
}

}  // namespace vantomir
