// The command line: the options, the help test and the nine report switches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/report_switches.h"

namespace vantomir {

// What the command line asks for besides the words: a run (perhaps also
// writing a web page), the report shown, or the history exported. The first
// of --show and --export given decides; either ignores every other argument.
enum class Job { kRun, kShow, kExportCsv, kExportJson };
struct Options {
  Job job = Job::kRun;
  std::string htmlFile;            // --html=FILE; empty when not asked for
  std::vector<std::string> words;  // every other argument, in order
};

// Takes "--show", "--export=csv", "--export=json" and any argument that
// begins with "--html=" out of the arguments, so that their letters never
// count as words ("--html" holds "-H").
Options TakeOptions(const std::vector<std::string>& arguments);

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
