#include "page/site_nav.h"

namespace vantomir {

namespace {

void PutLink(PageText& out, const SiteLink& link) {
  out.Put("<a href=\"");
  out.Put(link.href);
  out.Put("\"");
  if (!link.rel.empty()) {
    out.Put(" rel=\"");
    out.Put(link.rel);
    out.Put("\"");
  }
  out.Put(">");
  out.Put(link.text);
  out.Put("</a>");
}

}  // namespace

void PutSiteNav(PageText& out, const SitePlace& place) {
  if (place.links.empty()) return;
  out.Put("<nav class=\"site\" aria-label=\"The site's pages\"><ul>");
  for (const SiteLink& link : place.links) {
    out.Put("<li>");
    PutLink(out, link);
    out.Put("</li>");
  }
  out.Put("</ul></nav>\n");
}

void PutSiteContents(PageText& out, const SitePlace& place) {
  if (!place.note.empty()) {
    out.Put("<p class=\"none\">");
    out.Put(place.note);
    out.Put("</p>\n");
  }
  if (!place.months.empty()) {
    out.Put("<section id=\"months\"><h2>Month by month</h2>\n");
    out.Put(
        "<div class=\"table\"><div class=\"scroll\"><table class=\"sortable\" id=\"year-months\"><caption>The months "
        "of ");
    out.Put(place.monthsOf);
    out.Put("</caption>\n<thead><tr><th scope=\"col\">Month</th>");
    for (const char* heading : {"Days", "Echo In", "Echo Out", "Bytes In", "Bytes Out"}) {
      out.Put("<th scope=\"col\" class=\"n\">");
      out.Put(heading);
      out.Put("</th>");
    }
    out.Put("</tr></thead>\n<tbody>\n");
    for (const SiteMonth& month : place.months) {
      out.Put("<tr><th>");
      PutLink(out, month.link);
      for (const double figure : {static_cast<double>(month.totals.days), month.totals.echoIn, month.totals.echoOut,
                                  month.totals.bytesIn, month.totals.bytesOut}) {
        out.Put("<td>");
        out.Number(figure);
      }
      out.Put("</tr>\n");
    }
    out.Put("</tbody></table></div></div>\n</section>\n");
  }
  if (!place.years.empty()) {
    out.Put("<section id=\"years\"><h2>Months and years</h2>\n<ul class=\"years\">");
    for (const SiteYear& year : place.years) {
      out.Put("<li>");
      PutLink(out, year.link);
      out.Put(":");
      for (const SiteLink& month : year.months) {
        out.Put(" ");
        PutLink(out, month);
      }
      out.Put("</li>\n");
    }
    out.Put("</ul></section>\n");
  }
}

}  // namespace vantomir
