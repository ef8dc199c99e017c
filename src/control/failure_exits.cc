#include "control/failure_exits.h"

#include "base/failure.h"

namespace vantomir {

std::string FailureMessage(int code) {
  return " An error of type  " + std::to_string(code) + "  in module VANTOMIR {MAIN} has occurred.";
}

int LogMissingExit(Console& screen) {
  screen.Line(" ");
  screen.Line("Can't find KELDO.LOG.  VANTOMIR must be executed");
  screen.Line("from the directory where KELDO.LOG resides.");
  screen.Line(" ");
  screen.Line("Type VANTOMIR ? for details on operation.");
  return kExitLogMissing;
}

namespace {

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

int GeneralFailureExit(RunState& run, int code) {
  const std::string message = FailureMessage(code);
  run.screen.Line(message);
  // A re-run would add the day once more, where the journal is lost.
  if (run.committed) run.screen.Line(" The day was added to the history before the failure: do not add it again.");
  run.screen.Line(" ");
  run.screen.Line(" ");
  run.screen.Flush();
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
