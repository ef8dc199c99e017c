#include "control/own_files.h"

#include <algorithm>

#include "base/ascii_text.h"
#include "control/catch_up.h"
#include "control/run_state.h"
#include "fido/post_ledger.h"
#include "fido/post_settings.h"
#include "history/day_series.h"
#include "history/journal.h"
#include "history/record_files.h"
#include "log/line_tally.h"

namespace vantomir {

namespace {

std::vector<std::string> MakeOwnFileNames() {
  std::vector<std::string> names = {kLogName,    kReportName,        kJournalName,
                                    kSeriesName, kDefaultPostConfig, kPostLedgerName};
  for (const char* side : kSideFileNames) names.emplace_back(side);
  for (Table t : kTables) {
    names.emplace_back(kLayouts[t]->historyName);
    names.emplace_back(kLayouts[t]->dayName);
  }
  const std::size_t own = names.size();
  for (std::size_t i = 0; i < own; ++i) names.push_back(names[i] + ".tmp");
  names.emplace_back(kUnpackedLogName);
  return names;
}

}  // namespace

const std::vector<std::string>& OwnFileNames() {
  static const std::vector<std::string> names = MakeOwnFileNames();
  return names;
}

std::string OwnNameOf(std::string_view file) {
  std::string_view last =
      file.substr(file.find_last_of("/\\") == std::string_view::npos ? 0 : file.find_last_of("/\\") + 1);
  last = last.substr(0, last.find(':'));
  last = TrimRight(last, " .");
  for (const std::string& name : OwnFileNames()) {
    if (EqualIgnoringCase(name, last)) return name;
  }
  // The series of earlier histories, set aside under a number.
  const std::string aside = std::string(kSeriesName) + ".";
  const std::string_view number = last.substr(std::min(aside.size(), last.size()));
  if (EqualIgnoringCase(last.substr(0, aside.size()), aside) && !number.empty() &&
      number.find_first_not_of("0123456789") == std::string_view::npos) {
    return aside + std::string(number);
  }
  return {};
}

}  // namespace vantomir
