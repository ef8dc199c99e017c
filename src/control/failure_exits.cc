#include "control/failure_exits.h"

#include <string_view>
#include <vector>

#include "base/failure.h"

namespace vantomir {

std::string FailureMessage(int code) {
  return " An error of type  " + std::to_string(code) + "  in module VANTOMIR {MAIN} has occurred.";
}

std::string FailureReason(const Failure& failure) {
  if (!failure.reason.empty()) return failure.reason;
  switch (failure.code) {
    case kBadArgument:
      return "an operation got an argument outside its allowed range";
    case kOverflow:
      return "a value too large for its target";
    case kOutOfMemory:
      return "out of memory";
    case kDivisionByZero:
      return "division by zero";
    case kBadFileName:
      return "bad file name or file number";
    case kFileNotFound:
      return "file not found";
    case kFileAlreadyOpen:
      return "file already open";
    case kDeviceIoError:
      return "device input/output error";
    case kDiskFull:
      return "disk full";
    case kBadFileNameLong:
      return "bad file name";
    case kTooManyFiles:
      return "too many open files";
    case kPermissionDenied:
      return "permission denied";
    case kPathFileAccessError:
      return "path or file access error";
    case kPathNotFound:
      return "path not found";
    default:
      return "failure code " + std::to_string(failure.code);
  }
}

int LogMissingExit(Console& screen, const std::string& log) {
  const std::vector<std::string> lines =
      log == kLogName ? std::vector<std::string>{" ", "Can't find KELDO.LOG.  VANTOMIR must be executed",
                                                 "from the directory where KELDO.LOG resides.", " ",
                                                 "Type VANTOMIR ? for details on operation."}
                      : std::vector<std::string>{" ", "Can't find " + log + ", the log that --log names.", " ",
                                                 "Type VANTOMIR ? for details on operation."};
  for (const std::string& line : lines) screen.Line(line);
  // The blank lines are only for the screen.
  for (const std::string& line : lines) {
    if (line != " ") screen.Alert(line);
  }
  return kExitLogMissing;
}

namespace {

// The message on the screen and on standard error, its reason on standard
// error after it; `after`, when not empty, on the screen only, on the line
// after the message.
void ShowFailure(Console& screen, const Failure& failure, std::string_view after = {}) {
  const std::string message = FailureMessage(failure.code);
  screen.Line(message);
  if (!after.empty()) screen.Line(after);
  screen.Line(" ");
  screen.Line(" ");
  screen.Flush();
  screen.Alert(message);
  screen.Alert(FailureReason(failure));
}

void CloseAllFiles(OpenFiles& open) {
  open.report.CloseQuietly();
  for (OutFile& side : open.side.files) side.CloseQuietly();
  open.log.CloseQuietly();
}

}  // namespace

int ActiveRunExit(Console& screen, const Failure& failure) {
  ShowFailure(screen, failure);
  return kExitFailure;
}

int QuietFailureExit(Console& screen, const Failure& failure) {
  screen.Alert(FailureMessage(failure.code));
  screen.Alert(FailureReason(failure));
  return kExitFailure;
}

int GeneralFailureExit(RunState& run, const Failure& failure) {
  const std::string message = FailureMessage(failure.code);
  // A sysop runs the same log again after a failure: past the commit point
  // that adds nothing, and the screen says why.
  ShowFailure(run.screen, failure,
              run.committed ? " The day was added to the history before the failure: do not add it again." : "");
  CloseAllFiles(run.open);
  if (run.source.name != kLogName) return kExitFailure;
  try {
    File log = File::OpenAppend(run.files, kLogName);
    const std::string line = message + "\r\n";
    log.Write(line);
    log.Close();
  } catch (const Failure&) {
    // Nothing more is shown when even the log cannot take the message.
  }
  return kExitFailure;
}

}  // namespace vantomir
