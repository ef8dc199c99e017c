// The one failure type of the program. Every file, text and arithmetic
// operation that cannot complete throws a Failure carrying the numeric code
// that the general failure exit shows; the run sequence catches it in one place.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace vantomir {

enum FailureCode : int {
  kBadArgument = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kDivisionByZero = 11,
  kBadFileName = 52,
  kFileNotFound = 53,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kDiskFull = 61,
  kBadFileNameLong = 64,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

struct Failure {
  Failure(int failureCode, std::string why = {}) : code(failureCode), reason(std::move(why)) {}

  int code;
  // What failed and why, for standard error ("KELDO.RPT: Is a directory");
  // empty when nothing more is known than the code.
  std::string reason;
};

// Maps an errno value of a failed file operation to its failure code.
int FailureCodeForErrno(int err);

// A failure of a file operation on `name`, its reason the system's own
// words for `err`.
Failure FileFailure(std::string_view name, int err);

}  // namespace vantomir
