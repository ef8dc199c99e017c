#include "control/switches.h"

#include "base/text_ops.h"

namespace vantomir {

Options TakeOptions(const std::vector<std::string>& arguments) {
  Options options;
  for (const std::string& argument : arguments) {
    const std::string_view a = argument;
    if (a == "--show" || a == "--export=csv" || a == "--export=json") {
      if (options.job == Job::kRun) {
        options.job = a == "--show" ? Job::kShow : a == "--export=csv" ? Job::kExportCsv : Job::kExportJson;
      }
    } else if (a.starts_with("--html=")) {
      options.htmlFile.assign(a.substr(7));
    } else {
      options.words.push_back(argument);
    }
  }
  return options;
}

std::string CommandLineText(const std::vector<std::string>& arguments) {
  std::string joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) joined.push_back(' ');
    joined += arguments[i];
  }
  std::size_t start = joined.find_first_not_of(' ');
  std::string text = start == std::string::npos ? std::string() : joined.substr(start);
  std::size_t stop = text.find_first_of(std::string_view("\r\0", 2));
  if (stop != std::string::npos) text.resize(stop);
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool AsksForHelp(std::string_view text) {
  return Contains(text, "?") || Contains(text, "HELP") || Contains(text, "/H") || Contains(text, "-H");
}

bool AsksForVersion(std::string_view text) { return Contains(text, "--VERSION") && !AsksForHelp(text); }

ReportSwitches SetReportSwitches(std::string_view text) {
  ReportSwitches s;
  auto all = [&s] { s.echo = s.inbound = s.outbound = s.errors = s.areafix = s.remap = s.forward = true; };
  if (text.empty()) {
    all();
    return s;
  }
  if (Contains(text, "NODAILY")) s.daily = false;
  if (Contains(text, "NOTOTALS")) s.totals = false;
  if (Contains(text, "ECHO")) s.echo = true;
  if (Contains(text, "IN")) s.inbound = true;
  if (Contains(text, "OUT")) s.outbound = true;
  if (Contains(text, "ERR")) s.errors = true;
  if (Contains(text, "AREA")) s.areafix = true;
  if (Contains(text, "REMAP")) s.remap = true;
  if (Contains(text, "FORWARD")) s.forward = true;
  if (Contains(text, "ALL")) all();
  return s;
}

}  // namespace vantomir
