// The summary against a hand-made history and series: its numbers, shares
// that add up to 100.0, the new and the quiet areas, the days the series
// does not hold; the whole history's; every line within 79 characters on a
// history of 5,000 areas with numbers no line can hold at their widest; the
// log's bytes kept in their code page.
#include "report/summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "figures/comparison.h"
#include "history/calendar.h"
#include "platform/code_page.h"
#include "support/record_bytes.h"
#include "support/series_days.h"

namespace vantomir {
namespace {

using testing::Day;
using testing::EchoDay;
using testing::EchoKept;
using testing::HeaderRecord;
using testing::InDay;
using testing::InKept;
using testing::Lost;
using testing::OutDay;
using testing::OutKept;

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a last line without CR LF: " << text.substr(at);
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::string Unix(const std::string& text) { return std::regex_replace(text, std::regex("\r\n"), "\n"); }

// 20 November to 3 December 2026: a month of the series with a day lost.
const float kDec1 = DayNumber(2026, 12, 1);

HistoryFiles HandMadeHistory() {
  HistoryFiles h;
  h[Table::kEcho] = HeaderRecord(11, 20, 2026) + EchoKept("FIDONEWS", 500, 20, kDec1 - 11) +
                    EchoKept("RU.FIDONET.TODAY.DISCUSS", 90, 9, kDec1 + 2) + EchoKept("SYSOP", 3, 3, kDec1 - 11) +
                    EchoKept("OLD.AREA", 7, 0, kDec1 - 11);
  h[Table::kInbound] = InKept("2:5020/99", 300000, 1200000, 3, kDec1 - 11) + InKept("2:5020/7", 1000, 0, 0, kDec1 - 11);
  h[Table::kOutbound] = OutKept("2:5020/99", 70000, kDec1 - 11) + OutKept("2:5020/12", 5000, kDec1 + 3);
  return h;
}

std::vector<testing::TestDay> HandMadeSeries() {
  return {Day(kDec1, EchoDay("FIDONEWS", 40, 2) + EchoDay("SYSOP", 1, 1), InDay("2:5020/99", 10000, 50000, 1),
              OutDay("2:5020/99", 3000)),
          Lost(kDec1 + 1),
          Day(kDec1 + 2, EchoDay("FIDONEWS", 30, 0) + EchoDay("RU.FIDONET.TODAY.DISCUSS", 60, 6),
              InDay("2:5020/99", 20000, 0, 0), OutDay("2:5020/99", 2000) + OutDay("2:5020/12", 5000))};
}

// Worked out by hand: FIDONEWS 70 in and 2 out of 140 messages, 51.4%, 72
// over the 2 reporting days (1 and 3 December; the 2nd lost, the rest after
// the series' end) 36.0 a day; RU.FIDONET... first seen on the 3rd, new;
// OLD.AREA quiet; the third area the rest of the top 2.
const std::string kMonth =
    "Mail statistics of The Station, Moscow\n"
    "======================================\n"
    "Period: 2026-12, 2026-12-01 to 2026-12-31\n"
    "Reporting days: 2 of 31; the day series ends on 2026-12-03\n"
    "Missing days: 2026-12-02, lost to damage\n"
    "\n"
    "Echo areas: the 2 busiest of 3\n"
    "  # Area                      In  Out  Share  Per day\n"
    "  1 FIDONEWS                  70    2  51.4%     36.0\n"
    "  2 RU.FIDONET.TODAY.DISCUSS  60    6  47.1%     33.0\n"
    "    the other one              1    1   1.4%      1.0\n"
    "\n"
    "New areas: 1\n"
    "  RU.FIDONET.TODAY.DISCUSS\n"
    "Quiet areas: 1\n"
    "  OLD.AREA\n"
    "\n"
    "Links in (packet and archive bytes): one\n"
    "  # Link       Packet bytes  Archive bytes   Share  Per day\n"
    "  1 2:5020/99        30,000         50,000  100.0%   40,000\n"
    "\n"
    "Links out (bytes): all 2, busiest first\n"
    "  # Link       Bytes  Share  Per day\n"
    "  1 2:5020/12  5,000  50.0%    2,500\n"
    "  2 2:5020/99  5,000  50.0%    2,500\n"
    "\n"
    "Totals\n"
    "  Echo mail: 131 messages in, 9 out, in 3 areas\n"
    "  Links in: 30,000 packet bytes, 50,000 archive bytes, 1 duplicate, from 1 link\n"
    "  Links out: 10,000 bytes, to 2 links\n"
    "  Events: 0 error lines, 0 forward lines, 0 remap lines, 0 AREAFIX lines\n";

TEST(Summary, OfAMonthOfAHandMadeSeries) {
  const std::vector<testing::TestDay> series = HandMadeSeries();
  const SeriesSpan span = *testing::SpanOf(series);
  SummaryRequest request;
  request.title = "The Station, Moscow";
  request.top = 2;
  request.span = SummaryRequest::Span::kMonth;
  request.month = {2026, 12};
  request.seriesLast = span.last;
  const std::string summary = Summary(testing::TallyPeriod(*MonthPeriod(2026, 12), series, HandMadeHistory()), request);
  EXPECT_EQ(Unix(summary), kMonth);
}

// December against November, which the series holds from its 10th: each
// row's move since November, the totals' change in percent, links joined in
// both (5020/99 and 2:5020/99 one link, as the history's zone 2 has it), and
// the events of the days that count them.
TEST(Summary, ComparedWithTheMonthBefore) {
  const float nov1 = DayNumber(2026, 11, 1);
  std::vector<testing::TestDay> series = {
      Day(nov1 + 9, EchoDay("FIDONEWS", 10, 0) + EchoDay("SYSOP", 30, 0) + EchoDay("OLD.AREA", 5, 0),
          InDay("5020/99", 1000, 0, 0)),
      Day(nov1 + 19, EchoDay("FIDONEWS", 10, 0), InDay("2:5020/99", 0, 3000, 0))};
  for (const testing::TestDay& day : HandMadeSeries()) series.push_back(day);
  series[2].events = EventCounts{1, 0, 2, 0};
  series[4].events.reset();
  const SeriesSpan span = *testing::SpanOf(series);
  PeriodFigures december = testing::TallyPeriod(*MonthPeriod(2026, 12), series, HandMadeHistory());
  const Period november = *PeriodBefore(december.period, true);
  const Comparison before{november, testing::TallyPeriod(november, series, HandMadeHistory())};
  RankAgainst(&december, before.figures);
  SummaryRequest request;
  request.span = SummaryRequest::Span::kMonth;
  request.month = {2026, 12};
  request.seriesLast = span.last;
  // November: SYSOP 30, FIDONEWS 20, OLD.AREA 5; its 21 days from the 10th.
  EXPECT_EQ(Unix(Summary(december, request, &before)),
            "Mail statistics\n"
            "===============\n"
            "Period: 2026-12, 2026-12-01 to 2026-12-31\n"
            "Reporting days: 2 of 31; the day series ends on 2026-12-03\n"
            "Missing days: 2026-12-02, lost to damage\n"
            "Compared with: 2026-11, 2026-11-01 to 2026-11-30, 21 reporting days\n"
            "\n"
            "Echo areas: all 3, busiest first\n"
            "  #     Area                      In  Out  Share  Per day\n"
            "  1  +1 FIDONEWS                  70    2  51.4%     36.0\n"
            "  2 new RU.FIDONET.TODAY.DISCUSS  60    6  47.1%     33.0\n"
            "  3  -2 SYSOP                      1    1   1.4%      1.0\n"
            "\n"
            "New areas: 1\n"
            "  RU.FIDONET.TODAY.DISCUSS\n"
            "Quiet areas: 1\n"
            "  OLD.AREA\n"
            "\n"
            "Links in (packet and archive bytes): one\n"
            "  #   Link       Packet bytes  Archive bytes   Share  Per day\n"
            "  1 = 2:5020/99        30,000         50,000  100.0%   40,000\n"
            "\n"
            "Links out (bytes): all 2, busiest first\n"
            "  #     Link       Bytes  Share  Per day\n"
            "  1 new 2:5020/12  5,000  50.0%    2,500\n"
            "  2 new 2:5020/99  5,000  50.0%    2,500\n"
            "\n"
            "Totals\n"
            "  Echo mail: 131 messages in (+138.2%), 9 out (new), in 3 areas (0.0%)\n"
            "  Links in: 30,000 packet bytes (+2,900.0%), 50,000 archive bytes (+1,566.7%),\n"
            "    1 duplicate (new), from 1 link (0.0%)\n"
            "  Links out: 10,000 bytes (new), to 2 links (new)\n"
            "  Events: 1 error line, 0 forward lines, 2 remap lines, 0 AREAFIX lines;\n"
            "    not counted on 1 of 2 days (merged before events were counted)\n");
  // A period before that the series does not reach: named, nothing compared.
  const Period october = *PeriodBefore(november, true);
  const Comparison none{october, testing::TallyPeriod(october, series, HandMadeHistory())};
  request.month = {2026, 11};
  const std::string summary = Unix(Summary(before.figures, request, &none));
  EXPECT_NE(summary.find("Compared with: 2026-10, 2026-10-01 to 2026-10-31,\n"
                         "    which the day series does not hold\n"),
            std::string::npos)
      << summary;
  EXPECT_EQ(summary.find(" (0.0%)"), std::string::npos) << summary;
  EXPECT_NE(summary.find("  # Area      In  Out  Share  Per day\n"), std::string::npos) << summary;
}

// The last days reach back before the series and over a stretch whose days
// are not known: both named. The shares of a table add up to 100.0 within
// the rounding of its rows.
TEST(Summary, TheLastDaysBeforeTheSeriesAndSharesThatAddUp) {
  std::vector<testing::TestDay> series = HandMadeSeries();
  series.push_back(Lost(std::numeric_limits<float>::quiet_NaN()));
  for (int i = 0; i < 7; ++i) {
    series.push_back(Day(kDec1 + 3, EchoDay("AREA." + std::to_string(i), static_cast<float>(i * i + 1), 1)));
  }
  const SeriesSpan span = *testing::SpanOf(series);
  SummaryRequest request;
  request.span = SummaryRequest::Span::kLastDays;
  request.days = 6;
  request.seriesLast = span.last;
  const std::string summary =
      Unix(Summary(testing::TallyPeriod(LastDaysPeriod(6, span.last), series, HandMadeHistory()), request));
  EXPECT_NE(summary.find("Period: the last 6 days, 2026-11-29 to 2026-12-04\n"
                         "Reporting days: 3 of 6\n"
                         "Missing days: 2026-11-29 to 2026-11-30, before the day series began;\n"
                         "    2026-12-02, lost to damage;\n"
                         "    1 stretch of days lost to damage, its dates not known\n"),
            std::string::npos)
      << summary;
  const std::size_t from = summary.find("Echo areas: all 10, busiest first\n");
  ASSERT_NE(from, std::string::npos) << summary;
  const std::string echo = summary.substr(from, summary.find("\n\n", from) - from);
  double shares = 0;
  int rows = 0;
  const std::regex share(" ([0-9]+\\.[0-9])% ");
  for (auto it = std::sregex_iterator(echo.begin(), echo.end(), share); it != std::sregex_iterator(); ++it) {
    shares += std::stod((*it)[1]);
    ++rows;
  }
  EXPECT_EQ(rows, 10);
  EXPECT_NEAR(shares, 100.0, 0.05 * rows);
}

// The cumulative values of the files: 520 of FIDONEWS's 632 messages,
// 82.3%, over the 14 days from 20 November to the series' last day 37.1 a
// day; no new or quiet areas. Without a last day, no days and no averages.
TEST(Summary, OfTheWholeHistory) {
  SummaryRequest request;
  request.firstReportingDate = CalendarDate{2026, 11, 20};
  const std::string whole = Unix(Summary(testing::WholeHistoryOf(HandMadeHistory(), kDec1 - 11, kDec1 + 2), request));
  EXPECT_EQ(whole,
            "Mail statistics\n"
            "===============\n"
            "Period: the whole history, 2026-11-20 to 2026-12-03\n"
            "Reporting days: 14\n"
            "\n"
            "Echo areas: all 4, busiest first\n"
            "  # Area                       In  Out  Share  Per day\n"
            "  1 FIDONEWS                  500   20  82.3%     37.1\n"
            "  2 RU.FIDONET.TODAY.DISCUSS   90    9  15.7%      7.1\n"
            "  3 OLD.AREA                    7    0   1.1%      0.5\n"
            "  4 SYSOP                       3    3   0.9%      0.4\n"
            "\n"
            "Links in (packet and archive bytes): all 2, busiest first\n"
            "  # Link       Packet bytes  Archive bytes  Share  Per day\n"
            "  1 2:5020/99       300,000      1,200,000  99.9%  107,143\n"
            "  2 2:5020/7          1,000              0   0.1%       71\n"
            "\n"
            "Links out (bytes): all 2, busiest first\n"
            "  # Link        Bytes  Share  Per day\n"
            "  1 2:5020/99  70,000  93.3%    5,000\n"
            "  2 2:5020/12   5,000   6.7%      357\n"
            "\n"
            "Totals\n"
            "  Echo mail: 600 messages in, 32 out, in 4 areas\n"
            "  Links in: 301,000 packet bytes, 1,200,000 archive bytes, 3 duplicates,\n"
            "    from 2 links\n"
            "  Links out: 75,000 bytes, to 2 links\n"
            "  Events: not counted (the day series holds no day)\n");
  const std::string unknown =
      Unix(Summary(testing::WholeHistoryOf(HandMadeHistory(), kDec1 - 11, std::nullopt), request));
  EXPECT_NE(unknown.find("Period: the whole history, from 2026-11-20\n"
                         "Reporting days: not known, the day series holds no last day\n"),
            std::string::npos)
      << unknown;
  EXPECT_EQ(unknown.find("Per day"), std::string::npos);
  EXPECT_NE(unknown.find("  1 FIDONEWS                  500   20  82.3%\n"), std::string::npos) << unknown;
}

// 5,000 areas with tags as long as the field holds, every one of them shown
// (--top=5000), most of the history quiet, a title of 200 characters, and
// numbers as wide as damage could make them: no line is longer than 79, each
// ends with CR LF, none begins with a tag, and every number stands whole.
TEST(Summary, FiveThousandAreasKeepEveryLineWithin79) {
  std::string echoDay;
  std::string history = HeaderRecord(1, 1, 2026);
  for (int i = 0; i < 5000; ++i) {
    char tag[32];
    std::snprintf(tag, sizeof tag, "Z.AREA.%04d.LONG.TAG.NAME", i);
    if (i % 3 == 0) echoDay += EchoDay(tag, static_cast<float>(i + 1), static_cast<float>(i % 7));
    history += EchoKept(tag, static_cast<float>(i + 1), 0, i % 2 == 0 ? 10000 : 1);
  }
  // Numbers that leave the keys too little room, and numbers that leave
  // them none.
  const float huge = 3e38f;
  echoDay += EchoDay("Z.WIDE", 1e10f, 1e10f) + EchoDay("Z.HUGE", huge, huge);
  const std::string inDay = InDay("2:5020/1", 1e300, 1e300, 1) + InDay("2:5020/2", 9.5e17, 9.5e17, 0);
  const std::vector<testing::TestDay> series = {Day(9000, echoDay, inDay, OutDay("2:5020/1", 123456789012.0)),
                                                Day(10000, echoDay)};
  HistoryFiles files;
  files[Table::kEcho] = history;
  const SeriesSpan span = *testing::SpanOf(series);
  SummaryRequest request;
  request.title = std::string(120, 'T') + " " + std::string(79, 'W');
  request.top = 5000;
  request.span = SummaryRequest::Span::kLastDays;
  request.days = 2000;
  request.seriesLast = span.last;
  const std::string summary = Summary(testing::TallyPeriod(LastDaysPeriod(2000, 10000), series, files), request);
  if (std::getenv("SHOW_SUMMARY")) std::fputs(summary.c_str(), stdout);
  std::size_t tagLines = 0;
  for (const std::string& line : LinesOf(summary)) {
    EXPECT_LE(line.size(), kSummaryWidth) << line;
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    EXPECT_FALSE(line.starts_with("Z.")) << line;
    tagLines += line.find("Z.AREA.") != std::string::npos;
  }
  // Every area with traffic in its row, the quiet ones in the list.
  EXPECT_GE(tagLines, 1667u + 3333u / 3);
  for (int i : {0, 2997, 4998}) {
    char tag[32];
    std::snprintf(tag, sizeof tag, "Z.AREA.%04d.LONG.TAG.NAME", i);
    EXPECT_NE(summary.find(tag), std::string::npos) << tag;
  }
  const std::string digits = std::regex_replace(summary, std::regex(","), "");
  char number[64];
  std::snprintf(number, sizeof number, "%.0f", 2.0 * huge);
  EXPECT_NE(digits.find(number), std::string::npos) << "the total of Z.HUGE, " << number;
  std::snprintf(number, sizeof number, "%.0f", 9.5e17);
  EXPECT_NE(digits.find(number), std::string::npos) << number;
  EXPECT_NE(summary.find("20,000,000,000"), std::string::npos);
  EXPECT_NE(summary.find("1.000000e+300"), std::string::npos);
  EXPECT_NE(summary.find("123,456,789,012"), std::string::npos);
}

// Day numbers that no calendar date has, as an odd END date of the log
// makes them: each is shown whole as "day N", and every line that names one
// still ends within 79 characters, broken where its words allow.
TEST(Summary, DaysWithoutADateKeepEveryLineWithin79) {
  const float largest = std::numeric_limits<float>::max();
  const std::string shownLargest = "day 340,282,346,638,528,859,811,704,183,484,516,925,440";
  const std::string shownLowest = "day -340,282,346,638,528,859,811,704,183,484,516,925,440";
  const struct {
    const char* name;
    SummaryRequest::Span span;
    Period period;
    std::vector<MissingDays> missing;
    std::optional<float> seriesLast;
    std::vector<std::string> shown;  // each on one line
  } cases[] = {
      {"the whole history up to the largest day",
       SummaryRequest::Span::kWholeHistory,
       {kDec1, largest},
       {},
       {},
       {"2026-12-01 to " + shownLargest}},
      {"the last days, one lost and one before the series, at both ends of the range",
       SummaryRequest::Span::kLastDays,
       {-largest, largest},
       {{-largest, -largest / 2, MissingDays::Why::kBeforeTheSeries}, {largest / 2, largest, MissingDays::Why::kLost}},
       {},
       {shownLowest, shownLargest + ", lost to damage", "before the day series began"}},
      {"a month whose series ended on a day before every date",
       SummaryRequest::Span::kMonth,
       {kDec1, kDec1 + 30},
       {},
       -largest,
       {"the day series ends on", shownLowest}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PeriodFigures figures;
    figures.period = c.period;
    figures.reportingDays = 1;
    figures.missing = c.missing;
    SummaryRequest request;
    request.span = c.span;
    request.days = 999999999;
    request.month = {2026, 12};
    request.seriesLast = c.seriesLast;
    const std::string summary = Summary(figures, request);
    for (const std::string& line : LinesOf(summary)) EXPECT_LE(line.size(), kSummaryWidth) << line;
    for (const std::string& text : c.shown) {
      bool found = false;
      for (const std::string& line : LinesOf(summary)) found = found || line.find(text) != std::string::npos;
      EXPECT_TRUE(found) << text << "\n" << summary;
    }
  }
}

// A log of the Russian nets: its tags are their code page 866 bytes, which
// the summary read as code page 866 shows right; a control byte is a "?",
// never a line end or a kludge's mark.
TEST(Summary, TagsKeepTheirCodePageBytes) {
  const std::string tag = "RU.\x94\x88\x84\x8E\x8D\x85\x92";  // RU.ФИДОНЕТ
  const std::string marked = "\x01MSGID\r\nX";
  const std::vector<testing::TestDay> series = {Day(100, EchoDay(tag, 5, 1) + EchoDay(marked, 1, 0))};
  HistoryFiles files;
  files[Table::kEcho] = HeaderRecord(1, 1, 1993) + EchoKept(tag, 5, 1, 100) + EchoKept(marked, 1, 0, 100) +
                        EchoKept("RU.\x8C\x8E\x8B\x97\x80\x8D\x88\x85", 0, 0, 1);  // RU.МОЛЧАНИЕ
  SummaryRequest request;
  request.title = "\x91\xe2\xa0\xad\xe6\xa8\xef";  // Станция
  request.span = SummaryRequest::Span::kLastDays;
  request.days = 1;
  const std::string summary = Summary(testing::TallyPeriod(Period{100, 100}, series, files), request);
  std::string shown;
  for (const std::string& line : LinesOf(summary)) shown += ToUtf8(line, CodePage::kCp866) + "\n";
  EXPECT_NE(shown.find("Mail statistics of Станция\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("  1 RU.ФИДОНЕТ  "), std::string::npos) << shown;
  EXPECT_NE(shown.find("  2 ?MSGID??X  "), std::string::npos) << shown;
  EXPECT_NE(shown.find("Quiet areas: 1\n  RU.МОЛЧАНИЕ\n"), std::string::npos) << shown;
  EXPECT_EQ(summary.find('\x01'), std::string::npos);
}

}  // namespace
}  // namespace vantomir
