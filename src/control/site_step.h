// The site of a run, asked for by --site=DIR: index.html (the latest day and
// the last 30 days), a page for each month (YYYY-MM.html) and each year
// (YYYY.html) the day series holds days of, linked both ways. A page whose
// period is over (the series' latest day lies past it) is written once more
// when it ends, marked so in its head, and left alone after that; a run
// writes the index and the pages of the latest day's month and year, and
// those of periods over whose pages do not stand whole yet.
#pragma once

#include <set>
#include <string>

#include "control/switches.h"
#include "figures/site_figures.h"
#include "history/day_series.h"
#include "history/history_step.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace vantomir {

// Why DIR cannot take the site, or empty: it must be a directory the run may
// write to, and each page of the site's that stands in it (index.html among
// them) a file that the page's check takes (RefuseOutputTarget), and none
// of them `log`, the log the run reads.
std::string RefuseSiteDirectory(FileSystem& fs, const std::string& dir, const std::string& log);

// The periods whose pages stand whole in DIR: written once their period was
// over, as their first bytes say.
std::set<SitePeriod> WholePages(FileSystem& fs, const std::string& dir);

// What the site lays out: the history as committed, with the day series'
// days' totals (the day just added among them), the options that shape it
// (--title, --top, --charset) and the figures of its pages, handed every
// day (the day the run merged too) by now.
struct SiteSources {
  const History& history;
  const Options& options;
  SiteWork& figures;
  WallTime (*clock)() = ReadWallClock;
};

// After the history step: the pages to be written, each written beside its
// file and renamed over it, the index last; the walk of the series is left
// open for the page.
void WriteSite(FileSystem& fs, const std::string& dir, const SiteSources& sources);

}  // namespace vantomir
