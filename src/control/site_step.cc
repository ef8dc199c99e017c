#include "control/site_step.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii_text.h"
#include "base/failure.h"
#include "control/output_target.h"
#include "figures/figures.h"
#include "history/calendar.h"
#include "page/html_page.h"
#include "platform/replacement.h"

namespace vantomir {

namespace {

constexpr const char* kIndexName = "index.html";
// A page's head holds its mark of a period over within these first bytes.
constexpr std::size_t kHeadBytes = 512;

std::string InDirectory(const std::string& dir, const std::string& name) {
  const char last = dir.back();
  return last == '/' || last == '\\' ? dir + name : dir + "/" + name;
}

std::string FileOf(const SitePeriod& period) {
  std::string name = ZeroPadded(period.year, 4);
  if (!period.IsYear()) {
    name += '-';
    name += ZeroPadded(period.month, 2);
  }
  return name + ".html";
}

// The period of a page's name, YYYY.html or YYYY-MM.html; none for any
// other name.
std::optional<SitePeriod> PeriodOfFile(std::string_view name) {
  if (!name.ends_with(".html")) return std::nullopt;
  name.remove_suffix(5);
  const std::optional<std::uint64_t> year = DigitsAlone(name.substr(0, 4), 4);
  if (!year || *year == 0) return std::nullopt;
  if (name.size() == 4) return SitePeriod{static_cast<int>(*year), 0};
  if (name.size() != 7 || name[4] != '-') return std::nullopt;
  const std::optional<std::uint64_t> month = DigitsAlone(name.substr(5), 2);
  if (!month || *month < 1 || *month > 12) return std::nullopt;
  return SitePeriod{static_cast<int>(*year), static_cast<int>(*month)};
}

std::string NameOf(const SitePeriod& period) {
  return period.IsYear() ? std::to_string(period.year)
                         : std::string(MonthName(period.month)) + " " + std::to_string(period.year);
}

SiteLink LinkTo(const SitePeriod& period, std::string text, std::string rel = {}) {
  return SiteLink{FileOf(period), std::move(text), std::move(rel)};
}

// The links of a month's or a year's page: the index, the year above a
// month, the pages before and after it of its kind.
std::vector<SiteLink> LinksOf(const SitePeriod& period, const std::vector<SitePeriod>& kind) {
  std::vector<SiteLink> links = {SiteLink{kIndexName, "Index", "index"}};
  if (!period.IsYear())
    links.push_back(LinkTo(SitePeriod{period.year, 0}, std::string("Up: ") + NameOf({period.year, 0}), "up"));
  const auto at = std::find(kind.begin(), kind.end(), period);
  if (at != kind.begin()) links.push_back(LinkTo(*(at - 1), std::string("\u2190 ") + NameOf(*(at - 1)), "prev"));
  if (at + 1 != kind.end()) links.push_back(LinkTo(*(at + 1), NameOf(*(at + 1)) + " \u2192", "next"));
  return links;
}

// The parts a page of the site holds: the tables and charts of echo mail and
// links, of the latest day on the index; no event lines, which the series
// does not keep.
ReportSwitches SiteSwitches(bool latestDay) {
  ReportSwitches on;
  on.echo = on.inbound = on.outbound = true;
  on.daily = latestDay;
  on.totals = false;
  return on;
}

}  // namespace

std::string RefuseSiteDirectory(FileSystem& fs, const std::string& dir, const std::string& log) {
  const PathFacts facts = fs.Examine(dir);
  if (facts.kind == PathFacts::Kind::kMissing || facts.kind == PathFacts::Kind::kLinkToNothing) {
    return "it does not exist";
  }
  if (!fs.IsDirectory(dir)) return "it is not a directory";
  std::vector<std::string> pages = {kIndexName};
  try {
    for (const std::string& name : fs.ListDirectory(dir)) {
      if (PeriodOfFile(name)) pages.push_back(name);
    }
  } catch (const Failure& failure) {
    return std::string("it cannot be read (failure code ") + std::to_string(failure.code) + ")";
  }
  std::sort(pages.begin() + 1, pages.end());
  const OutputTargets targets(fs);
  for (const std::string& page : pages) {
    std::string why = targets.Refuse(fs, InDirectory(dir, page));
    if (!why.empty()) return why.insert(0, page + ": ");
  }
  // A log named as a page of the site, in the site's directory.
  const std::string_view base = std::string_view(log).substr(log.find_last_of("/\\") + 1);
  if (base == kIndexName || PeriodOfFile(base)) {
    const std::string page = InDirectory(dir, std::string(base));
    if (SamePath(fs.Examine(page).resolved, fs.Examine(log).resolved)) {
      return std::string(base) + ": it would replace " + log + ", the log the run reads";
    }
  }
  return {};
}

std::set<SitePeriod> WholePages(FileSystem& fs, const std::string& dir) {
  std::set<SitePeriod> whole;
  std::vector<std::string> names;
  try {
    names = fs.ListDirectory(dir);
  } catch (const Failure&) {
    return whole;
  }
  for (const std::string& name : names) {
    const std::optional<SitePeriod> period = PeriodOfFile(name);
    if (!period) continue;
    // A page that cannot be read is written anew.
    std::string head;
    try {
      if (!ReadFileIfPresent(fs, InDirectory(dir, name), &head, kHeadBytes)) continue;
    } catch (const Failure&) {
      continue;
    }
    if (head.find(kSiteOverMark) != std::string::npos) whole.insert(*period);
  }
  return whole;
}

void WriteSite(FileSystem& fs, const std::string& dir, const SiteSources& sources) {
  SiteWork& work = sources.figures;
  const History& history = sources.history;
  const Options& options = sources.options;
  work.Close(*history.walk, history.files, history.present, kQuietKeys);
  const std::vector<DayTotals>& series = *history.seriesTotals;
  const WallTime made = sources.clock();
  auto write = [&](const std::string& name, PageData& page, const SitePlace& place) {
    page.title = options.title.value_or("");
    page.codePage = options.codePage;
    page.made = made;
    page.top = options.top.value_or(kPageRows);
    page.site = &place;
    // Not flushed, as the page of --html: a page lost to a power cut is
    // written again by the next run, for it bears no mark of a period over.
    Replacement out(fs, InDirectory(dir, name), Replacement::Durability::kLeftToTheSystem);
    WriteHtmlPage(page, [&out](std::string_view piece) { out.Write(piece); });
    out.Close();
    out.Commit();
  };

  std::vector<SitePeriod> months;
  std::vector<SitePeriod> years;
  for (const SitePeriod& period : work.periods()) (period.IsYear() ? years : months).push_back(period);
  const std::optional<SeriesSpan>& span = work.span();
  const SitePeriod month = work.CurrentMonth();
  const SitePeriod year{month.year, 0};
  for (const std::vector<SitePeriod>* kind : {&months, &years}) {
    for (const SitePeriod& period : *kind) {
      if (!work.Writes(period)) continue;
      const bool current = period == month || period == year;
      std::optional<Comparison> before;
      const PeriodFigures figures = work.Finish(period, &before);
      SitePlace place;
      place.name = NameOf(period);
      place.over = !current;
      place.links = LinksOf(period, *kind);
      if (period.IsYear()) {
        place.monthsOf = place.name;
        for (const SitePeriod& m : months) {
          if (m.year != period.year) continue;
          place.months.push_back(SiteMonth{LinkTo(m, MonthName(m.month)), TotalsWithin(series, PeriodOf(m))});
        }
      }
      PageData page;
      page.switches = SiteSwitches(false);
      page.period = &figures;
      page.periodName = place.name;
      page.periodBars = WorkOutPeriodBars(figures);
      const Period days = PeriodOf(period);
      page.periodDays = DaysWithin(series, days);
      page.periodSpan = Period{std::max(days.first, span->first), std::min(days.last, span->last)};
      const HeadFigures head = WorkOutHead(place.name, figures, before);
      page.head = &head;
      write(FileOf(period), page, place);
    }
  }

  // The index: the latest day and the last days, and every page.
  SitePlace place;
  PageData page;
  std::optional<PeriodFigures> last;
  std::optional<HeadFigures> head;
  TodayFigures today;
  if (span) {
    place.links = {LinkTo(month, std::string("This month: ") + NameOf(month)),
                   LinkTo(year, std::string("This year: ") + NameOf(year))};
    for (auto y = years.rbegin(); y != years.rend(); ++y) {
      SiteYear entry{LinkTo(*y, NameOf(*y)), {}};
      for (const SitePeriod& m : months) {
        if (m.year == y->year) entry.months.push_back(LinkTo(m, std::string(MonthName(m.month)).substr(0, 3)));
      }
      place.years.push_back(std::move(entry));
    }
    page.switches = SiteSwitches(true);
    page.day = &work.LatestDay();
    today = WorkOutToday(work.LatestDay());
    page.today = &today;
    page.todayPart = WorkOutPagePart(page.switches, work.LatestDay(), options.top.value_or(kPageRows), work.LinkZone());
    std::optional<Comparison> before;
    last.emplace(work.FinishLastDays(&before));
    page.period = &*last;
    page.periodName = std::string("The last ") + std::to_string(kSiteDays) + " days";
    page.periodBars = WorkOutPeriodBars(*last);
    page.periodDays = DaysWithin(series, last->period);
    page.periodSpan = Period{std::max(last->period.first, span->first), span->last};
    // The index's head is that of its last days, as --summary --days=30 has them.
    head.emplace(WorkOutHead(page.periodName, *last, before));
    page.head = &*head;
  } else {
    page.switches = SiteSwitches(false);
    place.note = "The day series holds no day yet.";
  }
  write(kIndexName, page, place);
}

}  // namespace vantomir
