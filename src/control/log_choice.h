// The log a run reads: KELDO.LOG, or the file --log=FILE names.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace vantomir {

// The name the run reads the log by: FILE, or KELDO.LOG when none is given
// or FILE is this directory's KELDO.LOG by another name.
std::string LogNameOf(FileSystem& fs, const std::string& file);

// Why --log=FILE cannot be read as the log, or empty when it can: it must
// not be, once links, "." and ".." are resolved, one of the run's own
// files in this directory but KELDO.LOG.
std::string RefuseLogFile(FileSystem& fs, const std::string& file);

}  // namespace vantomir
