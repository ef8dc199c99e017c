#include "page/page_head.h"

#include <charconv>
#include <string_view>

#include "page/charts.h"

namespace vantomir {

namespace {

void PutChange(PageText& out, const Change& change) {
  switch (change.way) {
    case Change::Way::kUp:
      out.Put("<dd class=\"change up\">\u25B2 ");
      break;
    case Change::Way::kDown:
      out.Put("<dd class=\"change down\">\u25BC ");
      break;
    case Change::Way::kNew:
      out.Put("<dd class=\"change new\">new</dd>");
      return;
    case Change::Way::kSame:
      out.Put("<dd class=\"change\">");
      break;
  }
  if (change.percent < 1e15) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, change.percent, std::chars_format::fixed, 1).ptr;
    out.Put(std::string_view(text, static_cast<std::size_t>(end - text)));
  } else {
    out.Number(change.percent);
  }
  out.Put("%</dd>");
}

}  // namespace

void PutKeyFigures(PageText& out, const HeadFigures& head) {
  out.Put("<section id=\"key-figures\" aria-label=\"Key figures\">\n<p class=\"compared\">");
  out.Put(head.name);
  out.Put(", ");
  PutDates(out, head.period);
  const bool compared = head.before && head.beforeDays > 0;
  if (compared) {
    out.Put(", against ");
    PutDates(out, *head.before);
    if (head.beforeDays < head.before->Days()) {
      out.Put(" (");
      out.Count(head.beforeDays);
      out.Put(" of its ");
      out.Number(head.before->Days());
      out.Put(" days in the day series)");
    }
  } else if (head.before) {
    out.Put("; the day series holds no day of the period before to compare it with");
  }
  out.Put("</p>\n<dl class=\"figures\">\n");
  struct Figure {
    std::string_view name;
    double KeyFigures::*value;
  };
  static constexpr Figure kFigures[] = {
      {"Messages in", &KeyFigures::messagesIn},
      {"Messages out", &KeyFigures::messagesOut},
      {"Areas", &KeyFigures::areas},
      {"Links in", &KeyFigures::linksIn},
      {"Links out", &KeyFigures::linksOut},
      {"Packet bytes in", &KeyFigures::packetBytes},
      {"Archive bytes in", &KeyFigures::archiveBytes},
      {"Bytes out", &KeyFigures::bytesOut},
  };
  for (const Figure& f : kFigures) {
    out.Put("<div><dt>");
    out.Put(f.name);
    out.Put("</dt><dd class=\"figure\">");
    out.Number(head.now.*f.value);
    out.Put("</dd>");
    if (compared) PutChange(out, ChangeOf(head.now.*f.value, head.then.*f.value));
    out.Put("</div>\n");
  }
  out.Put("</dl>\n</section>\n");
}

}  // namespace vantomir
