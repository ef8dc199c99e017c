// The command line: the help test and the nine report switches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/report_switches.h"

namespace vantomir {

// The program's arguments joined by single blanks, leading blanks removed,
// cut before the first CR, letters a to z upper-cased.
std::string CommandLineText(const std::vector<std::string>& arguments);

// Help is asked for by "?", "HELP", "/H" or "-H" anywhere in the text.
bool AsksForHelp(std::string_view text);

// "--VERSION" anywhere, and no help word.
bool AsksForVersion(std::string_view text);

// Plain substring tests: a text that contains a switch word turns it on.
ReportSwitches SetReportSwitches(std::string_view text);

}  // namespace vantomir
