#include "control/switches.h"

#include <algorithm>
#include <string>

#include "base/ascii_text.h"
#include "base/text_ops.h"

namespace vantomir {

namespace {

constexpr const char* kWhereToRead = " (see \"man vantomir\" for the options)";

// Reads one option into `options`; false with options->error set when the
// argument is none or its value does not fit.
bool TakeOption(const std::string& argument, Options* options) {
  const std::size_t sign = argument.find('=');
  const std::string name = ToLower(std::string_view(argument).substr(0, sign));
  const bool hasValue = sign != std::string::npos;
  const std::string_view value = hasValue ? std::string_view(argument).substr(sign + 1) : std::string_view();
  auto fail = [&](const std::string& why) {
    options->error = "vantomir: " + why;
    return false;
  };
  auto job = [&](Job j) {
    if (options->job == Job::kRun) options->job = j;
    return true;
  };
  if (name == "--catch-up") {
    if (hasValue) return fail("--catch-up takes no value; the logs follow it: " + argument + kWhereToRead);
    options->catchUp = true;
    return true;
  }
  if (name == "--show" || name == "--help" || name == "--version") {
    if (hasValue) return fail(name + " takes no value: " + argument + kWhereToRead);
    if (name == "--show") return job(Job::kShow);
    (name == "--help" ? options->help : options->version) = true;
    return true;
  }
  if (name == "--export") {
    const std::string format = ToLower(value);
    if (format == "csv") return job(Job::kExportCsv);
    if (format == "json") return job(Job::kExportJson);
    return fail("--export takes csv or json: " + argument + kWhereToRead);
  }
  if (name == "--charset") {
    const std::optional<CodePage> page = CodePageNamed(value);
    if (!page) return fail("--charset takes cp437 or cp866: " + argument + kWhereToRead);
    options->codePage = *page;
    options->codePageGiven = true;
    return true;
  }
  // A count of days or rows: digits alone, 1 or more.
  auto count = [&](std::optional<std::size_t>* to, const char* what) {
    const std::optional<std::uint64_t> n = DigitsAlone(value, 9);
    if (!n || *n == 0) return fail(name + " takes " + what + ", 1 or more: " + argument + kWhereToRead);
    *to = static_cast<std::size_t>(*n);
    return true;
  };
  if (name == "--days") return count(&options->days, "a number of days");
  if (name == "--top") return count(&options->top, "a number of rows");
  if (name == "--zone") {
    const std::optional<std::uint64_t> n = DigitsAlone(value, 5);
    if (!n || *n < 1 || *n > kFidoAddressFieldMax) {
      return fail("--zone takes a zone, 1 to " + std::to_string(kFidoAddressFieldMax) + ": " + argument + kWhereToRead);
    }
    options->zone = static_cast<std::uint16_t>(*n);
    return true;
  }
  if (name == "--month") {
    // Four digits, a dash and two digits, nothing else.
    const std::optional<std::uint64_t> year = value.size() == 7 ? DigitsAlone(value.substr(0, 4), 4) : std::nullopt;
    const std::optional<std::uint64_t> month = value.size() == 7 ? DigitsAlone(value.substr(5, 2), 2) : std::nullopt;
    const bool shape = year && month && value[4] == '-';
    if (!shape || *year < 1 || *month < 1 || *month > 12) {
      return fail("--month takes a year and a month, YYYY-MM: " + argument + kWhereToRead);
    }
    options->month = std::pair{static_cast<int>(*year), static_cast<int>(*month)};
    return true;
  }
  if (name == "--title") {
    if (!hasValue || value.empty()) return fail("--title needs a text: --title=TEXT" + std::string(kWhereToRead));
    options->title.emplace(value);
    return true;
  }
  if (name == "--summary") {
    if (value.empty())
      return fail("--summary needs the summary's file name: --summary=FILE" + std::string(kWhereToRead));
    options->summaryFile.assign(value);
    return job(Job::kPublish);
  }
  if (name.starts_with("--post")) {
    std::string error;
    const std::string word = hasValue ? name + "=" + std::string(value) : name;
    if (!TakePostWord(word, &options->post, &error)) return fail("unknown option " + argument + kWhereToRead);
    if (!error.empty()) return fail(error + kWhereToRead);
    if (name != "--post" && options->firstPostSetting.empty()) options->firstPostSetting = name;
    if (options->post.post) job(Job::kPublish);
    return true;
  }
  if (name == "--log") {
    if (value.empty()) return fail("--log needs the log's file name: --log=FILE" + std::string(kWhereToRead));
    options->logFile.assign(value);
    return true;
  }
  if (name == "--table") {
    options->csvTable = CsvTableNamed(value);
    if (!options->csvTable) {
      std::string names;
      for (std::size_t i = 0; i < kCsvTableNames.size(); ++i) {
        names += i == 0 ? "" : i + 1 < kCsvTableNames.size() ? ", " : " or ";
        names += kCsvTableNames[i];
      }
      return fail("--table takes " + names + ": " + argument + kWhereToRead);
    }
    return true;
  }
  if (name == "--site") {
    if (value.empty()) return fail("--site needs the site's directory: --site=DIR" + std::string(kWhereToRead));
    options->siteDir.assign(value);
    return true;
  }
  if (name == "--html") {
    if (value.empty()) return fail("--html needs the page's file name: --html=FILE" + std::string(kWhereToRead));
    options->htmlFile.assign(value);
    return true;
  }
  return fail("unknown option " + argument + kWhereToRead);
}

}  // namespace

Options TakeOptions(const std::vector<std::string>& arguments) {
  Options options;
  for (const std::string& argument : arguments) {
    if (!argument.starts_with("--")) {
      // After --catch-up every word is a log to merge.
      (options.catchUp ? options.catchUpLogs : options.words).push_back(argument);
    } else if (!TakeOption(argument, &options)) {
      return options;
    }
  }
  // Options that choose what another one writes, without that one.
  const bool exports = options.job == Job::kExportCsv || options.job == Job::kExportJson;
  const bool publishes = options.job == Job::kPublish || (options.job == Job::kRun && !options.htmlFile.empty());
  // The site's pages have periods of their own, and the title and rows.
  const bool site = options.job == Job::kRun && !options.siteDir.empty();
  auto fail = [&](const std::string& why) { options.error = "vantomir: " + why + kWhereToRead; };
  if (options.catchUp && options.job != Job::kRun) {
    fail("--catch-up merges logs: --show, --export, --summary and --post each run on their own");
  } else if (options.catchUp && !options.logFile.empty()) {
    fail("--log and --catch-up each name the logs a run reads: give one of them");
  } else if (options.catchUp && options.catchUpLogs.empty()) {
    fail("--catch-up needs the logs to merge after it: --catch-up FILE...");
  } else if (options.days && options.month) {
    fail("--days and --month each choose a period: give one of them");
  } else if ((options.days || options.month) && !exports && !publishes && options.job != Job::kShow) {
    fail(std::string(options.days ? "--days" : "--month") +
         " chooses a period for --export, --html, --summary or --post");
  } else if ((options.title || options.top) && !publishes && !site && options.job == Job::kRun) {
    fail(std::string(options.title ? "--title" : "--top") + " is for --html, --site, --summary or --post");
  } else if (!options.logFile.empty() && options.job != Job::kRun) {
    fail("--log names the log a run reads; --show, --export, --summary and --post read none");
  } else if (options.zone && !exports && !publishes && !site) {
    fail("--zone is for --html, --site, --export, --summary or --post");
  } else if (options.csvTable && options.job != Job::kExportCsv) {
    fail("--table chooses a table of --export=csv");
  } else if (options.csvTable == CsvTable::kMissing && !options.days && !options.month) {
    fail("--table=missing is a period's table: give --days or --month");
  } else if (!options.firstPostSetting.empty() && !options.post.post) {
    // Whatever the job: a setting that no post reads is a post forgotten.
    options.error = "vantomir: " + options.firstPostSetting + " needs --post";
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
