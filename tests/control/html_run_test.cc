// Whole runs with --html=FILE: the page holds the report's tables with the
// same rows and figures, busiest first, and the run leaves every other file,
// the screen and the exit status as a run without it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/log_lines.h"
#include "support/page_tables.h"
#include "support/test_support.h"

namespace vantomir::testing {
namespace {

namespace fs = std::filesystem;

const std::string kExamples = std::string(VANTOMIR_TEST_DATA) + "/../../examples/";

// Every regular file of a directory but `except`, by name.
std::map<std::string, std::string> FilesOf(const std::string& directory, const std::string& except) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name != except) files[name] = ReadFile(entry.path().string());
  }
  return files;
}

void PutDay(const std::string& directory, int day) {
  fs::copy_file(kExamples + "day" + std::to_string(day) + ".log", directory + "/KELDO.LOG",
                fs::copy_options::overwrite_existing);
}

TEST(HtmlRun, EveryOtherFileTheScreenAndTheStatusStayAsWithoutIt) {
  ScopedTempDir dir;
  fs::create_directory("plain");
  fs::create_directory("page");
  for (int day = 1; day <= 3; ++day) {
    PutDay("plain", day);
    PutDay("page", day);
    const ProgramResult plain = RunVantomir("plain", {});
    const ProgramResult page = RunVantomir("page", {"--html=page.html"});
    EXPECT_EQ(page.status, plain.status);
    EXPECT_EQ(page.output, plain.output);
    EXPECT_EQ(page.errors, plain.errors);
    EXPECT_EQ(FilesOf("page", "page.html"), FilesOf("plain", "")) << "day " << day;
    EXPECT_TRUE(FileExists("page/page.html"));
  }
  // The same log again merges nothing; the page is written all the same.
  fs::remove("page/page.html");
  const ProgramResult again = RunVantomir("page", {"--html=page.html"});
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.output.find("in the history already"), std::string::npos);
  EXPECT_NE(ReadFile("page/page.html").find("Total Reporting Days = 3<"), std::string::npos);
}

TEST(HtmlRun, TitleRowsAndCodePageComeFromTheCommandLine) {
  ScopedTempDir dir;
  for (int day = 1; day <= 3; ++day) {
    PutDay(".", day);
    ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
  }
  ASSERT_EQ(RunVantomir(dir.path(), {"--html=page.html", "--title=Node <2:5020/1> \xA8", "--top=2", "--charset=cp866"})
                .status,
            0);
  const std::string page = ReadFile("page.html");
  EXPECT_NE(page.find("<h1>Node &lt;2:5020/1&gt; \xD0\xB8</h1>"), std::string::npos);
  EXPECT_TRUE(std::regex_search(page, std::regex("<p class=\"made\">Vantomir report, made "
                                                 "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2} [+-][0-9]{4}</p>")));
  const auto tables = PageTables(page);
  EXPECT_EQ(tables.at("TO DATE Report by Echo Message Count").rows.size(), 2u);
  EXPECT_NE(page.find("The 2 busiest of 5 rows"), std::string::npos);

  // Under a UTF-8 locale the title is UTF-8: shown as given, in the tab
  // too; one the code page cannot show is refused before any file is touched.
  const std::string station = "\u0421\u0442\u0430\u043d\u0446\u0438\u044f";  // Станция
  const ChildOptions utf8{Utf8Locale};
  ASSERT_EQ(RunVantomirWith(dir.path(), {"--html=page.html", "--title=" + station, "--charset=cp866"}, utf8).status, 0);
  EXPECT_NE(ReadFile("page.html").find("<h1>" + station + "</h1>"), std::string::npos);
  EXPECT_NE(ReadFile("page.html").find("<title>" + station), std::string::npos);
  const auto before = DirectoryTree();
  const ProgramResult refused = RunVantomirWith(dir.path(), {"--html=page.html", "--title=" + station}, utf8);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.errors, "vantomir: --title: \"\u0421\" (U+0421) is not in code page 437\n");
  EXPECT_EQ(DirectoryTree(), before);
}

// A period of the day series stands in place of the "TO DATE" part; every
// other file, the screen and the status stay as without it. A month that
// holds the whole series sums what the history holds.
TEST(HtmlRun, PeriodStandsInPlaceOfToDateAndLeavesEveryOtherFileAsWithoutIt) {
  ScopedTempDir dir;
  fs::create_directory("plain");
  fs::create_directory("page");
  for (int day = 1; day <= 3; ++day) {
    PutDay("plain", day);
    PutDay("page", day);
    const ProgramResult plain = RunVantomir("plain", {});
    const ProgramResult page = RunVantomir(
        "page", day < 3 ? std::vector<std::string>{} : std::vector<std::string>{"--html=page.html", "--month=1994-12"});
    EXPECT_EQ(page.status, plain.status);
    EXPECT_EQ(page.output, plain.output);
    EXPECT_EQ(page.errors, plain.errors);
    EXPECT_EQ(FilesOf("page", "page.html"), FilesOf("plain", "")) << "day " << day;
  }
  std::string html = ReadFile("page/page.html");
  EXPECT_NE(html.find("<h2>December 1994</h2>\n<p class=\"days\">1994-12-01 to 1994-12-31: 3 reporting days</p>\n"
                      "<p class=\"missing\">Not in the day series: 1994-12-01 to 1994-12-13 (before the series "
                      "began).</p>"),
            std::string::npos);
  EXPECT_EQ(html.find("TO DATE Report"), std::string::npos);
  const auto report = ReportTables(ReadFile("page/KELDO.RPT"));
  auto period = PageTables(html).at("Echo areas of the period");
  auto toDate = report.at("TO DATE Report by Echo Message Count");
  ASSERT_EQ(period.rows.size(), toDate.rows.size());
  for (std::size_t i = 0; i < period.rows.size(); ++i) {
    std::vector<std::string> row = period.rows[i];
    EXPECT_TRUE(row[0].ends_with(" new")) << row[0];
    row[0].resize(row[0].size() - 4);
    const auto same = std::find_if(toDate.rows.begin(), toDate.rows.end(),
                                   [&](const std::vector<std::string>& r) { return r[0] == row[0]; });
    ASSERT_NE(same, toDate.rows.end()) << row[0];
    EXPECT_EQ((std::vector<std::string>{row[1], row[2]}), (std::vector<std::string>{(*same)[1], (*same)[2]})) << row[0];
  }
  EXPECT_EQ(period.totals.at(1), toDate.totals.at(1));

  // The last two days: those that end with the last merged day.
  ASSERT_EQ(RunVantomir("page", {"--html=page.html", "--days=2"}).status, 0);
  html = ReadFile("page/page.html");
  EXPECT_NE(html.find("<h2>The last 2 days</h2>\n<p class=\"days\">1994-12-15 to 1994-12-16: 2 reporting days</p>"),
            std::string::npos);
}

struct RefusedPeriod {
  int days;  // the sample days run before it
  std::vector<std::string> arguments;
  std::string error;
};

// Checked before any file is created or changed: the directory stays as it
// was, KELDO.LOG included, with one line on standard error.
TEST(HtmlRun, PeriodTheSeriesDoesNotReachEndsTheRunBeforeAnyFileIsTouched) {
  for (const RefusedPeriod& c : {
           RefusedPeriod{0, {"--html=page.html", "--days=7"}, "vantomir: --days=7: the day series holds no day yet"},
           RefusedPeriod{3,
                         {"--month=1994-11", "--html=page.html"},
                         "vantomir: --month=1994-11: the day series holds no day of that period (it holds 1994-12-14 "
                         "to 1994-12-16)"},
       }) {
    ScopedTempDir dir;
    for (int day = 1; day <= c.days; ++day) {
      PutDay(".", day);
      ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
    }
    PutDay(".", 3);
    const std::map<std::string, std::string> before = FilesOf(".", "");
    const ProgramResult run = RunVantomir(dir.path(), c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, c.error + "\n");
    EXPECT_EQ(FilesOf(".", ""), before);
  }
}

// The figures a table is sorted by: its columns of traffic.
double Traffic(const std::string& caption, const std::vector<std::string>& row) {
  auto number = [&](std::size_t column) {
    std::string digits = row.at(column);
    digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
    return std::stod(digits);
  };
  if (caption == "TODAY'S Report by Outbound Node" || caption == "TO DATE Report by Outbound Node") return number(1);
  if (caption == "TO DATE Report by Inbound Node") return number(1) + number(3);
  return number(1) + number(2);
}

std::vector<std::string> WithoutBlanks(std::vector<std::string> cells) {
  cells.erase(std::remove(cells.begin(), cells.end(), ""), cells.end());
  return cells;
}

const char* const kEventTitles[] = {"TODAY'S Error Log Information", "TODAY'S Forwarding Information",
                                    "TODAY'S Remapping Information", "TODAY'S AREAFIX Information"};

class HtmlWordsTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(HtmlWordsTest, PageHoldsTheReportsTablesBusiestFirst) {
  ScopedTempDir dir;
  std::vector<std::string> arguments = GetParam();
  arguments.insert(arguments.begin() + static_cast<long>(arguments.size() / 2), "--html=page.html");
  for (int day = 1; day <= 3; ++day) {
    PutDay(".", day);
    ASSERT_EQ(RunVantomir(dir.path(), arguments).status, 0);
  }
  const std::string report = ReadFile("KELDO.RPT");
  const std::string page = ReadFile("page.html");
  const auto expected = ReportTables(report);
  const auto shown = PageTables(page);
  ASSERT_FALSE(expected.empty());
  std::vector<std::string> expectedTitles, shownTitles;
  for (const auto& [title, table] : expected) expectedTitles.push_back(title);
  for (const auto& [caption, table] : shown) shownTitles.push_back(caption);
  EXPECT_EQ(shownTitles, expectedTitles);
  for (const auto& [caption, table] : shown) {
    if (!expected.contains(caption)) continue;
    std::vector<std::vector<std::string>> rows = table.rows, want = expected.at(caption).rows;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      EXPECT_GE(Traffic(caption, rows[i - 1]), Traffic(caption, rows[i])) << caption << " row " << i;
    }
    std::sort(rows.begin(), rows.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(rows, want) << caption;
    EXPECT_EQ(WithoutBlanks(table.totals), expected.at(caption).totals) << caption;
  }
  for (const char* title : kEventTitles) {
    EXPECT_EQ(page.find(title) != std::string::npos, report.find(title) != std::string::npos) << title;
  }
}

INSTANTIATE_TEST_SUITE_P(HtmlRun, HtmlWordsTest,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"ECHO", "NOTOTALS"},
                                           std::vector<std::string>{"INBOUND", "OUTBOUND", "NODAILY"},
                                           std::vector<std::string>{"ERRORS", "FORWARD", "ECHO"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
                           std::string name = "Words";
                           for (const std::string& word : info.param) name += word;
                           return name;
                         });

TEST(HtmlRun, DamagedSeriesIsShownOnceByThePageAndTheLostDayLeftOutOfTheCharts) {
  ScopedTempDir dir;
  for (const char* d : {"plain", "page", "whole"}) {
    fs::create_directory(d);
    for (int day = 1; day <= 2; ++day) {
      PutDay(d, day);
      ASSERT_EQ(RunVantomir(d, {}).status, 0);
    }
    if (std::string(d) != "whole") {
      std::string series = ReadFile(std::string(d) + "/VANTOMIR.DAY");
      series[40] ^= 0x55;  // in the first day's rows
      WriteFile(std::string(d) + "/VANTOMIR.DAY", series);
    }
    PutDay(d, 3);
  }
  const ProgramResult plain = RunVantomir("plain", {});
  const ProgramResult page = RunVantomir("page", {"--html=page.html"});
  ASSERT_EQ(RunVantomir("whole", {"--html=page.html"}).status, 0);
  const std::string line = " VANTOMIR.DAY is damaged: days lost before 1994-12-15";
  EXPECT_EQ(page.status, 0);
  // A run without the page reads nothing of the series but its length; the
  // page's run reads it all, and says what damage took once, at its start.
  EXPECT_EQ(plain.errors, "");
  EXPECT_EQ(page.errors, line + "\n");
  EXPECT_EQ(page.output, line + "\n \n" + plain.output);
  EXPECT_EQ(FilesOf("page", "page.html"), FilesOf("plain", ""));
  // Two days of three have their dots.
  const std::string html = ReadFile("page/page.html");
  EXPECT_EQ(3 * Count(html, "<circle"), 2 * Count(ReadFile("whole/page.html"), "<circle"));
  EXPECT_NE(html.find("TO DATE Report by Echo Message Count"), std::string::npos);
}

// 600 errors before the second session's BEGIN line, which KELDO.ERR holds
// without a header, then 700 after it, each after its header: the first
// 1000 lines of the box are 800 errors.
TEST(HtmlRun, ErrorsStandUnderTheirBeginHeaderAndThoseBeyondTheKeptLinesAreCounted) {
  ScopedTempDir dir;
  std::vector<std::string> lines;
  for (int i = 1; i <= 600; ++i) lines.push_back("! error " + std::to_string(i));
  lines.push_back("BEGIN 12/14/1994 15:00:00 Keldo toss");
  for (int i = 601; i <= 1300; ++i) lines.push_back("! error " + std::to_string(i));
  WriteFile("KELDO.LOG", Day("12/14/1994", lines));
  ASSERT_EQ(RunVantomir(dir.path(), {"--html=page.html"}).status, 0);
  const std::string page = ReadFile("page.html");
  EXPECT_NE(page.find("<span class=\"count\">1,300 errors</span>"), std::string::npos);
  EXPECT_NE(page.find("! error 600\n<span class=\"date\">12/14/1994 15:00:00 </span>\n! error 601\n"),
            std::string::npos);
  EXPECT_EQ(Count(page, "12/14/1994 15:00:00 <"), 1u);
  EXPECT_NE(page.find("! error 800\n</pre><p class=\"none\">and 500 more errors in KELDO.RPT</p>"), std::string::npos);
  EXPECT_EQ(page.find("! error 801"), std::string::npos);
  EXPECT_NE(ReadFile("KELDO.RPT").find("! error 1300"), std::string::npos);
}

TEST(HtmlRun, PageThatCannotBeWrittenFailsTheRunAfterTheDayCounted) {
  ScopedTempDir dir;
  PutDay(".", 1);
  // The page's new version cannot be made: its name is taken by a directory.
  ASSERT_TRUE(std::filesystem::create_directory("page.html.tmp"));
  WriteFile("page.html.tmp/kept", "x");
  const ProgramResult run = RunVantomir(dir.path(), {"--html=page.html"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.errors.starts_with(" An error of type  75  in module VANTOMIR {MAIN} has occurred.\n")) << run.errors;
  EXPECT_NE(run.output.find("The day was added to the history before the failure"), std::string::npos);
  for (const char* temp : {"ESTATS.DAT.tmp", "TINSTATS.DAT.tmp", "TONSTATS.DAT.tmp", "VANTOMIR.JNL.tmp"}) {
    EXPECT_FALSE(FileExists(temp)) << temp;
  }
  // Counted once: the next run adds nothing.
  EXPECT_NE(RunVantomir(dir.path(), {}).output.find("in the history already"), std::string::npos);
}

}  // namespace
}  // namespace vantomir::testing
