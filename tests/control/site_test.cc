// The site of --site=DIR as cron grows it, a run a day: its pages present
// and linked both ways, every link resolving; a page whose period is over
// written once, marked so, and then never again; each run writing the index
// and the pages of its month and year; the figures the same as those of the
// summary and of the page of the same period.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/log_lines.h"
#include "support/page_tables.h"
#include "support/test_support.h"

namespace vantomir::testing {
namespace {

namespace fs = std::filesystem;

const std::string kOver = "<meta name=\"vantomir-period\" content=\"over\">";

// A page as it stands: its file (a new one for each replacement) and bytes.
struct Standing {
  ino_t inode = 0;
  std::string bytes;
  bool operator==(const Standing&) const = default;
};

std::map<std::string, Standing> Pages(const std::string& dir) {
  std::map<std::string, Standing> pages;
  for (const auto& entry : fs::directory_iterator(dir)) {
    struct stat facts {};
    EXPECT_EQ(::stat(entry.path().c_str(), &facts), 0);
    pages[entry.path().filename().string()] = Standing{facts.st_ino, ReadFile(entry.path().string())};
  }
  return pages;
}

// A day of traffic of its own: the day of the month sets the figures.
std::string DayLog(int year, int month, int day) {
  char date[16];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", month, day, year);
  std::vector<std::string> lines = {Echo("FIDONEWS", 10 + day, day % 3), Echo("RU.SYSOP", month, 1),
                                    PacketIn("5020/400", 1000L * day), ArchiveIn("2:5020/400", 500L * month),
                                    PacketOut("2:5020/401", 300L + day)};
  if (month % 2 == 0) lines.push_back(Echo("EVEN.MONTHS", 2, 0));
  return Day(date, lines);
}

std::string MonthFile(int year, int month) {
  char name[16];
  std::snprintf(name, sizeof name, "%04d-%02d.html", year, month);
  return name;
}

// Every link of every page leads to a page that stands.
void ExpectEveryLinkResolves(const std::map<std::string, Standing>& pages) {
  static const std::regex link("href=\"([^\"#]+)\"");
  for (const auto& [name, page] : pages) {
    for (std::sregex_iterator i(page.bytes.begin(), page.bytes.end(), link), end; i != end; ++i) {
      EXPECT_TRUE(pages.contains((*i)[1].str())) << name << " links " << (*i)[1].str();
    }
  }
}

// The numbers of a summary line or a table's cells, digits alone.
std::vector<std::string> Numbers(const std::string& text) {
  std::vector<std::string> numbers;
  static const std::regex number("[0-9][0-9,]*");
  for (std::sregex_iterator i(text.begin(), text.end(), number), end; i != end; ++i) {
    numbers.push_back(std::regex_replace((*i).str(), std::regex(","), ""));
  }
  return numbers;
}

TEST(Site, AYearUnderCronLinksEveryPageAndWritesAnEndedPeriodsPageOnce) {
  ScopedTempDir dir;
  fs::create_directory("www");
  std::map<std::string, Standing> ended;  // the pages marked over, as they were written
  std::string lastMonth;
  std::vector<std::tuple<int, int, int>> days;
  for (int month = 1; month <= 12; ++month) {
    for (int day : {1, 14, 28}) days.emplace_back(1995, month, day);
  }
  days.emplace_back(1996, 1, 2);
  for (const auto& [year, month, day] : days) {
    SCOPED_TRACE(std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day));
    const std::map<std::string, Standing> before = Pages("www");
    WriteFile("KELDO.LOG", DayLog(year, month, day));
    const ProgramResult run = RunVantomir(".", {"--site=www", "--title=The Station"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const std::map<std::string, Standing> after = Pages("www");
    ExpectEveryLinkResolves(after);
    // Written: the index, the month's and the year's pages, and those of a
    // month and a year that just ended, marked over.
    const std::string monthFile = MonthFile(year, month);
    const std::string yearFile = std::to_string(year) + ".html";
    std::set<std::string> written;
    for (const auto& [name, page] : after) {
      if (!before.contains(name) || before.at(name).inode != page.inode) written.insert(name);
    }
    std::set<std::string> expected = {"index.html", monthFile, yearFile};
    if (!lastMonth.empty() && lastMonth != monthFile) expected.insert(lastMonth);
    if (year == 1996 && day == 2) expected.insert("1995.html");
    EXPECT_EQ(written, expected);
    lastMonth = monthFile;
    for (const auto& [name, page] : after) {
      const bool over = page.bytes.find(kOver) != std::string::npos;
      EXPECT_EQ(over, name != "index.html" && name != monthFile && name != yearFile) << name;
      if (!over) continue;
      if (ended.contains(name)) {
        EXPECT_EQ(page, ended.at(name)) << name << " was written again";
      } else {
        ended[name] = page;
      }
    }
  }
  const std::map<std::string, Standing> site = Pages("www");
  EXPECT_EQ(site.size(), 16u);  // 12 months, 1995, January 1996, 1996, the index
  const std::string& march = site.at("1995-03.html").bytes;
  EXPECT_NE(march.find("<a href=\"1995-02.html\" rel=\"prev\">"), std::string::npos);
  EXPECT_NE(march.find("<a href=\"1995-04.html\" rel=\"next\">"), std::string::npos);
  EXPECT_NE(march.find("<a href=\"1995.html\" rel=\"up\">"), std::string::npos);
  EXPECT_NE(march.find("<title>The Station: March 1995</title>"), std::string::npos);
  EXPECT_NE(site.at("1995.html").bytes.find("<a href=\"1996.html\" rel=\"next\">"), std::string::npos);
  EXPECT_NE(site.at("1995.html").bytes.find("<a href=\"1995-12.html\">December</a>"), std::string::npos);
  EXPECT_NE(site.at("index.html").bytes.find("<a href=\"1996-01.html\">This month: January 1996</a>"),
            std::string::npos);

  // A month's page holds the tables of the page of that month.
  ASSERT_EQ(RunVantomir(".", {"--html=page.html", "--month=1995-03"}).status, 0);
  const auto page = PageTables(ReadFile("page.html"));
  const auto month = PageTables(march);
  for (const char* caption :
       {"Echo areas of the period", "Outbound nodes of the period", "Inbound nodes of the period"}) {
    ASSERT_TRUE(month.contains(caption)) << caption;
    EXPECT_EQ(month.at(caption).rows, page.at(caption).rows) << caption;
    EXPECT_EQ(month.at(caption).totals, page.at(caption).totals) << caption;
  }
  // And its head: the key figures and their change against February, as
  // the page of the month has them; the index's, those of the last 30 days
  // against the 30 before.
  auto keyFigures = [](const std::string& html) {
    const std::size_t from = html.find("<section id=\"key-figures\"");
    return from == std::string::npos ? std::string() : html.substr(from, html.find("</section>", from) - from);
  };
  EXPECT_NE(keyFigures(march).find("against 1995-02-01 to 1995-02-28"), std::string::npos) << keyFigures(march);
  EXPECT_EQ(keyFigures(march), keyFigures(ReadFile("page.html")));
  ASSERT_EQ(RunVantomir(".", {"--html=page.html", "--days=30"}).status, 0);
  EXPECT_NE(keyFigures(ReadFile("page.html")), "");
  EXPECT_EQ(keyFigures(site.at("index.html").bytes), keyFigures(ReadFile("page.html")));
  // The index's last 30 days are the summary's: the totals, and the areas
  // and links with traffic.
  ASSERT_EQ(RunVantomir(".", {"--summary=summary.txt", "--days=30", "--top=100"}).status, 0);
  const std::string summary = ReadFile("summary.txt");
  const auto index = PageTables(site.at("index.html").bytes);
  const TableText& echo = index.at("Echo areas of the period");
  const TableText& in = index.at("Inbound nodes of the period");
  const TableText& out = index.at("Outbound nodes of the period");
  std::smatch totals;
  ASSERT_TRUE(std::regex_search(summary, totals,
                                std::regex("Echo mail: ([^\r]*)\r\n  Links in: ([^\r]*)\r\n"
                                           "    ([^\r]*)\r\n  Links out: ([^\r]*)\r\n")))
      << summary;
  // The figures alone, without their change against the period before.
  auto sums = [](const std::string& line) { return Numbers(std::regex_replace(line, std::regex(" \\([^)]*\\)"), "")); };
  EXPECT_EQ(sums(totals[1]), (std::vector<std::string>{Numbers(echo.totals[1])[0], Numbers(echo.totals[2])[0],
                                                       std::to_string(echo.rows.size())}));
  EXPECT_EQ(sums(totals[2].str() + totals[3].str()),
            (std::vector<std::string>{Numbers(in.totals[1])[0], Numbers(in.totals[2])[0], Numbers(in.totals[3])[0],
                                      std::to_string(in.rows.size())}));
  EXPECT_EQ(sums(totals[4]), (std::vector<std::string>{Numbers(out.totals[1])[0], std::to_string(out.rows.size())}));
}

// A backup of the history restored to a day of a month whose page stood
// over: that month is the latest day's again, so its page is written anew
// without the mark, compared with the month before it, whose page stands
// whole too, as the page of that month compares it.
TEST(Site, ARestoredBackupMakesAMonthOverCurrentAgain) {
  ScopedTempDir dir;
  fs::create_directory("www");
  fs::create_directory("backup");
  const std::vector<std::tuple<int, int, int>> days = {{1994, 11, 20}, {1994, 11, 28}, {1994, 12, 5}, {1995, 1, 3}};
  for (const auto& [year, month, day] : days) {
    WriteFile("KELDO.LOG", DayLog(year, month, day));
    ASSERT_EQ(RunVantomir(".", {"--site=www"}).status, 0);
    if (month == 12) {
      for (const char* name : {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"}) {
        fs::copy_file(name, std::string("backup/") + name);
      }
    }
  }
  EXPECT_NE(ReadFile("www/1994-12.html").find(kOver), std::string::npos);
  EXPECT_NE(ReadFile("www/1994-11.html").find(kOver), std::string::npos);
  for (const char* name : {"ESTATS.DAT", "TINSTATS.DAT", "TONSTATS.DAT"}) {
    fs::copy_file(std::string("backup/") + name, name, fs::copy_options::overwrite_existing);
  }
  WriteFile("KELDO.LOG", DayLog(1994, 12, 5));
  const ProgramResult restored = RunVantomir(".", {"--site=www"});
  ASSERT_EQ(restored.status, 0) << restored.errors;
  EXPECT_NE(restored.output.find("The history files are those of an earlier run"), std::string::npos);
  const std::string december = ReadFile("www/1994-12.html");
  EXPECT_EQ(december.find(kOver), std::string::npos);
  auto keyFigures = [](const std::string& html) {
    const std::size_t from = html.find("<section id=\"key-figures\"");
    return from == std::string::npos ? std::string() : html.substr(from, html.find("</section>", from) - from);
  };
  EXPECT_NE(keyFigures(december).find("against 1994-11-01 to 1994-11-30"), std::string::npos) << keyFigures(december);
  ASSERT_EQ(RunVantomir(".", {"--html=page.html", "--month=1994-12"}).status, 0);
  EXPECT_EQ(keyFigures(december), keyFigures(ReadFile("page.html")));
  const auto month = PageTables(december);
  const auto page = PageTables(ReadFile("page.html"));
  for (const char* caption : {"Echo areas of the period", "Inbound nodes of the period"}) {
    ASSERT_TRUE(month.contains(caption)) << caption;
    EXPECT_EQ(month.at(caption).rows, page.at(caption).rows) << caption;
  }
  // A site built whole in one run compares December with the November its
  // own run finished: the same head.
  fs::create_directory("fresh");
  ASSERT_EQ(RunVantomir(".", {"--site=fresh"}).status, 0);
  EXPECT_EQ(keyFigures(ReadFile("fresh/1994-12.html")), keyFigures(december));
}

// Beside a page of the run, and on a log merged already: the page is the one
// the run writes without the site, and the site's index and current pages
// are written again with nothing added.
TEST(Site, BesideThePageAndWithoutAMerge) {
  ScopedTempDir dir;
  for (const char* sub : {"alone", "both"}) {
    fs::create_directories(std::string(sub) + "/www");
    for (int day = 1; day <= 3; ++day) {
      WriteFile(std::string(sub) + "/KELDO.LOG", DayLog(1994, 12, day + 13));
      ASSERT_EQ(RunVantomir(sub, {}).status, 0);
    }
  }
  WriteFile("alone/KELDO.LOG", DayLog(1994, 12, 17));
  WriteFile("both/KELDO.LOG", DayLog(1994, 12, 17));
  ASSERT_EQ(RunVantomir("alone", {"--html=page.html", "--days=3"}).status, 0);
  const ProgramResult both = RunVantomir("both", {"--site=www", "--html=page.html", "--days=3"});
  ASSERT_EQ(both.status, 0) << both.errors;
  const std::regex made("made [0-9-]+ [0-9:]+ [+-][0-9]+");
  EXPECT_EQ(std::regex_replace(ReadFile("both/page.html"), made, "made"),
            std::regex_replace(ReadFile("alone/page.html"), made, "made"));
  const std::map<std::string, Standing> before = Pages("both/www");
  EXPECT_EQ(before.size(), 3u);
  const ProgramResult again = RunVantomir("both", {"--site=www"});
  ASSERT_EQ(again.status, 0);
  EXPECT_NE(again.output.find("in the history already"), std::string::npos);
  const std::map<std::string, Standing> after = Pages("both/www");
  for (const auto& [name, page] : after) {
    EXPECT_NE(page.inode, before.at(name).inode) << name;
    EXPECT_EQ(std::regex_replace(page.bytes, made, "made"), std::regex_replace(before.at(name).bytes, made, "made"))
        << name;
  }
}

}  // namespace
}  // namespace vantomir::testing
