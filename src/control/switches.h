// The command line: the options, the help test and the nine report switches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/export.h"
#include "fido/post_settings.h"
#include "figures/report_switches.h"
#include "platform/code_page.h"

namespace vantomir {

// What the command line asks for besides the words: a run (perhaps also
// writing a web page), the report shown, the history exported, or a summary
// of it written to a file or posted (--summary, --post). The first of these
// given decides; --show and --export ignore the report's words.
enum class Job { kRun, kShow, kExportCsv, kExportJson, kPublish };
struct Options {
  std::string htmlFile;  // --html=FILE; empty when not asked for
  // --log=FILE: the log a run reads in place of KELDO.LOG; empty when not given.
  std::string logFile;
  // --site=DIR: the site's directory; empty when not asked for.
  std::string siteDir;
  // A period of the day series, for --export, --html, --summary and --post:
  // the last N days (--days=N) or a month (--month=YYYY-MM).
  std::optional<std::size_t> days;
  std::optional<std::pair<int, int>> month;  // year, month
  std::string summaryFile;                   // --summary=FILE
  std::optional<std::string> title;          // --title=TEXT: the system's name
  std::optional<std::size_t> top;            // --top=N: rows of the page and the summary
  PostRequest post;                          // --post, --post-config=FILE, --post-KEY=VALUE
  std::string firstPostSetting;              // the first --post-KEY given, for the line that asks for --post
  std::vector<std::string> words;            // every argument that is no option, in order
  // --catch-up FILE...: the logs to merge, oldest first, before the daily
  // run on the last of them; every word after --catch-up is one.
  std::vector<std::string> catchUpLogs;
  // The one line for standard error when an argument that begins with "--"
  // is no option or has a value it cannot take; empty when all are sound.
  std::string error;
  Job job = Job::kRun;
  // --charset=cp437|cp866: the code page of the log's texts, for the screen
  // and every output that shows them as UTF-8.
  CodePage codePage = CodePage::kCp437;
  std::optional<std::uint16_t> zone;  // --zone=N: the node's, for a link's key without one
  // --table=NAME: the one table of --export=csv.
  std::optional<CsvTable> csvTable;
  bool codePageGiven = false;  // the post's settings take it over their own
  bool help = false;           // --help
  bool version = false;        // --version
  bool catchUp = false;        // --catch-up
  // --title and the post's texts are UTF-8, the terminal's encoding.
  bool textsUtf8 = false;
};

// Takes every argument that begins with "--" out of the arguments, so that
// the letters of an option never count as words ("--html" holds "-H"). The
// options are --show, --export=csv|json, --table=NAME, --html=FILE, --site=DIR, --log=FILE,
// --charset=cp437|cp866, --days=N, --month=YYYY-MM, --summary=FILE, --title=TEXT, --top=N,
// --zone=N, those of --post, --catch-up, --help and --version, their names and their
// values (a file's name and a text aside) in any letter case; any other such
// argument is an error, and so is an option that nothing given uses.
Options TakeOptions(const std::vector<std::string>& arguments);

// The program's arguments joined by single blanks, leading blanks removed,
// cut before the first CR, letters a to z upper-cased.
std::string CommandLineText(const std::vector<std::string>& arguments);

// Help is asked for by "?", "HELP", "/H" or "-H" anywhere in the text.
bool AsksForHelp(std::string_view text);

// Plain substring tests: a text that contains a switch word turns it on.
ReportSwitches SetReportSwitches(std::string_view text);

}  // namespace vantomir
