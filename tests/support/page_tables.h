// The tables of a report and of a web page read back as text, so that a
// test can hold the page's figures against KELDO.RPT's: each table by its
// title, its rows as cells and its totals line apart.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"

namespace vantomir::testing {

struct TableText {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> totals;  // empty when the table has none
};

inline std::vector<std::string> SplitOn(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  for (std::size_t at = 0;;) {
    const std::size_t next = text.find(separator, at);
    parts.emplace_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) return parts;
    at = next + separator.size();
  }
}

// How often `piece` stands in `text`.
inline std::size_t Count(std::string_view text, std::string_view piece) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(piece, at)) != std::string_view::npos; at += piece.size()) ++n;
  return n;
}

// A box line's fields: words apart by blanks, a "[...]" label as one.
inline std::vector<std::string> BoxFields(std::string_view inner) {
  std::vector<std::string> fields;
  std::string field;
  bool label = false;
  for (char c : inner) {
    if (c == ' ' && !label) {
      if (!field.empty()) fields.push_back(std::exchange(field, {}));
      continue;
    }
    if (field.empty() && c == '[') label = true;
    if (c == ']') label = false;
    field.push_back(c);
  }
  if (!field.empty()) fields.push_back(field);
  return fields;
}

// The table boxes of KELDO.RPT (code page 437, CR LF) by their titles, in
// UTF-8: the lines between the single rule and the empty line are the rows,
// the line after it the totals.
inline std::map<std::string, TableText> ReportTables(const std::string& report) {
  std::map<std::string, TableText> tables;
  const std::vector<std::string> lines = SplitOn(report, "\r\n");
  auto inner = [](const std::string& line) { return std::string_view(line).substr(1, line.size() - 2); };
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].empty() || lines[i][0] != '\xC9') continue;
    const std::vector<std::string> title = BoxFields(inner(lines[i + 1]));
    std::string name;
    for (const std::string& word : title) name += (name.empty() ? "" : " ") + word;
    std::size_t j = i + 2;
    while (j < lines.size() && !lines[j].empty() && lines[j][0] != '\xC7' && lines[j][0] != '\xC8') ++j;
    if (j >= lines.size() || lines[j].empty() || lines[j][0] != '\xC7') continue;  // an event box
    TableText& table = tables[name];
    for (++j; j < lines.size() && !lines[j].empty() && lines[j][0] == '\xBA'; ++j) {
      std::vector<std::string> fields = BoxFields(ToUtf8(inner(lines[j]), CodePage::kCp437));
      if (fields.empty()) {
        table.totals = BoxFields(ToUtf8(inner(lines[j + 1]), CodePage::kCp437));
        break;
      }
      table.rows.push_back(std::move(fields));
    }
  }
  return tables;
}

// The text of HTML, its tags left out and its character references read.
inline std::string HtmlText(std::string_view html) {
  std::string text;
  bool inTag = false;
  for (std::size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    if (inTag) {
      inTag = c != '>';
    } else if (c == '<') {
      inTag = true;
    } else if (c == '&') {
      const std::size_t end = html.find(';', i);
      const std::string_view name = html.substr(i + 1, end - i - 1);
      const std::map<std::string_view, std::string_view> known = {{"amp", "&"},   {"lt", "<"},  {"gt", ">"},
                                                                  {"quot", "\""}, {"#39", "'"}, {"nbsp", "\xC2\xA0"}};
      text += known.at(name);
      i = end;
    } else {
      text.push_back(c);
    }
  }
  return text;
}

// The first of `pieces` in `text` from `at` on, or npos.
inline std::size_t FindFirst(std::string_view text, std::initializer_list<std::string_view> pieces, std::size_t at) {
  std::size_t first = std::string_view::npos;
  for (std::string_view piece : pieces) first = std::min(first, text.find(piece, at));
  return first;
}

// The cells of one row of a page's table: each <th> or <td> as its text,
// its end tag written or implied.
inline std::vector<std::string> PageCells(std::string_view row) {
  std::vector<std::string> cells;
  for (std::size_t at = FindFirst(row, {"<th", "<td"}, 0); at != std::string_view::npos;) {
    const std::size_t start = row.find('>', at) + 1;
    const std::size_t end = FindFirst(row, {"<th", "<td", "</th>", "</td>", "</tr>"}, start);
    cells.push_back(HtmlText(row.substr(start, end == std::string_view::npos ? end : end - start)));
    at = FindFirst(row, {"<th", "<td"}, start);
  }
  return cells;
}

// The tables of a page, or of the DOM a browser made of it, by caption.
inline std::map<std::string, TableText> PageTables(std::string_view html) {
  std::map<std::string, TableText> tables;
  for (std::size_t at = 0; (at = html.find("<table", at)) != std::string_view::npos;) {
    const std::size_t end = html.find("</table>", at);
    const std::string_view table = html.substr(at, end - at);
    at = end;
    const std::size_t caption = table.find("<caption>") + 9;
    TableText& text = tables[HtmlText(table.substr(caption, table.find("</caption>") - caption))];
    auto rowsOf = [&](std::string_view part, auto each) {
      const std::size_t from = table.find(std::string("<") + std::string(part));
      if (from == std::string_view::npos) return;
      const std::string_view body = table.substr(from, table.find(std::string("</") + std::string(part)) - from);
      for (std::size_t r = body.find("<tr"); r != std::string_view::npos;) {
        const std::size_t next = body.find("<tr", r + 3);
        each(PageCells(body.substr(r, next == std::string_view::npos ? next : next - r)));
        r = next;
      }
    };
    rowsOf("tbody", [&](std::vector<std::string> cells) { text.rows.push_back(std::move(cells)); });
    rowsOf("tfoot", [&](std::vector<std::string> cells) { text.totals = std::move(cells); });
  }
  return tables;
}

}  // namespace vantomir::testing
