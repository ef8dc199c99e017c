#include "base/failure.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace vantomir {

int FailureCodeForErrno(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case EEXIST:
      return kFileAlreadyExists;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
      return kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return kPermissionDenied;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case EIO:
      return kDeviceIoError;
    case ENOTDIR:
      return kPathNotFound;
    case ENAMETOOLONG:
      return kBadFileNameLong;
    case ENOMEM:
      return kOutOfMemory;
    default:
      return kPathFileAccessError;
  }
}

Failure FileFailure(std::string_view name, int err) {
  std::string reason(name);
  reason += ": ";
  reason += std::strerror(err);
  return Failure{FailureCodeForErrno(err), std::move(reason)};
}

}  // namespace vantomir
