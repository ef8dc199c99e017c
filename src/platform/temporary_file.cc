#include "platform/temporary_file.h"

#include "base/failure.h"

namespace vantomir {

TemporaryFile::~TemporaryFile() {
  if (kept_) return;
  file_.CloseQuietly();
  try {
    RemoveIfPresent(file_.fs(), name_);
  } catch (const Failure&) {
  }
}

}  // namespace vantomir
