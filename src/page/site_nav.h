// A page's place in the site (--site=DIR): the links between the index, the
// years and the months, both ways, and what a year's page and the index list
// of the others. The page's own texts go in as they are (names of the
// site's files, months and years); none comes from the log.
#pragma once

#include <string>
#include <vector>

#include "figures/site_figures.h"
#include "page/page_text.h"

namespace vantomir {

struct SiteLink {
  std::string href;  // a page of the site: "index.html", "2024.html", "2024-12.html"
  std::string text;
  std::string rel;  // "index", "up", "prev", "next"; empty for none
};

// A month of a year's page, with its sums.
struct SiteMonth {
  SiteLink link;
  PeriodTotals totals;
};

// A year of the index, with its months.
struct SiteYear {
  SiteLink link;
  std::vector<SiteLink> months;
};

struct SitePlace {
  // What the page is, for the tab's title ("December 2024", "2024"); empty
  // for the index.
  std::string name;
  // The page's period is over: the page is written once, and says so in its
  // head (kSiteOverMark), so that later runs leave it alone.
  bool over = false;
  std::vector<SiteLink> links;  // the index, up, previous, next
  std::string monthsOf;         // a year's page: "2024", whose months follow
  std::vector<SiteMonth> months;
  std::vector<SiteYear> years;  // the index: every year of the site
  std::string note;             // the index of a series without a day
};

// In the head of a page whose period is over, in its first bytes.
inline constexpr std::string_view kSiteOverMark = "<meta name=\"vantomir-period\" content=\"over\">";

// The links under the page's heading.
void PutSiteNav(PageText& out, const SitePlace& place);
// A year's months, or the index's years and months, first in the page.
void PutSiteContents(PageText& out, const SitePlace& place);

}  // namespace vantomir
