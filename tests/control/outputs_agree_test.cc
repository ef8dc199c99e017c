// The outputs lay out one set of figures: after the sample days, the export's
// rows and averages per day are the report's "TO DATE" rows as its boxes
// print them (whole numbers, halves away from zero), and the day series'
// last day holds the report's "TODAY'S" totals. A link the log names under
// two keys is one row in every view, the history keeping both.
#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
}  // namespace vantomir::testing
