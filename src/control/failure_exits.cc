#include "control/failure_exits.h"

#include <string_view>

#include "base/failure.h"

namespace vantomir {

std::string FailureMessage(int code) {
  return " An error of type  " + std::to_string(code) + "  in module VANTOMIR {MAIN} has occurred.";
}

int LogMissingExit(Console& screen) {
  static const char* const kLines[] = {" ", "Can't find KELDO.LOG.  VANTOMIR must be executed",
                                       "from the directory where KELDO.LOG resides.", " ",
                                       "Type VANTOMIR ? for details on operation."};
  for (const char* line : kLines) screen.Line(line);
  // The blank lines are only for the screen.
  for (const char* line : kLines) {
    if (std::string_view(line) != " ") screen.Alert(line);
  }
  return kExitLogMissing;
}

namespace {

// The message on the screen and on standard error; `after`, when not empty,
// on the screen only, on the line after it.
void ShowFailure(Console& screen, const std::string& message, std::string_view after = {}) {
  screen.Line(message);
  if (!after.empty()) screen.Line(after);
  screen.Line(" ");
  screen.Line(" ");
  screen.Flush();
  screen.Alert(message);
}

void CloseAllFiles(RunState& run) {
  run.report.CloseQuietly();
  for (OutFile& side : run.side.files) side.CloseQuietly();
  if (run.logFile >= 0) {
    try {
      run.files.Close(run.logFile);
    } catch (const Failure&) {
    }
    run.logFile = -1;
  }
}

}  // namespace

int ActiveRunExit(Console& screen) {
  ShowFailure(screen, FailureMessage(kFileAlreadyOpen));
  return kExitFailure;
}

int QuietFailureExit(Console& screen, int code) {
  screen.Alert(FailureMessage(code));
  return kExitFailure;
}

int GeneralFailureExit(RunState& run, int code) {
  const std::string message = FailureMessage(code);
  // A sysop runs the same log again after a failure: past the commit point
  // that adds nothing, and the screen says why.
  ShowFailure(run.screen, message,
              run.committed ? " The day was added to the history before the failure: do not add it again." : "");
  CloseAllFiles(run);
  try {
    FileHandle log = run.files.OpenAppend(kLogName);
    try {
      const std::string line = message + "\r\n";
      run.files.Write(log, line.data(), line.size());
    } catch (const Failure&) {
    }
    run.files.Close(log);
  } catch (const Failure&) {
    // Nothing more is shown when even the log cannot take the message.
  }
  return kExitFailure;
}

}  // namespace vantomir
