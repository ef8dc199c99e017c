// The web page built from plain data: texts from the log only ever as
// escaped text, the tables busiest first with the report's figures, the
// parts the switches select, and the day series summed by day.
#include "page/html_page.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "history/calendar.h"
#include "page/escape.h"
#include "support/page_tables.h"
#include "support/record_bytes.h"
#include "support/test_support.h"
#include "tables/tables.h"

namespace vantomir {
namespace {

using testing::PageTables;

struct EscapeCase {
  const char* name;
  std::string text;
  std::string html;
  CodePage codePage = CodePage::kCp437;
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, TextBecomesUtf8WithEveryMarkupCharacterAReference) {
  std::string out = "kept";
  AppendEscaped(GetParam().text, GetParam().codePage, &out);
  EXPECT_EQ(out, "kept" + GetParam().html);
}

INSTANTIATE_TEST_SUITE_P(
    HtmlPage, EscapeTest,
    ::testing::Values(EscapeCase{"ScriptTag", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
                      EscapeCase{"AttributeBreakOut", "\"><img src=x onerror='y'>",
                                 "&quot;&gt;&lt;img src=x onerror=&#39;y&#39;&gt;"},
                      EscapeCase{"ReferenceStaysText", "&amp;&#60;", "&amp;amp;&amp;#60;"},
                      EscapeCase{"CodePage437", "\x82t\x82 \x9A\xE1", "\xC3\xA9t\xC3\xA9 \xC3\x9C\xC3\x9F"},
                      EscapeCase{"ControlBytesAsGlyphs", std::string("a\x01\x1B\x7F", 4) + std::string(1, '\0'),
                                 "a\xE2\x98\xBA\xE2\x86\x90\xE2\x8C\x82 "},
                      EscapeCase{"CodePage866", "\x8F\xE0\xA8\xA2\xA5\xE2 <b>",
                                 "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 &lt;b&gt;", CodePage::kCp866},
                      EscapeCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

void AddEcho(EchoTable& t, const std::string& tag, float received, float sent, std::int16_t firstDay = 1) {
  const std::size_t row = FindOrAdd(t, tag);
  t.received[row] = received;
  t.sent[row] = sent;
  t.firstDay[row] = firstDay;
  t.count = static_cast<float>(t.Size());
}

void AddInbound(InboundTable& t, const std::string& node, float packets, float archives, float dupes) {
  const std::size_t row = FindOrAdd(t, node);
  t.packetBytes[row] = packets;
  t.archiveBytes[row] = archives;
  t.dupes[row] = dupes;
  t.firstDay[row] = 1;
  t.count = static_cast<float>(t.Size());
}

void AddOutbound(OutboundTable& t, const std::string& node, float packets) {
  const std::size_t row = FindOrAdd(t, node);
  t.packetBytes[row] = packets;
  t.firstDay[row] = 1;
  t.count = static_cast<float>(t.Size());
}

// What a run hands the page, before its figures are worked out.
struct PageInput {
  ReportSwitches switches;
  std::string title;
  CodePage codePage = CodePage::kCp437;
  WallTime made;
  std::size_t top = kPageRows;
  std::string beginText;
  std::string endText;
  const DayTables* day = nullptr;
  const DayTables* history = nullptr;
  float todayNumber = 0;
  float reportingDays = 0;
  std::array<EventLines, 4> events;
  std::uint64_t errorsBeforeHeader = 0;
  std::vector<DayTotals> series;
  const PeriodFigures* period = nullptr;
  std::string periodName;
  const HeadFigures* head = nullptr;
};

// The page as a run lays it out: the figures worked out, then the page, in
// the pieces it is handed on in.
std::vector<std::string> PiecesOf(const PageInput& in) {
  PageData page;
  page.switches = in.switches;
  page.title = in.title;
  page.codePage = in.codePage;
  page.made = in.made;
  page.top = in.top;
  page.beginText = in.beginText;
  page.endText = in.endText;
  page.head = in.head;
  TodayFigures today;
  ToDateFigures toDate;
  if (in.day != nullptr) {
    today = WorkOutToday(*in.day);
    page.day = in.day;
    page.today = &today;
    page.todayPart = WorkOutPagePart(in.switches, *in.day, in.top);
  }
  if (in.history != nullptr) {
    toDate = WorkOutToDate(in.switches, *in.history, in.todayNumber, in.reportingDays);
    page.history = in.history;
    page.toDate = &toDate;
    page.toDatePart = WorkOutPagePart(in.switches, *in.history, in.top);
    page.days = LastDays(in.series, kChartDays);
  }
  page.events = &in.events;
  page.errorsBeforeHeader = in.errorsBeforeHeader;
  if (in.period != nullptr) {
    page.period = in.period;
    page.periodName = in.periodName;
    page.periodBars = WorkOutPeriodBars(*in.period);
    page.periodDays = DaysWithin(in.series, in.period->period);
    page.periodSpan = in.period->period;
  }
  std::vector<std::string> pieces;
  WriteHtmlPage(page, [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
  return pieces;
}

std::string HtmlPageOf(const PageInput& in) {
  std::string html;
  for (const std::string& piece : PiecesOf(in)) html += piece;
  return html;
}

ReportSwitches Everything() {
  ReportSwitches on;
  on.echo = on.inbound = on.outbound = on.errors = on.areafix = on.remap = on.forward = true;
  return on;
}

// A page of every part whose log texts are `key` and variants of it.
PageInput PageOf(const DayTables& day, const DayTables& history, const std::string& text) {
  PageInput page;
  page.switches = Everything();
  page.beginText = "BEGIN " + text;
  page.endText = "END " + text;
  page.day = &day;
  page.history = &history;
  page.todayNumber = 10;
  page.reportingDays = 10;
  page.events = {{{{"12/14/1994 " + text, "! " + text}}, {{text + "b"}}, {{text + "]"}}, {{"* AF " + text}}}};
  page.series = std::vector<DayTotals>{{9, 5, 1, 100, 200, 50, 1}, {10, 7, 2, 300, 0, 80, 0}};
  return page;
}

DayTables TablesKeyed(const std::vector<std::string>& keys) {
  DayTables t;
  float n = 1;
  for (const std::string& key : keys) {
    AddEcho(t.echo, key, n, 1);
    AddInbound(t.inbound, key, 100 * n, 10, 1);
    AddOutbound(t.outbound, key, 50 * n);
    n += 1;
  }
  return t;
}

// The page with its texts left out: every tag and attribute, in order.
std::string Markup(const std::string& page) {
  std::string markup;
  static const std::regex tag("<[^>]*>");
  for (std::sregex_iterator i(page.begin(), page.end(), tag), end; i != end; ++i) markup += i->str();
  return markup;
}

TEST(HtmlPage, LogTextsNeverChangeTheMarkup) {
  const std::vector<std::string> hostile = {"<script>alert(1)</script>", "\"><img/src=x/onerror=alert(1)>",
                                            "'><svg/onload=alert(1)>", "&amp;</title></style>", "-->]]><!--"};
  const std::vector<std::string> plain = {"AAAAAAAAAAAAAAAAAAAAAAAAA", "BBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
                                          "CCCCCCCCCCCCCCCCCCCCCCC", "DDDDDDDDDDDDDDDDDDDDD", "EEEEEEEEEE"};
  const DayTables hostileTables = TablesKeyed(hostile);
  const DayTables plainTables = TablesKeyed(plain);
  const std::string attack = "<script>document.title='x'</script>\"'&";
  const std::string page = HtmlPageOf(PageOf(hostileTables, hostileTables, attack));
  EXPECT_EQ(Markup(page), Markup(HtmlPageOf(PageOf(plainTables, plainTables, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"))));
  // The title, and a period's rows, quiet rows and bars, alike.
  auto withPeriod = [](const std::vector<std::string>& keys, const std::string& title, PeriodFigures* f) {
    for (Table t : kTables) {
      for (std::size_t i = 0; i < keys.size(); ++i) {
        f->tables[t].rows.push_back(PeriodRow{keys[i], 10.0 + static_cast<double>(i), 1});
      }
      f->tables[t].quiet = keys;
      f->tables[t].quietRows = keys.size();
    }
    f->period = Period{9, 10};
    const DayTables tables = TablesKeyed(keys);
    PageInput in = PageOf(tables, tables, title);
    in.title = title;
    in.period = f;
    in.periodName = "The last 2 days";
    return Markup(HtmlPageOf(in));
  };
  PeriodFigures hostilePeriod, plainPeriod;
  EXPECT_EQ(withPeriod(hostile, attack, &hostilePeriod),
            withPeriod(plain, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", &plainPeriod));
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("! &lt;script&gt;document.title=&#39;x&#39;&lt;/script&gt;&quot;&#39;&amp;"), std::string::npos);
  EXPECT_NE(page.find("<p class=\"dates\">BEGIN &lt;script&gt;"), std::string::npos);
}

TEST(HtmlPage, StylesheetAndScriptAreTheirFilesAsWritten) {
  const std::string source = std::string(VANTOMIR_TEST_DATA) + "/../../src/page/";
  const DayTables t;
  const std::string html = HtmlPageOf(PageOf(t, t, "x"));
  EXPECT_NE(html.find("<style>\n" + testing::ReadFile(source + "page.css") + "</style>"), std::string::npos);
  EXPECT_NE(html.find("<script>\n" + testing::ReadFile(source + "page.js") + "</script>"), std::string::npos);
}

TEST(HtmlPage, PageIsHandedOnInPiecesNeverWhole) {
  const DayTables t = TablesKeyed({"K1"});
  PageInput page = PageOf(t, t, "x");
  const std::string line = "! " + std::string(300, 'e');
  for (EventLines& events : page.events) events.lines.assign(kKeptEventLines, line);
  page.errorsBeforeHeader = kKeptEventLines;
  const std::vector<std::string> pieces = PiecesOf(page);
  std::string whole;
  for (const std::string& piece : pieces) whole += piece;
  EXPECT_EQ(testing::Count(whole, line + "\n"), 4 * kKeptEventLines);
  EXPECT_TRUE(whole.ends_with("</html>\n"));
  // A piece of at least PageText::kPiece bytes, and no more than the one
  // addition that reached it: about 1.2 MB in some twenty pieces.
  ASSERT_GT(pieces.size(), whole.size() / (PageText::kPiece + 4096));
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_LT(pieces[i].size(), PageText::kPiece + 4096) << i;
    if (i + 1 < pieces.size()) EXPECT_GE(pieces[i].size(), PageText::kPiece) << i;
  }
}

TEST(HtmlPage, LoadsNothingAndAdmitsOnlyItsOwnScript) {
  const DayTables t = TablesKeyed({"http://example.org/x.png", "//cdn/y"});
  const std::string page = HtmlPageOf(PageOf(t, t, "src=http://example.org/"));
  const std::string markup = Markup(page);
  EXPECT_EQ(markup.find("http:"), std::string::npos);
  EXPECT_EQ(markup.find("https:"), std::string::npos);
  EXPECT_EQ(markup.find("src="), std::string::npos);
  EXPECT_EQ(markup.find("url("), std::string::npos);
  std::smatch policy;
  ASSERT_TRUE(std::regex_search(page, policy, std::regex("Content-Security-Policy\" content=\"([^\"]*)\"")));
  EXPECT_EQ(policy[1].str().find("default-src 'none'"), 0u);
  EXPECT_NE(policy[1].str().find("script-src 'sha256-"), std::string::npos);
  EXPECT_EQ(policy[1].str().find("unsafe-eval"), std::string::npos);
  std::size_t scripts = 0;
  for (std::size_t at = 0; (at = page.find("<script", at)) != std::string::npos; ++at) ++scripts;
  EXPECT_EQ(scripts, 1u);
  std::size_t links = 0;
  static const std::regex href("href=\"([^\"]*)\"");
  for (std::sregex_iterator i(page.begin(), page.end(), href), end; i != end; ++i, ++links) {
    EXPECT_EQ((*i)[1].str().substr(0, 1), "#");
  }
  EXPECT_GT(links, 0u);
}

std::vector<std::string> Keys(const testing::TableText& table) {
  std::vector<std::string> keys;
  for (const std::vector<std::string>& row : table.rows) keys.push_back(row.at(0));
  return keys;
}

TEST(HtmlPage, RowsAreBusiestFirstAndTheTotalsStayBelowThem) {
  DayTables day;
  // Key order, as the run sorts the day: traffic 6, 9, 6, 10.
  AddEcho(day.echo, "ALPHA", 5, 1);
  AddEcho(day.echo, "BETA", 0, 9);
  AddEcho(day.echo, "DELTA", 6, 0);
  AddEcho(day.echo, "GAMMA", 7, 3);
  AddInbound(day.inbound, "1:1/1", 10, 0, 9);
  AddInbound(day.inbound, "1:1/2", 5, 6, 0);
  AddOutbound(day.outbound, "1:1/1", 1);
  AddOutbound(day.outbound, "1:1/2", 2);
  PageInput page;
  page.switches = Everything();
  page.switches.totals = false;
  page.day = &day;
  const auto tables = PageTables(HtmlPageOf(page));
  const testing::TableText& echo = tables.at("TODAY'S Report by Echo Message Count");
  EXPECT_EQ(Keys(echo), (std::vector<std::string>{"GAMMA", "BETA", "ALPHA", "DELTA"}));
  EXPECT_EQ(echo.rows[0], (std::vector<std::string>{"GAMMA", "7", "3"}));
  EXPECT_EQ(echo.totals, (std::vector<std::string>{"[Total Traffic]", "18", "13"}));
  // Packets and archives together; duplicates are no traffic.
  EXPECT_EQ(Keys(tables.at("TODAY'S Report by Inbound Node")), (std::vector<std::string>{"1:1/2", "1:1/1"}));
  EXPECT_EQ(Keys(tables.at("TODAY'S Report by Outbound Node")), (std::vector<std::string>{"1:1/2", "1:1/1"}));
}

TEST(HtmlPage, FiguresAreWholeAndKeysTheReportsCut) {
  DayTables day;
  AddEcho(day.echo, "A.VERY.LONG.ECHO.TAG.OF.THIRTY", 12345678, 0.5f);
  AddInbound(day.inbound, "2:5020/1234.5678901234", 35960078336.0f, 2.5f, 3);
  PageInput page;
  page.switches = Everything();
  page.switches.totals = false;
  page.day = &day;
  const std::string html = HtmlPageOf(page);
  const auto tables = PageTables(html);
  // The report's fields show these as "%12,345,678" and "%35,960,078,336";
  // the page shows them whole. 0.5 and 2.5 round half away from zero there
  // and here.
  EXPECT_EQ(tables.at("TODAY'S Report by Echo Message Count").rows.at(0),
            (std::vector<std::string>{"A.VERY.LONG.ECHO.TAG.OF.T", "12,345,678", "1"}));
  EXPECT_EQ(tables.at("TODAY'S Report by Inbound Node").rows.at(0),
            (std::vector<std::string>{"2:5020/1234.56789012", "35,960,078,336", "3", "3"}));
}

TEST(HtmlPage, LongTablesShowTheirBusiestRowsAndTheTotalsOfAll) {
  DayTables day;
  for (int i = 0; i < 150; ++i) AddEcho(day.echo, "T" + std::to_string(1000 + i), static_cast<float>(i % 50), 1);
  PageInput page;
  page.switches = Everything();
  page.switches.totals = false;
  page.day = &day;
  std::string html = HtmlPageOf(page);
  testing::TableText echo = PageTables(html).at("TODAY'S Report by Echo Message Count");
  ASSERT_EQ(echo.rows.size(), kPageRows);
  // Received 49 three times, down to 17 three times, then the first 16.
  EXPECT_EQ(echo.rows[0], (std::vector<std::string>{"T1049", "49", "1"}));
  EXPECT_EQ(echo.rows[1].at(0), "T1099");
  EXPECT_EQ(echo.rows[99], (std::vector<std::string>{"T1016", "16", "1"}));
  EXPECT_EQ(echo.totals, (std::vector<std::string>{"[Total Traffic]", "3,675", "150"}));
  EXPECT_NE(html.find("The 100 busiest of 150 rows; KELDO.RPT holds them all."), std::string::npos);
  EXPECT_EQ(testing::Count(html, "busiest of"), 1u);

  // --top=N: the N busiest, the totals of all.
  page.top = 4;
  html = HtmlPageOf(page);
  echo = PageTables(html).at("TODAY'S Report by Echo Message Count");
  EXPECT_EQ(Keys(echo), (std::vector<std::string>{"T1049", "T1099", "T1149", "T1048"}));
  EXPECT_EQ(echo.totals, (std::vector<std::string>{"[Total Traffic]", "3,675", "150"}));
  EXPECT_NE(html.find("The 4 busiest of 150 rows; KELDO.RPT holds them all."), std::string::npos);
  page.top = 150;
  EXPECT_EQ(HtmlPageOf(page).find("busiest of"), std::string::npos);
}

// --title names the page and its tab, in the log's code page, escaped; the
// time of making is local, with its offset from UTC; the BEGIN and END lines
// stand in the day's part.
TEST(HtmlPage, TitleAndTheTimeOfMaking) {
  const DayTables t;
  PageInput page = PageOf(t, t, "x");
  page.made = {1798089300, 60};  // 2026-12-24 05:15 UTC
  std::string html = HtmlPageOf(page);
  EXPECT_NE(html.find("<title>Vantomir report</title>"), std::string::npos);
  EXPECT_NE(html.find("<h2>Today</h2>\n<p class=\"dates\">BEGIN x</p>\n<p class=\"dates\">END x</p>\n"),
            std::string::npos);
  EXPECT_NE(html.find("<h1>Vantomir report</h1>\n<p class=\"made\">made 2026-12-24 06:15 +0100</p>"),
            std::string::npos);
  page.title = "\x8F\xE0\xA8 <i>2:5020/1</i>";
  page.codePage = CodePage::kCp866;
  page.made = {1798089300, -330};
  html = HtmlPageOf(page);
  const std::string title = "\xD0\x9F\xD1\x80\xD0\xB8 &lt;i&gt;2:5020/1&lt;/i&gt;";
  EXPECT_NE(html.find("<title>" + title + "</title>"), std::string::npos);
  EXPECT_NE(html.find("<h1>" + title + "</h1>\n<p class=\"made\">Vantomir report, made 2026-12-23 23:45 -0530</p>"),
            std::string::npos);
}

// The head's key figures, each with its change against the period before;
// none where the series holds no day of it, and the days it holds told
// where they are fewer than its own.
TEST(HtmlPage, HeadShowsTheKeyFiguresAndTheirChange) {
  const DayTables t;
  PageInput page = PageOf(t, t, "x");
  HeadFigures head;
  head.name = "The last 7 days";
  const float dec20 = DayNumber(2026, 12, 20);
  head.period = Period{dec20, dec20 + 6};
  head.before = Period{dec20 - 7, dec20 - 1};
  head.beforeDays = 7;
  head.now = KeyFigures{225, 97, 3, 2, 0, 1234567, 0, 0, 10};
  head.then = KeyFigures{200, 100, 3, 0, 4, 1000000, 0, 0, 10};
  page.head = &head;
  std::string html = HtmlPageOf(page);
  const std::size_t at = html.find("<section id=\"key-figures\"");
  ASSERT_NE(at, std::string::npos);
  EXPECT_LT(at, html.find("</header>"));
  const std::string dates = "2026-12-20 to 2026-12-26, against 2026-12-13 to 2026-12-19";
  for (const std::string& shown :
       {"<p class=\"compared\">The last 7 days, " + dates + "</p>",
        std::string("<div><dt>Messages in</dt><dd class=\"figure\">225</dd><dd class=\"change up\">\u25B2 "
                    "12.5%</dd></div>"),
        std::string("<dt>Messages out</dt><dd class=\"figure\">97</dd><dd class=\"change down\">\u25BC 3.0%</dd>"),
        std::string("<dt>Areas</dt><dd class=\"figure\">3</dd><dd class=\"change\">0.0%</dd>"),
        std::string("<dt>Links in</dt><dd class=\"figure\">2</dd><dd class=\"change new\">new</dd>"),
        std::string("<dt>Links out</dt><dd class=\"figure\">0</dd><dd class=\"change down\">\u25BC 100.0%</dd>"),
        std::string("<dt>Packet bytes in</dt><dd class=\"figure\">1,234,567</dd><dd class=\"change up\">\u25B2 "
                    "23.5%</dd>"),
        std::string("<dt>Bytes out</dt><dd class=\"figure\">10</dd><dd class=\"change\">0.0%</dd>")}) {
    EXPECT_NE(html.find(shown), std::string::npos) << shown;
  }
  head.beforeDays = 3;
  html = HtmlPageOf(page);
  EXPECT_NE(html.find(dates + " (3 of its 7 days in the day series)</p>"), std::string::npos);
  head.beforeDays = 0;
  html = HtmlPageOf(page);
  EXPECT_NE(html.find("The last 7 days, 2026-12-20 to 2026-12-26; the day series holds no day of the period before "
                      "to compare it with</p>"),
            std::string::npos);
  EXPECT_EQ(html.find("class=\"change"), std::string::npos);
}

TEST(HtmlPage, ToDateFiguresAreAveragedOverEachRowsDays) {
  DayTables history;
  AddEcho(history.echo, "OLD", 100, 0, 1);  // 10 days: 10 a day
  AddEcho(history.echo, "NEW", 30, 5, 9);   // 2 days: 15 a day
  AddEcho(history.echo, "SOON", 4, 0, 12);  // after today: one day
  PageInput page;
  page.switches = Everything();
  page.switches.daily = false;
  page.history = &history;
  page.todayNumber = 10;
  page.reportingDays = 10;
  page.series = std::vector<DayTotals>{};
  const std::string html = HtmlPageOf(page);
  const auto tables = PageTables(html);
  const testing::TableText& echo = tables.at("TO DATE Report by Echo Message Count");
  ASSERT_EQ(echo.rows.size(), 3u);
  EXPECT_EQ(echo.rows[0], (std::vector<std::string>{"OLD", "100", "0", "10"}));
  EXPECT_EQ(echo.rows[1], (std::vector<std::string>{"NEW", "30", "5", "15"}));
  EXPECT_EQ(echo.rows[2], (std::vector<std::string>{"SOON", "4", "0", "4"}));
  // Three rows over 13 days in all: 134 * 3 / 13.
  EXPECT_EQ(echo.totals, (std::vector<std::string>{"[Echo Totals]", "134", "5", "31"}));
  EXPECT_NE(html.find("Total Reporting Days = 10<"), std::string::npos);
}

struct PartsCase {
  const char* name;
  ReportSwitches on;
  std::vector<std::string> tables;
  std::vector<std::string> absent;
};

ReportSwitches With(void (*set)(ReportSwitches&)) {
  ReportSwitches on;
  set(on);
  return on;
}

class PartsTest : public ::testing::TestWithParam<PartsCase> {};

TEST_P(PartsTest, PageHoldsThePartsTheReportHolds) {
  const DayTables t = TablesKeyed({"K1", "K2"});
  PageInput page = PageOf(t, t, "x");
  page.switches = GetParam().on;
  const std::string html = HtmlPageOf(page);
  std::vector<std::string> captions;
  for (const auto& [caption, table] : PageTables(html)) captions.push_back(caption);
  EXPECT_EQ(captions, GetParam().tables);
  for (const std::string& absent : GetParam().absent) EXPECT_EQ(html.find(absent), std::string::npos) << absent;
}

INSTANTIATE_TEST_SUITE_P(
    HtmlPage, PartsTest,
    ::testing::Values(PartsCase{"Everything",
                                Everything(),
                                {"TO DATE Report by Echo Message Count", "TO DATE Report by Inbound Node",
                                 "TO DATE Report by Outbound Node", "TODAY'S Report by Echo Message Count",
                                 "TODAY'S Report by Inbound Node", "TODAY'S Report by Outbound Node"},
                                {}},
                      PartsCase{"EchoNoTotals",
                                With([](ReportSwitches& on) { on.echo = true, on.totals = false; }),
                                {"TODAY'S Report by Echo Message Count"},
                                {"busiest links", "Information", "Day by day", "Reporting Days", "to date"}},
                      PartsCase{
                          "OutboundNoDaily",
                          With([](ReportSwitches& on) { on.outbound = true, on.daily = false; }),
                          {"TO DATE Report by Outbound Node"},
                          {"echo areas", "Information", "Duplicates a day", "Echo messages a day", "Bytes a day"}},
                      PartsCase{"ErrorsAndAreafix",
                                With([](ReportSwitches& on) { on.errors = on.areafix = true; }),
                                {},
                                {"Forwarding", "Remapping", "The ten busiest", "Day by day"}}),
    [](const ::testing::TestParamInfo<PartsCase>& info) { return std::string(info.param.name); });

PeriodRow Row(const std::string& key, double first, double second, double share, double perDay, bool isNew) {
  return PeriodRow{key, first, second, 0, share, perDay, isNew};
}

// With a period, its part stands in place of the "TO DATE" part: its dates
// and reporting days, the days the series does not hold, its tables with
// their shares and averages a day, new rows marked, the quiet rows after
// them, folded when they are many, and its charts.
TEST(HtmlPage, PeriodStandsInPlaceOfToDate) {
  const DayTables t = TablesKeyed({"K1"});
  PageInput page = PageOf(t, t, "x");
  const float first = DayNumber(2024, 12, 16);
  PeriodFigures f;
  f.period = Period{first, first + 8};
  f.reportingDays = 6;
  f.missing = {{first, first + 1, MissingDays::Why::kBeforeTheSeries}, {first + 4, first + 4, MissingDays::Why::kLost}};
  f.lostUndated = 1;
  PeriodTable& echo = f.tables[Table::kEcho];
  echo.rows = {Row(testing::Text("FIDONEWS", 25), 100, 54, 77.0, 25.67, true),
               Row(testing::Text("<b>SYSOP</b>", 25), 40, 6, 23.0, 7.5, false)};
  echo.first = 140;
  echo.second = 60;
  for (int i = 0; i < 12; ++i) echo.quiet.push_back(testing::Text("QUIET." + std::to_string(10 + i), 25));
  echo.quietRows = 1500;
  f.tables[Table::kInbound].quiet = {testing::Text("2:5020/1", 15)};
  f.tables[Table::kInbound].quietRows = 1;
  page.period = &f;
  page.periodName = "The last 9 days";
  page.series = {{first + 2, 5, 1, 100, 200, 50, 1}, {first + 8, 7, 2, 300, 0, 80, 0}};
  page.top = 1;
  const std::string html = HtmlPageOf(page);
  EXPECT_EQ(html.find("TO DATE Report"), std::string::npos);
  EXPECT_NE(html.find("<h2>The last 9 days</h2>\n<p class=\"days\">2024-12-16 to 2024-12-24: 6 reporting days</p>\n"
                      "<p class=\"missing\">Not in the day series: 2024-12-16 to 2024-12-17 (before the series "
                      "began); 2024-12-20 (lost to damage).</p>\n<p class=\"missing\">1 stretch of the series was "
                      "lost with its date, which may be a day of the period.</p>"),
            std::string::npos);
  const testing::TableText table = PageTables(html).at("Echo areas of the period");
  EXPECT_EQ(table.rows, (std::vector<std::vector<std::string>>{{"FIDONEWS new", "100", "54", "77.0", "26"}}));
  EXPECT_EQ(table.totals, (std::vector<std::string>{"[Echo Totals]", "140", "60", "", "33"}));
  EXPECT_NE(html.find("The 1 busiest of 2 rows.</p>"), std::string::npos);
  EXPECT_NE(html.find("<details class=\"quiet\"><summary>Quiet in the period: echo areas <span "
                      "class=\"count\">1,500</span></summary>\n<ul class=\"keys\"><li>QUIET.10</li>"),
            std::string::npos);
  EXPECT_NE(html.find("<li>QUIET.21</li></ul>\n<p class=\"more\">The first 12 in key order.</p>\n</details>"),
            std::string::npos);
  EXPECT_NE(html.find("<div class=\"quiet\"><p class=\"quiet\">Quiet in the period: inbound nodes <span "
                      "class=\"count\">1</span></p>\n<ul class=\"keys\"><li>2:5020/1</li></ul>"),
            std::string::npos);
  // The charts over the period's days.
  EXPECT_EQ(testing::Count(html, "2024-12-16 to 2024-12-24</text>"), 3u);
  EXPECT_NE(html.find("The ten busiest echo areas of the period"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"#period-echo-mail\">"), std::string::npos);
}

// The sections, folded, in the report's order, each with its count.
TEST(HtmlPage, EventSectionsAreFoldedWithTheirCountsAndTheRestCounted) {
  const DayTables t;
  PageInput page = PageOf(t, t, "x");
  const std::string longLine = "! " + std::string(200, 'e');
  page.events = {{{{longLine}, 0}, {}, {{"remapped]"}, 1}, {{"* AF +AREA"}, 4321}}};
  page.errorsBeforeHeader = 1;
  const std::string html = HtmlPageOf(page);
  const std::size_t errors = html.find(
      "<details class=\"events\" id=\"errors\"><summary>TODAY'S Error Log Information <span class=\"count\">1 "
      "error</span></summary>\n<pre>" +
      longLine + "\n</pre></details>");
  const std::size_t forwarding = html.find(
      "<details class=\"events\" id=\"forwarding\"><summary>TODAY'S Forwarding Information <span "
      "class=\"count\">0 lines</span></summary>\n<p class=\"none\">None.</p></details>");
  const std::size_t remapping = html.find("TODAY'S Remapping Information <span class=\"count\">2 lines</span>");
  const std::size_t areafix = html.find("TODAY'S AREAFIX Information <span class=\"count\">4,322 lines</span>");
  EXPECT_LT(errors, forwarding);
  EXPECT_LT(forwarding, remapping);
  EXPECT_LT(remapping, areafix);
  EXPECT_NE(areafix, std::string::npos);
  EXPECT_EQ(html.find("<details open"), std::string::npos);
  // Lines past those kept are counted.
  EXPECT_NE(html.find("remapped]\n</pre><p class=\"none\">and 1 more line in KELDO.RPT</p>"), std::string::npos);
  EXPECT_NE(html.find("and 4,321 more lines in KELDO.RPT"), std::string::npos);
  EXPECT_EQ(testing::Count(html, " more line"), 2u);
}

// The error box holds the begin header of its session before each error
// after those before the first one: on the page each header stands once
// over the errors that follow it, and a header kept without its error is
// left to the count of the rest.
TEST(HtmlPage, ErrorsStandUnderTheirBeginHeaderOnce) {
  const DayTables t;
  PageInput page = PageOf(t, t, "x");
  page.events[0] = {{"! a", "! b", "12/14/1994 03:00:00", "! c", "12/14/1994 03:00:00", "! d", "12/14/1994 15:00:00",
                     "! e", "12/14/1994 03:00:00", "! f", "12/14/1994 03:00:00"},
                    3};
  page.errorsBeforeHeader = 2;
  const std::string html = HtmlPageOf(page);
  EXPECT_NE(html.find("<span class=\"count\">8 errors</span></summary>\n<pre>! a\n! b\n"
                      "<span class=\"date\">12/14/1994 03:00:00</span>\n! c\n! d\n"
                      "<span class=\"date\">12/14/1994 15:00:00</span>\n! e\n"
                      "<span class=\"date\">12/14/1994 03:00:00</span>\n! f\n</pre>"
                      "<p class=\"none\">and 2 more errors in KELDO.RPT</p>"),
            std::string::npos)
      << html;
}

TEST(HtmlPage, ChartsShowTheTenBusiestAndTheSeriesWithAGapForAMissingDay) {
  std::vector<std::string> keys;
  for (int i = 0; i < 12; ++i) keys.push_back("AREA" + std::to_string(10 + i));
  const DayTables t = TablesKeyed(keys);  // AREA21 the busiest, AREA10 the least
  PageInput page = PageOf(t, t, "x");
  std::string html = HtmlPageOf(page);
  const std::size_t chart = html.find("The ten busiest echo areas today");
  const std::string bars = html.substr(chart, html.find("</svg>", chart) - chart);
  EXPECT_NE(bars.find(">AREA21<"), std::string::npos);
  EXPECT_NE(bars.find(">AREA12<"), std::string::npos);
  EXPECT_EQ(bars.find(">AREA11<"), std::string::npos);
  EXPECT_LT(bars.find(">AREA21<"), bars.find(">AREA20<"));
  EXPECT_NE(html.find("Echo messages a day"), std::string::npos);
  EXPECT_NE(html.find("<polyline"), std::string::npos);
  // At most one duplicate a day: the grid still steps by whole numbers.
  const std::size_t dupes = html.find("Duplicates a day");
  const std::string grid = html.substr(dupes, html.find("</svg>", dupes) - dupes);
  for (const char* label : {">0</text>", ">1</text>", ">2</text>", ">3</text>", ">4</text>"}) {
    EXPECT_EQ(testing::Count(grid, label), 1u) << label;
  }

  // Days 9 and 11 around a missing day 10: their dots, and no line to join.
  const std::size_t dots = testing::Count(html, "<circle");
  page.series = {page.series[0], {.dayNumber = 10, .missing = true}, page.series[1]};
  page.series[2].dayNumber = 11;
  html = HtmlPageOf(page);
  EXPECT_EQ(html.find("<polyline"), std::string::npos);
  EXPECT_EQ(testing::Count(html, "<circle"), dots);
  EXPECT_EQ(html.find("damaged"), std::string::npos);
}

// The echo chart's polyline of received messages and its axis' labels.
struct EchoChart {
  std::vector<std::string> points;
  std::vector<std::string> labels;
  std::string dates;
};

EchoChart EchoChartOf(const std::string& html) {
  const std::size_t at = html.find("Echo messages a day");
  const std::string chart = html.substr(at, html.find("</svg>", at) - at);
  EchoChart c;
  std::smatch line;
  if (std::regex_search(chart, line, std::regex("<polyline class=\"in\" [^>]*points=\"([^\"]*)\""))) {
    c.points = testing::SplitOn(line[1].str(), " ");
  }
  static const std::regex label("x=\"[0-9.]+%\" y=\"218.0\">([^<]*)<");
  for (std::sregex_iterator i(chart.begin(), chart.end(), label), end; i != end; ++i) c.labels.push_back((*i)[1]);
  std::smatch dates;
  if (std::regex_search(chart, dates, std::regex("y=\"236.0\">([^<]*)<"))) c.dates = dates[1];
  return c;
}

// The time axis spans the days the series holds, up to kChartDays, from the
// left end of the plot to its right end (its lines drawn 1000 wide), its
// dates at even steps of days from the first.
TEST(HtmlPage, LineChartsSpanTheDaysTheSeriesHolds) {
  const DayTables t = TablesKeyed({"K1"});
  PageInput page = PageOf(t, t, "x");
  const float first = DayNumber(2024, 12, 15);
  page.series.clear();
  for (float day = first; day < first + 10; ++day) page.series.push_back({day, 5, 1, 100, 200, 50, 1});
  EchoChart chart = EchoChartOf(HtmlPageOf(page));
  ASSERT_EQ(chart.points.size(), 10u);
  EXPECT_TRUE(chart.points.front().starts_with("0.0,")) << chart.points.front();
  EXPECT_TRUE(chart.points.back().starts_with("1000.0,")) << chart.points.back();
  EXPECT_EQ(chart.labels, (std::vector<std::string>{"12-15", "12-17", "12-19", "12-21", "12-23"}));
  EXPECT_EQ(chart.dates, "2024-12-15 to 2024-12-24");

  // A longer series: its last 90 days (the calendar of the history gives
  // 2024-12-31 the number of the next day).
  for (float day = first + 10; day < first + 200; ++day) page.series.push_back({day, 5, 1, 100, 200, 50, 1});
  chart = EchoChartOf(HtmlPageOf(page));
  ASSERT_EQ(chart.points.size(), 90u);
  EXPECT_TRUE(chart.points.front().starts_with("0.0,"));
  EXPECT_EQ(chart.labels.size(), 6u);  // every 15 days
  EXPECT_EQ(chart.dates, "2025-04-05 to 2025-07-03");
}

// The links chart of a page of the day's inbound and outbound tables.
std::string LinksChart(const DayTables& day) {
  PageInput page;
  page.switches = Everything();
  page.switches.totals = false;
  page.day = &day;
  const std::string html = HtmlPageOf(page);
  const std::size_t chart = html.find("The ten busiest links today");
  return html.substr(chart, html.find("</svg>", chart) - chart);
}

// A node is its key without the blanks after it: "1:1/1" in one table and
// "1:1/1 " in the other is one link.
TEST(HtmlPage, LinksChartJoinsTheTwoTablesByNodeInAnyRowOrder) {
  DayTables sorted, unsorted;
  AddInbound(sorted.inbound, "1:1/1", 60, 40, 0);
  AddInbound(sorted.inbound, "1:1/2", 50, 0, 0);
  AddOutbound(sorted.outbound, "1:1/1 ", 30);
  AddOutbound(sorted.outbound, "1:1/3", 200);
  AddInbound(unsorted.inbound, "1:1/2", 50, 0, 0);
  AddInbound(unsorted.inbound, "1:1/1", 60, 40, 0);
  AddOutbound(unsorted.outbound, "1:1/3", 200);
  AddOutbound(unsorted.outbound, "1:1/1 ", 30);
  const std::string chart = LinksChart(sorted);
  EXPECT_EQ(LinksChart(unsorted), chart);
  EXPECT_LT(chart.find(">1:1/3<"), chart.find(">200<"));
  EXPECT_LT(chart.find(">200<"), chart.find(">1:1/1<"));
  EXPECT_LT(chart.find(">1:1/1<"), chart.find(">130<"));
  EXPECT_LT(chart.find(">130<"), chart.find(">1:1/2<"));
  EXPECT_NE(chart.find(">50<"), std::string::npos);
  EXPECT_EQ(testing::Count(chart, "class=\"key\""), 3u);
}

std::vector<float> DaysOf(const std::vector<DayTotals>& days) {
  std::vector<float> numbers;
  for (const DayTotals& day : days) numbers.push_back(day.dayNumber);
  return numbers;
}

TEST(HtmlPage, SeriesIsSummedByDayOverTheLastNinetyDays) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A log merged in two parts on day 300, a day merged again out of order,
  // and a block whose date did not fit.
  std::vector<DayTotals> blocks;
  for (float day = 150; day <= 299; ++day) blocks.push_back({day, 1, 0, 0, 0, 0, 0});
  blocks.push_back({300, 5, 1, 10, 20, 30, 1});
  blocks.push_back({nan, 100, 100, 100, 100, 100, 100});
  blocks.push_back({300, 2, 3, 4, 5, 6, 7});
  blocks.push_back({212, 1, 0, 0, 0, 0, 0});
  const std::vector<DayTotals> days = LastDays(blocks, kChartDays);
  ASSERT_EQ(days.size(), 90u);
  EXPECT_EQ(days.front().dayNumber, 211);
  EXPECT_EQ(days[1].echoIn, 2);  // day 212, twice
  const DayTotals& last = days.back();
  EXPECT_EQ(last.dayNumber, 300);
  EXPECT_EQ(std::vector<double>(
                {last.echoIn, last.echoOut, last.packetBytesIn, last.archiveBytesIn, last.bytesOut, last.dupes}),
            std::vector<double>({7, 4, 14, 25, 36, 8}));
  EXPECT_TRUE(std::is_sorted(days.begin(), days.end(),
                             [](const DayTotals& a, const DayTotals& b) { return a.dayNumber < b.dayNumber; }));

  // A period's days: those it holds, summed alike.
  EXPECT_EQ(DaysOf(DaysWithin(blocks, Period{211, 213})), std::vector<float>({211, 212, 213}));
  EXPECT_EQ(DaysWithin(blocks, Period{300, 400}).at(0).echoIn, 7);
  EXPECT_TRUE(DaysWithin(blocks, Period{301, 400}).empty());

  EXPECT_TRUE(LastDays({}, kChartDays).empty());
  EXPECT_TRUE(LastDays({{nan, 1, 1, 1, 1, 1, 1}}, kChartDays).empty());
  EXPECT_EQ(DaysOf(LastDays({{7, 1, 0, 0, 0, 0, 0}, {3, 1, 0, 0, 0, 0, 0}}, kChartDays)), std::vector<float>({3, 7}));

  // A day with a lost block is missing, the figures of its other blocks
  // dropped; a missing latest day still ends the span.
  const std::vector<DayTotals> gaps = LastDays({{7, 1, 0, 0, 0, 0, 0},
                                                {8, 4, 0, 0, 0, 0, 0},
                                                {.dayNumber = 8, .missing = true},
                                                {.dayNumber = 9, .missing = true}},
                                               kChartDays);
  ASSERT_EQ(DaysOf(gaps), std::vector<float>({7, 8, 9}));
  EXPECT_EQ(std::vector<bool>({gaps[0].missing, gaps[1].missing, gaps[2].missing}),
            std::vector<bool>({false, true, true}));
  EXPECT_EQ(gaps[1].echoIn, 0);
}

}  // namespace
}  // namespace vantomir
