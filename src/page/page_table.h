// A table of the page: the key in the first column, numbers in the others,
// the rows in the order they are added, a totals line below them.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "page/page_text.h"

namespace vantomir {

// The rows a table shows at most unless --top=N says otherwise, its
// busiest: a page of a long history stays quick to write and to read, and
// KELDO.RPT holds every row.
inline constexpr std::size_t kPageRows = 100;

// A row is kept short: the cells' end tags, which HTML implies, are left
// out, and the sorting script reads the figures from their text.
class PageTable {
 public:
  // `rows`: the rows of the table, of which the page shows the `shown`
  // busiest; `where` says where to find them all, if anywhere.
  PageTable(PageText& out, std::string_view id, std::string_view caption,
            std::initializer_list<std::string_view> headings, std::size_t rows, std::size_t shown,
            std::string_view where = "KELDO.RPT holds them all.");
  // `mark`, when not empty, follows the key as a word apart ("new").
  PageTable& Row(std::string_view key, std::string_view mark = {});
  PageTable& Number(double value);
  // A share in percent, to one decimal.
  PageTable& Percent(double value);
  PageTable& Blank();
  void End();
  // The totals line of the report, below the rows and outside the sorting.
  PageTable& Totals(std::string_view label);
  void Close();

 private:
  PageText& out_;
  std::size_t rows_;
  std::size_t shown_;
  std::string_view where_;
  bool totals_ = false;
};

}  // namespace vantomir
