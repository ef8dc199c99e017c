#include "page/page_table.h"

#include <charconv>

namespace vantomir {

PageTable::PageTable(PageText& out, std::string_view id, std::string_view caption,
                     std::initializer_list<std::string_view> headings, std::size_t rows, std::size_t shown,
                     std::string_view where)
    : out_(out), rows_(rows), shown_(shown), where_(where) {
  // The box scrolls sideways on its own when the table is wider than the page.
  out_.Put("<div class=\"table\"><div class=\"scroll\"><table class=\"sortable\" id=\"");
  out_.Put(id);
  out_.Put("\"><caption>");
  out_.Put(caption);
  out_.Put("</caption>\n<thead><tr>");
  bool key = true;
  for (std::string_view heading : headings) {
    out_.Put(key ? "<th scope=\"col\">" : "<th scope=\"col\" class=\"n\">");
    out_.Put(heading);
    out_.Put("</th>");
    key = false;
  }
  out_.Put("</tr></thead>\n<tbody>\n");
}

PageTable& PageTable::Row(std::string_view key, std::string_view mark) {
  out_.Put("<tr><th>");
  out_.Escaped(key);
  if (!mark.empty()) {
    out_.Put(" <span class=\"new\">");
    out_.Put(mark);
    out_.Put("</span>");
  }
  return *this;
}

PageTable& PageTable::Number(double value) {
  out_.Put("<td>");
  out_.Number(value);
  return *this;
}

PageTable& PageTable::Percent(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1).ptr;
  out_.Put("<td>");
  out_.Put(std::string_view(text, static_cast<std::size_t>(end - text)));
  return *this;
}

PageTable& PageTable::Blank() {
  out_.Put("<td>");
  return *this;
}

void PageTable::End() { out_.Put("</tr>\n"); }

PageTable& PageTable::Totals(std::string_view label) {
  out_.Put("</tbody>\n<tfoot><tr><th>");
  out_.Put(label);
  totals_ = true;
  return *this;
}

void PageTable::Close() {
  out_.Put(totals_ ? "</tfoot></table></div>\n" : "</tbody></table></div>\n");
  if (rows_ > shown_) {
    out_.Put("<p class=\"more\">The ");
    out_.Number(static_cast<double>(shown_));
    out_.Put(" busiest of ");
    out_.Number(static_cast<double>(rows_));
    out_.Put(where_.empty() ? " rows." : " rows; ");
    out_.Put(where_);
    out_.Put("</p>\n");
  }
  out_.Put("</div>\n");
}

}  // namespace vantomir
