// The history files reached before the run changes anything: a history file
// may be a symbolic link to another volume, and when that volume is not
// there the run must not take the history for missing and start a new one.
#pragma once

#include "platform/file_system.h"

namespace vantomir {

// Fails with code 53 when a history file is a link that leads to nothing.
void CheckHistoryLinks(FileSystem& fs);

}  // namespace vantomir
