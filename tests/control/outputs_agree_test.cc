// The outputs lay out one set of figures: after the sample days, the export's
// rows and averages per day are the report's "TO DATE" rows as its boxes
// print them (whole numbers, halves away from zero), and the day series'
// last day holds the report's "TODAY'S" totals. A link the log names under
// two keys is one row in every view, the history keeping both; the page's
// head has the summary's totals and changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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

// The report's way with a number: whole, halves away from zero, grouped.
std::string AsReported(double value) {
  std::string digits = std::to_string(static_cast<long long>(std::round(value)));
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

// The CSV export's tables by their header lines.
std::map<std::string, std::vector<std::vector<std::string>>> CsvTables(const std::string& csv) {
  std::map<std::string, std::vector<std::vector<std::string>>> tables;
  for (const std::string& block : SplitOn(csv, "\n\n")) {
    std::vector<std::string> lines = SplitOn(block, "\n");
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.empty()) continue;
    auto& rows = tables[lines[0]];
    for (std::size_t i = 1; i < lines.size(); ++i) rows.push_back(SplitOn(lines[i], ","));
  }
  return tables;
}

TEST(OutputsAgree, TheExportsRowsAndAveragesAreTheReports) {
  ScopedTempDir dir;
  for (int day = 1; day <= 3; ++day) {
    fs::copy_file(kExamples + "day" + std::to_string(day) + ".log", "KELDO.LOG", fs::copy_options::overwrite_existing);
    ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
  }
  const auto report = ReportTables(ReadFile("KELDO.RPT"));
  const ProgramResult exported = RunVantomir(dir.path(), {"--export=csv"});
  ASSERT_EQ(exported.status, 0) << exported.errors;
  const auto csv = CsvTables(exported.output);

  const auto& echo = csv.at("tag,received,sent,firstDay,receivedPerDay");
  const auto& boxed = report.at("TO DATE Report by Echo Message Count").rows;
  ASSERT_EQ(echo.size(), boxed.size());
  for (std::size_t i = 0; i < echo.size(); ++i) {
    // tag, received, sent, average
    EXPECT_EQ(echo[i][0], boxed[i][0]);
    EXPECT_EQ(AsReported(std::stod(echo[i][1])), boxed[i][1]);
    EXPECT_EQ(AsReported(std::stod(echo[i][2])), boxed[i][2]);
    EXPECT_EQ(AsReported(std::stod(echo[i][4])), boxed[i][3]) << echo[i][0];
  }
  const auto& out = csv.at("node,packetBytes,firstDay,packetBytesPerDay");
  const auto& outBoxed = report.at("TO DATE Report by Outbound Node").rows;
  ASSERT_EQ(out.size(), outBoxed.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(AsReported(std::stod(out[i][1])), outBoxed[i][1]);
    EXPECT_EQ(AsReported(std::stod(out[i][3])), outBoxed[i][2]) << out[i][0];
  }

  // The last day of the series: the day of the last run, whose report this is.
  const auto& days = csv.at("date,dayNumber,echoIn,echoOut,packetBytesIn,archiveBytesIn,bytesOut,dupes,missing");
  ASSERT_FALSE(days.empty());
  const std::vector<std::string>& last = days.back();
  const std::vector<std::string>& today = report.at("TODAY'S Report by Echo Message Count").totals;
  ASSERT_GE(today.size(), 3u);
  EXPECT_EQ(AsReported(std::stod(last[2])), today[1]);
  EXPECT_EQ(AsReported(std::stod(last[3])), today[2]);
  const std::vector<std::string>& outToday = report.at("TODAY'S Report by Outbound Node").totals;
  EXPECT_EQ(AsReported(std::stod(last[6])), outToday.at(1));
}

// "5020/400" for its packets, "2:5020/400" for its archives and the packets
// sent to it: one link of zone 2, which the history's keyed links have, or
// of the zone the node's settings give; the history files keep both keys.
TEST(OutputsAgree, ALinkUnderTwoKeysIsOneRowInEveryView) {
  ScopedTempDir dir;
  const std::vector<std::string> lines = {Echo("FIDONEWS", 3, 1), PacketIn("5020/400", 1000),
                                          ArchiveIn("2:5020/400", 3000), PacketOut("2:5020/400", 500),
                                          PacketIn("5020/7", 100)};
  WriteFile("KELDO.LOG", Day("12/14/1994", lines));
  ASSERT_EQ(RunVantomir(dir.path(), {}).status, 0);
  WriteFile("KELDO.LOG", Day("12/15/1994", lines));
  ASSERT_EQ(RunVantomir(dir.path(), {"--html=page.html", "--days=2"}).status, 0);
  const std::string inbound = ReadFile("TINSTATS.DAT");
  EXPECT_NE(inbound.find("5020/400       "), std::string::npos);
  EXPECT_NE(inbound.find("2:5020/400     "), std::string::npos);

  for (const std::vector<std::string>& period : {std::vector<std::string>{}, {"--days=2"}}) {
    std::vector<std::string> arguments = {"--summary=stats.txt"};
    arguments.insert(arguments.end(), period.begin(), period.end());
    ASSERT_EQ(RunVantomir(dir.path(), arguments).status, 0);
    const std::string summary = ReadFile("stats.txt");
    EXPECT_TRUE(std::regex_search(summary, std::regex("\n  1 2:5020/400 +2,000 +6,000 "))) << summary;
    EXPECT_NE(summary.find("from 2 links"), std::string::npos) << summary;
    EXPECT_NE(summary.find("2:5020/7 "), std::string::npos) << summary;
    EXPECT_EQ(summary.find(" 5020/"), std::string::npos) << summary;
  }
  const std::string page = ReadFile("page.html");
  // The period's two tables and the two charts of links; the day's table
  // has the report's rows.
  EXPECT_EQ(Count(page, "<tr><th>2:5020/400 "), 2u);
  EXPECT_EQ(Count(page, ">2:5020/400</text>"), 2u);
  EXPECT_EQ(Count(page, ">5020/400</text>"), 0u);
  EXPECT_EQ(Count(page, "<tr><th>5020/400<td>1,000<td>0<td>0</tr>"), 1u);
  const ProgramResult exported = RunVantomir(dir.path(), {"--export=csv", "--days=2"});
  ASSERT_EQ(exported.status, 0) << exported.errors;
  EXPECT_NE(exported.output.find("\n2:5020/400,2000,6000,0,"), std::string::npos) << exported.output;
  EXPECT_EQ(exported.output.find("\n5020/400,"), std::string::npos) << exported.output;

  // The node's own zone, from its settings or --zone, wins over the history's.
  WriteFile("vantomir.ini", "address = 1:5020/1042\n");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--summary=stats.txt"}, {"--summary=stats.txt", "--zone=1"}}) {
    if (arguments.size() == 2) fs::remove("vantomir.ini");
    ASSERT_EQ(RunVantomir(dir.path(), arguments).status, 0);
    const std::string summary = ReadFile("stats.txt");
    EXPECT_NE(summary.find(" 1:5020/400 "), std::string::npos) << summary;
    EXPECT_NE(summary.find("from 3 links"), std::string::npos) << summary;
  }
}

// A total of a summary's "Totals" ("66 messages in", "from 4 links"), and
// its change where the summary has one.
struct Total {
  double value = 0;
  std::string change;
};
Total TotalOf(const std::string& summary, const std::string& before, const std::string& after) {
  std::smatch m;
  const std::regex total(before + "([0-9,]+)" + after + "(?: \\(([^)]*)\\))?");
  if (!std::regex_search(summary, m, total)) {
    ADD_FAILURE() << before << "N" << after << " in\n" << summary;
    return {};
  }
  return Total{std::stod(std::regex_replace(m[1].str(), std::regex(","), "")), m[2].str()};
}

// A change as the summary writes it, of `now` against `before`.
std::string ChangeText(double now, double before) {
  if (now == before) return "0.0%";
  if (before == 0) return "new";
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f%%", (now - before) / before * 100);
  return text;
}

// The summary of December against that of November, as the two runs of
// them write them; the page of December heads with the same figures and
// changes.
TEST(OutputsAgree, TheChangesAreThoseOfTheTwoPeriodsSummaries) {
  ScopedTempDir dir;
  const std::vector<std::pair<std::string, std::vector<std::string>>> days = {
      {"11/29/1994",
       {Echo("FIDONEWS", 30, 2), Echo("SYSOP", 4, 1), PacketIn("250/1", 9000), PacketOut("2:250/2", 700)}},
      {"11/30/1994", {Echo("FIDONEWS", 20, 1), ArchiveIn("2:250/1", 4096), PacketOut("2:250/2", 300)}},
      {"12/01/1994", {Echo("FIDONEWS", 12, 0), Echo("COOKING", 5, 0), PacketIn("250/1", 3000)}},
      {"12/02/1994", {Echo("FIDONEWS", 10, 3), PacketIn("250/4", 800), PacketOut("2:250/2", 1000)}}};
  for (const auto& [date, lines] : days) {
    WriteFile("KELDO.LOG", Day(date, lines));
    const bool last = date == days.back().first;
    ASSERT_EQ(RunVantomir(dir.path(), last ? std::vector<std::string>{"--html=page.html", "--month=1994-12"}
                                           : std::vector<std::string>{})
                  .status,
              0);
  }
  ASSERT_EQ(RunVantomir(dir.path(), {"--summary=november.txt", "--month=1994-11"}).status, 0);
  ASSERT_EQ(RunVantomir(dir.path(), {"--summary=december.txt", "--month=1994-12"}).status, 0);
  const std::string november = ReadFile("november.txt");
  const std::string december = ReadFile("december.txt");
  EXPECT_NE(december.find("Compared with: 1994-11, 1994-11-01 to 1994-11-30, 2 reporting days\r\n"), std::string::npos)
      << december;
  const std::string page = ReadFile("page.html");
  const struct {
    std::string before, after, head;
  } totals[] = {{"Echo mail: ", " messages in", "Messages in"},
                {"messages in(?: \\([^)]*\\))?, ", " out", "Messages out"},
                {"in ", " areas?", "Areas"},
                {"Links in: ", " packet bytes", "Packet bytes in"},
                {"packet bytes(?: \\([^)]*\\))?, ", " archive bytes", "Archive bytes in"},
                {"from ", " links?", "Links in"},
                {"Links out: ", " bytes", "Bytes out"},
                {"to ", " links?", "Links out"}};
  for (const auto& t : totals) {
    SCOPED_TRACE(t.head);
    const Total now = TotalOf(december, t.before, t.after);
    const Total then = TotalOf(november, t.before, t.after);
    EXPECT_EQ(now.change, ChangeText(now.value, then.value));
    EXPECT_EQ(then.change, "") << "November is compared with an October the series does not hold";
    std::string mark = now.change;
    if (mark.starts_with("+")) mark = "up\">\u25B2 " + mark.substr(1);
    if (mark.starts_with("-")) mark = "down\">\u25BC " + mark.substr(1);
    if (mark == "new") mark = "new\">new";
    if (mark == "0.0%") mark = "\">0.0%";
    EXPECT_NE(page.find("<dt>" + t.head + "</dt><dd class=\"figure\">" + AsReported(now.value) +
                        "</dd><dd class=\"change" + (mark.starts_with("\"") ? "" : " ") + mark + "</dd>"),
              std::string::npos)
        << mark;
  }
}

}  // namespace
}  // namespace vantomir::testing
