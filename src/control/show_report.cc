#include "control/show_report.h"

#include <new>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "control/failure_exits.h"
#include "control/run_state.h"

namespace vantomir {

int ShowReport(FileSystem& fs, Console& screen, CodePage logTexts) {
  screen.SetCodePage(logTexts);
  std::string report;
  try {
    if (!ReadFileIfPresent(fs, kReportName, &report)) {
      screen.Alert("Can't find KELDO.RPT in the current directory.");
      return kExitNoReport;
    }
  } catch (const Failure& failure) {
    return QuietFailureExit(screen, failure);
  } catch (const std::bad_alloc&) {
    return QuietFailureExit(screen, Failure{kOutOfMemory});
  }
  // Only a CR LF pair ends a line; a lone CR or LF shows as its glyph, so
  // that no control byte reaches the terminal. A last line without one is
  // shown without a line end, as the file holds it.
  std::string_view rest = report;
  for (std::size_t end; (end = rest.find("\r\n")) != std::string_view::npos; rest.remove_prefix(end + 2)) {
    screen.WriteLogText(rest.substr(0, end));
    screen.LineEnd();
  }
  screen.WriteLogText(rest);
  return kExitNormal;
}

}  // namespace vantomir
