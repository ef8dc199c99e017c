// The page in a real browser: headless Chromium loads the page of the three
// sample days and that of a hostile log, and the DOM it holds once the
// scripts ran is read back: the tables' rows and figures are KELDO.RPT's,
// the sorting script ran and sorts, no text of the log became markup or ran,
// and the page sent no request; the line charts are drawn unfilled, the
// event sections folded, the page no wider than a window of 400 px, and
// dark when the reader prefers it. Screenshots of the pages are kept beside
// the built program, in test-artifacts/.
//
// Without Chromium the tests are skipped, except under CI (CI set), where
// .ci/run installs it and a missing browser fails them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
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

const std::string kExamples = std::string(VANTOMIR_TEST_DATA) + "/../../examples/";

std::string FindChromium() {
  if (const char* given = std::getenv("VANTOMIR_CHROMIUM"); given != nullptr && *given != '\0') return given;
  const char* path = std::getenv("PATH");
  for (const std::string& dir : SplitOn(path != nullptr ? path : "", ":")) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      const std::string candidate = dir + "/" + name;
      if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return "";
}

#define REQUIRE_CHROMIUM(chromium)                                                           \
  const std::string chromium = FindChromium();                                               \
  if (chromium.empty()) {                                                                    \
    if (std::getenv("CI") != nullptr) FAIL() << "chromium is missing (.ci/run installs it)"; \
    GTEST_SKIP() << "chromium is not installed";                                             \
  }

// Runs headless Chromium on a file with a fresh profile and `flags`; its
// standard output (the DOM, with --dump-dom) is returned. Every name is
// resolved to nothing and every request goes to a closed local port, so that
// nothing of the browser's own leaves the machine either.
std::string Chromium(const std::string& chromium, const std::string& file, const std::vector<std::string>& flags) {
  const std::string profile = fs::absolute("profile-" + std::to_string(std::rand())).string();
  std::string command = "timeout 60 '" + chromium +
                        "' --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
                        " --disable-component-update --disable-sync --disable-extensions --no-pings"
                        " --proxy-server=127.0.0.1:9 '--proxy-bypass-list=<-loopback>'"
                        " '--host-resolver-rules=MAP * ~NOTFOUND' --user-data-dir='" +
                        profile + "'";
  if (::geteuid() == 0) command += " --no-sandbox";
  for (const std::string& flag : flags) command += " '" + flag + "'";
  command += " 'file://" + fs::absolute(file).string() + "' >dom.out 2>chromium.err";
  EXPECT_EQ(std::system(command.c_str()), 0) << command << "\n" << ReadFile("chromium.err");
  fs::remove_all(profile);
  return ReadFile("dom.out");
}

std::string ArtifactPath(const std::string& name) {
  const fs::path dir = fs::path(VANTOMIR_BINARY).parent_path() / "test-artifacts";
  fs::create_directories(dir);
  return (dir / name).string();
}

void RunDays(const std::string& directory, const std::vector<std::string>& logs) {
  for (const std::string& log : logs) {
    WriteFile(directory + "/KELDO.LOG", log);
    ASSERT_EQ(RunVantomir(directory, {"--html=page.html"}).status, 0);
  }
}

std::vector<std::string> SampleDays() {
  std::vector<std::string> logs;
  for (int day = 1; day <= 3; ++day) logs.push_back(ReadFile(kExamples + "day" + std::to_string(day) + ".log"));
  return logs;
}

// The DOM's tables against the report's: the same tables, rows and totals.
void ExpectTheReportsTables(const std::string& dom, const std::string& report) {
  const auto expected = ReportTables(report);
  const auto shown = PageTables(dom);
  ASSERT_EQ(shown.size(), expected.size());
  for (const auto& [caption, table] : shown) {
    ASSERT_TRUE(expected.contains(caption)) << caption;
    std::vector<std::vector<std::string>> rows = table.rows, want = expected.at(caption).rows;
    std::sort(rows.begin(), rows.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(rows, want) << caption;
    std::vector<std::string> totals = table.totals;
    totals.erase(std::remove(totals.begin(), totals.end(), ""), totals.end());
    EXPECT_EQ(totals, expected.at(caption).totals) << caption;
  }
}

TEST(HtmlBrowser, SampleDaysPageShowsTheReportsTablesAndItsScriptRan) {
  REQUIRE_CHROMIUM(chromium);
  ScopedTempDir dir;
  RunDays(".", SampleDays());
  const std::string screenshot = ArtifactPath("html-sample-days.png");
  fs::remove(screenshot);
  const std::string dom =
      Chromium(chromium, "page.html", {"--window-size=1280,3000", "--screenshot=" + screenshot, "--dump-dom"});
  ExpectTheReportsTables(dom, ReadFile("KELDO.RPT"));
  EXPECT_EQ(PageTables(dom).size(), 6u);
  // The script made every column heading a button: the policy admitted it.
  EXPECT_EQ(Count(dom, "<button type=\"button\">"), Count(dom, "<th scope=\"col\""));
  EXPECT_GT(Count(dom, "<button"), 0u);
  ASSERT_TRUE(FileExists(screenshot));
  EXPECT_EQ(ReadFile(screenshot).substr(0, 8), "\x89PNG\r\n\x1A\n");
  std::cout << "screenshot of the sample days' page: " << screenshot << std::endl;
  RecordProperty("screenshot", screenshot);
}

TEST(HtmlBrowser, ColumnHeadingsSortTheRows) {
  REQUIRE_CHROMIUM(chromium);
  ScopedTempDir dir;
  RunDays(".", SampleDays());
  // A page of the test's own clicks the headings of the page in a frame.
  WriteFile("sort.html", R"(<!DOCTYPE html><html><body><iframe id="f" src="page.html"></iframe><pre id="out"></pre>
<script>
document.getElementById('f').addEventListener('load', function () {
  var d = document.getElementById('f').contentDocument;
  var keys = function () {
    return Array.prototype.map.call(d.querySelectorAll('#to-date-echo tbody th'), function (th) {
      return th.textContent; }).join(',');
  };
  var heads = d.querySelectorAll('#to-date-echo thead button');
  var out = [keys()];
  heads[0].click(); out.push(keys() + ' ' + heads[0].parentNode.getAttribute('aria-sort'));
  heads[0].click(); out.push(keys() + ' ' + heads[0].parentNode.getAttribute('aria-sort'));
  heads[2].click(); out.push(keys() + ' ' + heads[2].parentNode.getAttribute('aria-sort'));
  heads[2].click(); out.push(keys() + ' ' + heads[2].parentNode.getAttribute('aria-sort'));
  document.getElementById('out').textContent = out.join('|');
});
</script></body></html>)");
  const std::string dom = Chromium(chromium, "sort.html", {"--allow-file-access-from-files", "--dump-dom"});
  std::smatch out;
  ASSERT_TRUE(std::regex_search(dom, out, std::regex("<pre id=\"out\">([^<]*)</pre>"))) << dom;
  EXPECT_EQ(SplitOn(out[1].str(), "|"), (std::vector<std::string>{
                                            "LINUX.GENERAL,FIDONEWS,SYSOP.CHAT,**NETMAIL**,COOKING",
                                            "**NETMAIL**,COOKING,FIDONEWS,LINUX.GENERAL,SYSOP.CHAT ascending",
                                            "SYSOP.CHAT,LINUX.GENERAL,FIDONEWS,COOKING,**NETMAIL** descending",
                                            // Sent Out: 8, 3, 3, 2, 0; the tie kept in the order before.
                                            "FIDONEWS,SYSOP.CHAT,LINUX.GENERAL,**NETMAIL**,COOKING descending",
                                            "COOKING,**NETMAIL**,SYSOP.CHAT,LINUX.GENERAL,FIDONEWS ascending",
                                        }));
}

// What a page of the test's own reads of the page in a frame `width` px
// wide once its scripts ran, as "name=value" pairs: the width and height of
// the document, the line charts' lines and those drawn unfilled, the event
// sections and those folded (closed, nothing but the summary shown), the
// table boxes that scroll sideways, those of them whose edge fades and whose
// keys stay in view, and the boxes that fade without scrolling; the charts,
// the smallest size of their text as drawn (its computed size times the
// chart's scale), their texts outside their chart and the pairs of them that
// overlap; the points and bars, those with a tooltip of a figure, the charts
// whose date ticks are unevenly spaced; and the body's colours.
std::map<std::string, std::string> FrameFacts(const std::string& chromium, int width,
                                              const std::vector<std::string>& flags,
                                              const std::string& page = "page.html") {
  WriteFile("facts.html", R"(<!DOCTYPE html><html><body style="margin:0">
<iframe id="f" style="border:0;width:)" +
                              std::to_string(width) + R"(px;height:900px" src=")" + page +
                              R"("></iframe><pre id="out"></pre>
<script>
document.getElementById('f').addEventListener('load', function () {
  facts();
});
function facts() {
  var w = document.getElementById('f').contentWindow, d = w.document, all = function (q) {
    return Array.prototype.slice.call(d.querySelectorAll(q)); };
  var style = function (e) { return w.getComputedStyle(e); };
  var lines = all('svg polyline');
  var events = all('details.events');
  var scrolling = all('.scroll').filter(function (b) { return b.scrollWidth > b.clientWidth; });
  var faded = function (b) { return w.getComputedStyle(b, '::after').content !== 'none'; };
  var charts = all('figure > svg');
  var chartOf = function (e) { while (e.parentNode.tagName.toLowerCase() !== 'figure') e = e.parentNode; return e; };
  var texts = all('figure > svg text');
  var marks = all('svg circle, svg rect:not(.swatch)');
  var folded = events.filter(function (e) {
    return !e.open && Array.prototype.every.call(e.children, function (c) {
      return c.tagName === 'SUMMARY' || !c.checkVisibility(); });
  });
  document.getElementById('out').textContent = [
    'width=' + d.documentElement.scrollWidth, 'height=' + d.documentElement.scrollHeight,
    'lines=' + lines.length,
    'unfilled=' + lines.filter(function (l) { return style(l).fill === 'none' && style(l).stroke !== 'none'; }).length,
    'events=' + events.length, 'folded=' + folded.length,
    'scrolling=' + scrolling.length,
    'faded=' + scrolling.filter(faded).length,
    'fadedFitting=' + all('.scroll').filter(function (b) { return scrolling.indexOf(b) < 0 && faded(b); }).length,
    'stickyKeys=' + scrolling.filter(function (b) {
      var key = b.querySelector('tbody th');
      return key !== null && style(key).position === 'sticky'; }).length,
    'charts=' + charts.length,
    // The smallest text of a chart as drawn: its size times the chart's scale.
    'smallestText=' + Math.min.apply(null, texts.map(function (t) {
      return parseFloat(style(t).fontSize) * t.getScreenCTM().a; })),
    'textsOutside=' + texts.filter(function (t) {
      var r = t.getBoundingClientRect(), c = chartOf(t).getBoundingClientRect();
      return r.left < c.left - 0.5 || r.right > c.right + 0.5 || r.top < c.top - 0.5 || r.bottom > c.bottom + 0.5;
    }).length,
    'textsOverlapping=' + charts.reduce(function (n, c) {
      var rs = Array.prototype.map.call(c.querySelectorAll('text'), function (t) { return t.getBoundingClientRect(); });
      for (var i = 0; i < rs.length; ++i) for (var j = i + 1; j < rs.length; ++j) {
        if (rs[i].left < rs[j].right && rs[j].left < rs[i].right && rs[i].top < rs[j].bottom && rs[j].top < rs[i].bottom) ++n;
      }
      return n; }, 0),
    'marks=' + marks.length,
    'marksWithTips=' + marks.filter(function (m) {
      var t = m.querySelector('title'); return t !== null && /: [0-9,]+ /.test(t.textContent); }).length,
    'unevenTicks=' + charts.filter(function (c) {
      var xs = Array.prototype.filter.call(c.querySelectorAll(':scope > line.axis'), function (l) {
        return l.getAttribute('x1') === l.getAttribute('x2'); }).map(function (l) { return l.getBoundingClientRect().left; });
      for (var i = 2; i < xs.length; ++i) if (Math.abs((xs[i] - xs[i - 1]) - (xs[1] - xs[0])) > 1) return true;
      return false; }).length,
    'background=' + style(d.body).backgroundColor, 'color=' + style(d.body).color].join('|');
}
</script></body></html>)");
  std::vector<std::string> all = {"--allow-file-access-from-files", "--dump-dom"};
  all.insert(all.end(), flags.begin(), flags.end());
  const std::string dom = Chromium(chromium, "facts.html", all);
  std::smatch out;
  std::map<std::string, std::string> facts;
  if (!std::regex_search(dom, out, std::regex("<pre id=\"out\">([^<]*)</pre>"))) {
    ADD_FAILURE() << dom;
    return facts;
  }
  for (const std::string& fact : SplitOn(out[1].str(), "|")) {
    const std::size_t sign = fact.find('=');
    facts[fact.substr(0, sign)] = fact.substr(sign + 1);
  }
  return facts;
}

// The sample days and a fourth with the widest texts a page holds: a tag and
// a node cut only by their fields, an error line of 300 characters without
// a blank, a long title.
void RunWideDays() {
  std::vector<std::string> logs = SampleDays();
  logs.push_back(Day("12/17/1994",
                     {Echo("A.VERY.LONG.ECHO.TAG.OF.THIRTY", 1234, 5678), PacketIn("5020/1234.5678901234", 123456789),
                      "! " + std::string(300, 'x'), PacketOut("2:5020/1234.56789", 987654321)}));
  for (const std::string& log : logs) {
    WriteFile("KELDO.LOG", log);
    ASSERT_EQ(RunVantomir(".", {"--html=page.html", "--title=" + std::string(60, 'T')}).status, 0);
  }
}

TEST(HtmlBrowser, LinesAreUnfilledEventsFoldedAndTheNarrowPageNeverWiderThanItsWindow) {
  REQUIRE_CHROMIUM(chromium);
  ScopedTempDir dir;
  RunWideDays();
  for (int width : {1280, 400}) {
    std::map<std::string, std::string> facts = FrameFacts(chromium, width, {});
    EXPECT_LE(std::stoi(facts["width"]), width) << width;
    EXPECT_EQ(facts["lines"], "6") << width;  // received, sent; packets, archives, out; duplicates
    EXPECT_EQ(facts["unfilled"], facts["lines"]) << width;
    EXPECT_EQ(facts["events"], "4") << width;
    EXPECT_EQ(facts["folded"], "4") << width;
    // At 400 px the widest tables scroll in their box.
    EXPECT_EQ(facts["scrolling"] != "0", width == 400) << width << " " << facts["scrolling"];
    std::cout << width << " px: the page is " << facts["height"] << " px high" << std::endl;
  }
  const std::string narrow = ArtifactPath("html-400px.png");
  fs::remove(narrow);
  WriteFile("narrow.html",
            R"(<!DOCTYPE html><html><body style="margin:0;overflow:hidden">)"
            R"(<iframe style="border:0;width:400px;height:3000px" src="page.html"></iframe></body></html>)");
  Chromium(chromium, "narrow.html",
           {"--allow-file-access-from-files", "--hide-scrollbars", "--window-size=400,3000", "--screenshot=" + narrow});
  ASSERT_TRUE(FileExists(narrow));
  std::cout << "screenshot of the page at 400 px: " << narrow << std::endl;
}

// Forty days, 1 December 1994 to 9 January 1995, of traffic with the widest
// texts of a page, each day a run with `arguments`.
void RunFortyDays(const std::vector<std::string>& arguments) {
  for (int day = 1; day <= 40; ++day) {
    const int of = day <= 31 ? day : day - 31;
    const std::string date = (day <= 31 ? "12/" : "01/") + std::string(of < 10 ? "0" : "") + std::to_string(of) +
                             (day <= 31 ? "/1994" : "/1995");
    WriteFile("KELDO.LOG", Day(date, {Echo("A.VERY.LONG.ECHO.TAG.OF.THIRTY", 1000 + day * 37, day),
                                      Echo("FIDONEWS", day, 2), PacketIn("5020/1234.5678901234", 123456789L + day),
                                      PacketOut("2:5020/1234.56789", 98765432L * (day % 7 + 1))}));
    ASSERT_EQ(RunVantomir(".", arguments).status, 0);
  }
}

// What every page of ours holds to in a window `width` px wide: no wider
// than it; its charts' text at 12 px, laid out for the width (no text
// outside its chart, none over another), a tooltip on every point and bar,
// the dates at even steps; a table too wide for the window scrolling in its
// box, its right edge faded and its keys in view.
void ExpectLaidOutForTheWidth(std::map<std::string, std::string>& facts, int width) {
  EXPECT_LE(std::stoi(facts["width"]), width);
  EXPECT_EQ(std::stod(facts["smallestText"]), 12);
  EXPECT_EQ(facts["textsOutside"], "0");
  EXPECT_EQ(facts["textsOverlapping"], "0");
  EXPECT_EQ(facts["marksWithTips"], facts["marks"]);
  EXPECT_EQ(facts["unevenTicks"], "0");
  EXPECT_EQ(facts["faded"], facts["scrolling"]);
  EXPECT_EQ(facts["stickyKeys"], facts["scrolling"]);
  EXPECT_EQ(facts["fadedFitting"], "0");
}

// A screenshot of `page` in a window `width` px wide, kept as `name`.
void KeepScreenshot(const std::string& chromium, const std::string& page, int width, bool dark,
                    const std::string& name) {
  const std::string shot = ArtifactPath(name);
  fs::remove(shot);
  WriteFile("shot.html", R"(<!DOCTYPE html><html><body style="margin:0;overflow:hidden">)"
                         R"(<iframe style="border:0;width:)" +
                             std::to_string(width) + R"(px;height:4000px" src=")" + page +
                             R"("></iframe></body></html>)");
  std::vector<std::string> flags = {"--allow-file-access-from-files", "--hide-scrollbars",
                                    "--window-size=" + std::to_string(width) + ",4000", "--screenshot=" + shot};
  if (dark) flags.push_back("--force-dark-mode");
  Chromium(chromium, "shot.html", flags);
  ASSERT_TRUE(FileExists(shot));
  std::cout << "screenshot of " << page << " at " << width << " px" << (dark ? ", dark: " : ": ") << shot << std::endl;
}

// The page of forty days of the widest texts, on a phone and on a desk,
// light and dark.
TEST(HtmlBrowser, ChartsAreLaidOutForTheWidthAndAWideTableShowsItScrolls) {
  REQUIRE_CHROMIUM(chromium);
  ScopedTempDir dir;
  RunFortyDays({"--html=page.html"});
  for (const bool dark : {false, true}) {
    for (const int width : {1280, 400}) {
      SCOPED_TRACE(std::to_string(width) + (dark ? " px, dark" : " px, light"));
      std::map<std::string, std::string> facts = FrameFacts(
          chromium, width, dark ? std::vector<std::string>{"--force-dark-mode"} : std::vector<std::string>{});
      ExpectLaidOutForTheWidth(facts, width);
      EXPECT_EQ(facts["charts"], "7");  // bars of areas and links, today and to date; three line charts
      // 40 days of 6 amounts; today and to date, two areas of two amounts
      // and two links of one.
      EXPECT_EQ(facts["marks"], std::to_string(40 * 6 + 2 * (2 * 2 + 2)));
      EXPECT_EQ(facts["scrolling"] != "0", width == 400) << facts["scrolling"];
    }
  }
  KeepScreenshot(chromium, "page.html", 400, false, "html-charts-400px.png");
  KeepScreenshot(chromium, "page.html", 400, true, "html-charts-400px-dark.png");
}

// The site of the same forty days: every page laid out as the page is, on a
// desk and on a phone, light and dark, each of its links to a page of the
// site.
TEST(HtmlBrowser, EveryPageOfTheSiteOnAPhoneAndADeskLightAndDark) {
  REQUIRE_CHROMIUM(chromium);
  ScopedTempDir dir;
  fs::create_directory("www");
  RunFortyDays({"--site=www", "--title=The Station"});
  const std::vector<std::string> pages = {"index.html", "1994-12.html", "1994.html", "1995-01.html", "1995.html"};
  for (const std::string& page : pages) {
    const std::string dom = Chromium(chromium, "www/" + page, {"--dump-dom"});
    static const std::regex link("href=\"([^\"#]+)\"");
    std::size_t links = 0;
    for (std::sregex_iterator i(dom.begin(), dom.end(), link), end; i != end; ++i, ++links) {
      EXPECT_TRUE(FileExists("www/" + (*i)[1].str())) << page << " links " << (*i)[1].str();
    }
    EXPECT_GE(links, 3u) << page;
    // The scheme changes colours alone: each page light on a desk, dark on
    // a phone.
    for (const auto& [width, dark] : {std::pair{1280, false}, std::pair{400, true}}) {
      SCOPED_TRACE(page + " at " + std::to_string(width) + (dark ? " px, dark" : " px, light"));
      std::map<std::string, std::string> facts =
          FrameFacts(chromium, width, dark ? std::vector<std::string>{"--force-dark-mode"} : std::vector<std::string>{},
                     "www/" + page);
      ExpectLaidOutForTheWidth(facts, width);
      EXPECT_GE(std::stoi(facts["charts"]), 5) << page;
      EXPECT_EQ(facts["background"], dark ? "rgb(21, 24, 29)" : "rgb(247, 247, 245)");
    }
  }
  KeepScreenshot(chromium, "www/index.html", 1280, false, "site-index-1280px.png");
  KeepScreenshot(chromium, "www/index.html", 400, true, "site-index-400px-dark.png");
  KeepScreenshot(chromium, "www/1994-12.html", 400, false, "site-month-400px.png");
  KeepScreenshot(chromium, "www/1994.html", 1280, true, "site-year-1280px-dark.png");
}

// Under the reader's preference for dark, the page's own dark colours.
TEST(HtmlBrowser, DarkSchemeFollowsTheReadersPreference) {
  REQUIRE_CHROMIUM(chromium);
  ScopedTempDir dir;
  RunDays(".", SampleDays());
  std::map<std::string, std::string> light = FrameFacts(chromium, 1280, {});
  std::map<std::string, std::string> dark = FrameFacts(chromium, 1280, {"--force-dark-mode"});
  EXPECT_EQ(light["background"], "rgb(247, 247, 245)");
  EXPECT_EQ(light["color"], "rgb(26, 32, 44)");
  EXPECT_EQ(dark["background"], "rgb(21, 24, 29)");
  EXPECT_EQ(dark["color"], "rgb(226, 232, 240)");
  EXPECT_EQ(dark["unfilled"], dark["lines"]);
  const std::string screenshot = ArtifactPath("html-dark.png");
  fs::remove(screenshot);
  Chromium(chromium, "page.html",
           {"--force-dark-mode", "--hide-scrollbars", "--window-size=1280,2400", "--screenshot=" + screenshot});
  ASSERT_TRUE(FileExists(screenshot));
  std::cout << "screenshot of the page in the dark scheme: " << screenshot << std::endl;
}

// The page of the last 7 days: its lines unfilled, no wider than 400 px.
TEST(HtmlBrowser, PeriodPageOfTheLastSevenDays) {
  REQUIRE_CHROMIUM(chromium);
  ScopedTempDir dir;
  RunWideDays();
  ASSERT_EQ(RunVantomir(".", {"--html=page.html", "--days=7", "--title=" + std::string(60, 'T')}).status, 0);
  ASSERT_NE(ReadFile("page.html").find("<h2>The last 7 days</h2>"), std::string::npos);
  for (int width : {1280, 400}) {
    std::map<std::string, std::string> facts = FrameFacts(chromium, width, {});
    EXPECT_LE(std::stoi(facts["width"]), width) << width;
    EXPECT_EQ(facts["lines"], "6") << width;
    EXPECT_EQ(facts["unfilled"], "6") << width;
  }
  const std::string screenshot = ArtifactPath("html-period-7-days.png");
  fs::remove(screenshot);
  Chromium(chromium, "page.html", {"--hide-scrollbars", "--window-size=1280,2400", "--screenshot=" + screenshot});
  ASSERT_TRUE(FileExists(screenshot));
  std::cout << "screenshot of the page of the last 7 days: " << screenshot << std::endl;
}

// Requests the page itself made, as the browser's network log shows them:
// the page's requests carry its file:// origin as their isolation key.
bool NetLogHasPageRequest(const std::string& netLog) {
  return netLog.find("\"network_isolation_key\":\"file://") != std::string::npos;
}

TEST(HtmlBrowser, HostileLogShowsItsTextsAsTextRunsNothingAndLoadsNothing) {
  REQUIRE_CHROMIUM(chromium);
  ScopedTempDir dir;
  const std::string owned = "document.title='owned'";
  const std::string log = DosLines({
      "BEGIN 12/14/1994 <i>'&amp;",
      Echo("<script>alert(1)</script>", 5, 1),
      Echo("<svg/onload=alert(2)>", 9, 0),
      Echo("\"><img/src=x/onerror=alert(3)>", 3, 3),
      Echo("&amp;&lt;&#60;", 2, 0),
      Echo("caf\x82'\"", 1, 1),
      PacketIn("<b>1</b>", 100),
      ArchiveIn("'onmouseover=" + owned, 500),
      PacketOut("<i>9</i>", 300),
      "! <script>" + owned + "</script>",
      "! \"><img src=x onerror=\"" + owned + "\">",
      "% FORWARD: msg to <script>" + owned + "</script>b sent",
      "% REMAP: xx  <iframe src=\"http://127.0.0.1:9/\"></iframe> subj: x",
      "* AF <svg onload=\"" + owned + "\">",
      "END 12/14/1994 <b>x</b>",
  });
  RunDays(".", {log});
  const std::string dom =
      Chromium(chromium, "page.html", {"--log-net-log=" + fs::absolute("net.json").string(), "--dump-dom"});
  ASSERT_NE(dom.find("</html>"), std::string::npos) << dom;

  std::smatch title;
  ASSERT_TRUE(std::regex_search(dom, title, std::regex("<title>([^<]*)</title>")));
  EXPECT_EQ(HtmlText(title[1].str()), "Vantomir report");
  // Only the page's own elements, one script, no handler, nothing to load.
  const std::set<std::string> own = {
      "html",   "head",   "meta",       "title",   "style",   "body",  "header", "h1",       "h2",
      "h3",     "h4",     "p",          "nav",     "ul",      "li",    "a",      "main",     "section",
      "div",    "table",  "caption",    "thead",   "tbody",   "tfoot", "tr",     "th",       "td",
      "button", "figure", "figcaption", "svg",     "rect",    "text",  "line",   "polyline", "circle",
      "pre",    "footer", "script",     "details", "summary", "span",  "dl",     "dt",       "dd"};
  static const std::regex element("<([a-zA-Z][a-zA-Z0-9-]*)");
  for (std::sregex_iterator i(dom.begin(), dom.end(), element), end; i != end; ++i) {
    EXPECT_TRUE(own.contains((*i)[1].str())) << (*i)[1].str();
  }
  EXPECT_EQ(Count(dom, "<script"), 1u);
  EXPECT_FALSE(std::regex_search(dom, std::regex("<[^>]*\\son[a-z]+=")));
  EXPECT_FALSE(std::regex_search(dom, std::regex("<[^>]*\\ssrc=")));
  EXPECT_FALSE(std::regex_search(dom, std::regex("<[^>]*\\shref=\"[^#]")));
  // The texts are there as text.
  const std::string text = HtmlText(dom);
  for (const std::string& shown : {std::string("<script>alert(1)</script>"), "! <script>" + owned + "</script>",
                                   "! \"><img src=x onerror=\"" + owned + "\">", "* AF <svg onload=\"" + owned + "\">",
                                   std::string("&amp;&lt;&#60;"), std::string("caf\xC3\xA9'\""),
                                   std::string("BEGIN 12/14/1994 <i>'&amp;"), std::string("END 12/14/1994 <b>x</b>")}) {
    EXPECT_NE(text.find(shown), std::string::npos) << shown;
  }
  ExpectTheReportsTables(dom, ReadFile("KELDO.RPT"));

  EXPECT_FALSE(NetLogHasPageRequest(ReadFile("net.json")));
  // The same look at the log sees a request when a page makes one.
  WriteFile("probe.html", "<!DOCTYPE html><title>p</title><img src=\"http://127.0.0.1:9/x.png\">");
  fs::remove("net.json");
  Chromium(chromium, "probe.html", {"--log-net-log=" + fs::absolute("net.json").string(), "--dump-dom"});
  EXPECT_TRUE(NetLogHasPageRequest(ReadFile("net.json")));
}

}  // namespace
}  // namespace vantomir::testing
