#include "report/summary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "base/ascii_text.h"

namespace vantomir {

namespace {

constexpr std::size_t kIndent = 2;
// The room a row's numbers leave the keys at least.
constexpr std::size_t kNarrowestKeys = 8;

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

std::string PadLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : Blanks(width - text.size()) + text;
}

std::string PadRight(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + Blanks(width - text.size());
}

// A text of the log or of the command line: its bytes, without the blanks
// (or, in a record the file holds only in part, the zero bytes) that fill
// its field; a control byte, which would be a line end or a kludge's mark
// in a message, as "?".
std::string Shown(std::string_view text) {
  std::string shown(TrimRight(text, std::string_view(" \0", 2)));
  for (char& c : shown) {
    if (IsControl(c)) c = '?';
  }
  return shown;
}

// Digits with a comma between groups of three, a sign and a fraction kept.
std::string Grouped(const std::string& digits) {
  const std::size_t start = digits[0] == '-' ? 1 : 0;
  const std::size_t end = std::min(digits.find('.'), digits.size());
  std::string grouped = digits.substr(0, start);
  for (std::size_t at = start; at < end; ++at) {
    if (at > start && (end - at) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[at]);
  }
  grouped.append(digits, end);
  return grouped;
}

std::string Fixed(double value, int decimals) {
  char digits[64];
  const std::to_chars_result end =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  return std::string(digits, end.ptr);
}

// Numbers beyond this are shown in scientific form, to seven digits: the
// largest single, whose range every count of the history holds, is shown
// whole, in 51 characters.
constexpr double kWholeDigitsBelow = 1e39;

std::string Whole(double value) {
  if (!std::isfinite(value)) return "?";
  if (std::fabs(value) >= kWholeDigitsBelow) {
    char digits[64];
    const std::to_chars_result end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 6);
    return std::string(digits, end.ptr);
  }
  const double whole = std::round(value);
  return Grouped(Fixed(whole == 0 ? 0 : whole, 0));
}

std::string OneDecimal(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= 1e15) return Whole(value);
  return Grouped(Fixed(value, 1));
}

std::string Percent(double share) { return Fixed(share, 1) + "%"; }

std::string Count(std::size_t n) { return Whole(static_cast<double>(n)); }

// A total's change from the period before, in percent of what it was.
std::string ChangeText(const Change& change) {
  switch (change.way) {
    case Change::Way::kUp:
      return "+" + OneDecimal(change.percent) + "%";
    case Change::Way::kDown:
      return "-" + OneDecimal(change.percent) + "%";
    case Change::Way::kNew:
      return "new";
    case Change::Way::kSame:
      break;
  }
  return "0.0%";
}

// A row's move since the period before: up or down by places, the same
// place, or new where it had no traffic there.
std::string MoveText(std::size_t rank, std::size_t before) {
  if (before == 0) return "new";
  if (before > rank) return "+" + Count(before - rank);
  if (before < rank) return "-" + Count(rank - before);
  return "=";
}

// A part of a line's item that may start a line of its own, and what stands
// before it within the item when it does not: " to " or " ".
struct Piece {
  std::string_view joiner;
  std::string text;
};
using Item = std::vector<Piece>;

// What a joiner leaves at the end of a line broken at it: " to" of " to ",
// nothing of " ".
std::string_view Mark(std::string_view joiner) { return TrimRightBlanks(joiner); }

// The summary's lines, each ended by CR LF at the end.
class Lines {
 public:
  void Add(std::string line) {
    line.resize(TrimRightBlanks(line).size());
    lines_.push_back(std::move(line));
  }
  void Blank() { lines_.emplace_back(); }

  // `lead` and the items, separated by `separator`, on as many lines as they
  // need, the later ones indented. An item goes on the next line whole when
  // it fits there and not here; one too long for a line of its own is laid
  // out a piece at a time, each after its joiner, so that a date that is
  // none ("day 328,499,...") still never runs past the line's end. A piece
  // too long for a line of its own (only a title's word can be) is cut where
  // the line ends.
  void Wrapped(const std::string& lead, const std::vector<Item>& items, std::string_view separator,
               std::size_t indent = kIndent + 2) {
    std::string line = lead;
    bool empty = true;  // nothing after the lead yet
    // `after`: the room the mark of the next joiner takes at a break.
    auto put = [&](std::string_view joiner, const std::string& text, std::size_t after) {
      const std::size_t room = kSummaryWidth - after;
      const std::string piece = empty ? text : std::string(joiner) + text;
      if (line.size() + piece.size() <= room) {
        line += piece;
      } else if (!empty) {
        line += Mark(joiner);
        Add(line);
        line = Blanks(indent) + text;
      } else if (!lead.empty() && indent + text.size() <= room) {
        Add(line);
        line = Blanks(indent) + text;
      } else {
        line += text;
      }
      empty = false;
      while (line.size() > kSummaryWidth) {
        Add(line.substr(0, kSummaryWidth));
        line = Blanks(indent) + line.substr(kSummaryWidth);
      }
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Item& item = items[i];
      const std::size_t after = i + 1 < items.size() ? Mark(separator).size() : 0;
      std::string whole = item.front().text;
      for (std::size_t k = 1; k < item.size(); ++k) whole += std::string(item[k].joiner) + item[k].text;
      const std::size_t here = line.size() + (empty ? 0 : separator.size()) + whole.size();
      if (item.size() == 1 || here + after <= kSummaryWidth || indent + whole.size() + after <= kSummaryWidth) {
        put(separator, whole, after);
        continue;
      }
      for (std::size_t k = 0; k < item.size(); ++k) {
        put(k == 0 ? separator : item[k].joiner, item[k].text,
            k + 1 < item.size() ? Mark(item[k + 1].joiner).size() : after);
      }
    }
    Add(line);
  }

  // The same, each item a single piece.
  void Wrapped(const std::string& lead, const std::vector<std::string>& items, std::string_view separator,
               std::size_t indent = kIndent + 2) {
    std::vector<Item> whole;
    whole.reserve(items.size());
    for (const std::string& text : items) whole.push_back({Piece{"", text}});
    Wrapped(lead, whole, separator, indent);
  }

  std::size_t Size() const { return lines_.size(); }
  const std::string& At(std::size_t i) const { return lines_[i]; }

  std::string Text() const {
    std::string text;
    for (const std::string& line : lines_) {
      text += line;
      text += "\r\n";
    }
    return text;
  }

 private:
  std::vector<std::string> lines_;
};

// A table's text: a rank, its move where the table has them, a key and
// right-aligned numbers per row.
struct Row {
  std::string rank;
  std::string key;
  std::vector<std::string> numbers;
  std::string move;
};
struct TableText {
  std::string keyHead;
  std::vector<std::string> heads;
  std::vector<Row> rows;
  bool moves = false;
};

// The columns as wide as their widest cell; the key column takes what the
// numbers leave, up to its longest key, and a longer key goes on a line of
// its own with the row's numbers on the next. A row whose numbers would
// leave the keys too little room (only damage makes such numbers) has each
// number on a line of its own under its key instead; the rows are taken from
// the least busy up, so that the widest rows are those set apart.
void AppendTable(Lines& out, const TableText& t) {
  std::size_t rankWidth = 1;
  std::size_t moveWidth = 0;
  for (const Row& row : t.rows) {
    rankWidth = std::max(rankWidth, row.rank.size());
    moveWidth = std::max(moveWidth, row.move.size());
  }
  const std::size_t movesWidth = t.moves ? moveWidth + 1 : 0;
  const std::size_t keyAt = kIndent + rankWidth + 1 + movesWidth;
  auto numbersWidth = [](const std::vector<std::size_t>& widths) {
    std::size_t sum = 0;
    for (std::size_t w : widths) sum += 2 + w;
    return sum;
  };
  std::vector<std::size_t> widths(t.heads.size());
  for (std::size_t c = 0; c < t.heads.size(); ++c) widths[c] = t.heads[c].size();
  std::size_t longestKey = t.keyHead.size();
  std::vector<bool> apart(t.rows.size());
  for (std::size_t i = t.rows.size(); i-- > 0;) {
    std::vector<std::size_t> with = widths;
    for (std::size_t c = 0; c < with.size(); ++c) with[c] = std::max(with[c], t.rows[i].numbers[c].size());
    apart[i] = keyAt + numbersWidth(with) + kNarrowestKeys > kSummaryWidth;
    if (apart[i]) continue;
    widths = with;
    longestKey = std::max(longestKey, t.rows[i].key.size());
  }
  const std::size_t used = keyAt + numbersWidth(widths);
  const std::size_t keyWidth = std::min(longestKey, used < kSummaryWidth ? kSummaryWidth - used : 0);
  std::size_t headWidth = 0;
  for (const std::string& head : t.heads) headWidth = std::max(headWidth, head.size());

  auto lead = [&](const std::string& rank, const std::string& move) {
    std::string text = Blanks(kIndent) + PadLeft(rank, rankWidth) + " ";
    if (t.moves) text += PadLeft(move, moveWidth) + " ";
    return text;
  };
  auto line = [&](const std::string& rank, const std::string& move, const std::string& key,
                  const std::vector<std::string>& numbers) {
    std::string text = lead(rank, move);
    if (key.size() > keyWidth) {
      out.Add(text + key);
      text = Blanks(keyAt + keyWidth);
    } else {
      text += PadRight(key, keyWidth);
    }
    for (std::size_t c = 0; c < numbers.size(); ++c) text += "  " + PadLeft(numbers[c], widths[c]);
    out.Add(text);
  };
  line("#", "", t.keyHead, t.heads);
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    const Row& row = t.rows[i];
    if (!apart[i]) {
      line(row.rank, row.move, row.key, row.numbers);
      continue;
    }
    out.Add(lead(row.rank, row.move) + row.key);
    for (std::size_t c = 0; c < row.numbers.size(); ++c) {
      out.Add(Blanks(kIndent + 4) + PadRight(t.heads[c], headWidth) + "  " + row.numbers[c]);
    }
  }
}

class SummaryWriter {
 public:
  SummaryWriter(const PeriodFigures& f, const SummaryRequest& r, const Comparison* before)
      : f_(f), r_(r), before_(before != nullptr && before->Known() ? before : nullptr), asked_(before) {}

  std::string Write() {
    Heading();
    Period();
    const bool whole = r_.span == SummaryRequest::Span::kWholeHistory;
    const PeriodTable& echo = f_.tables[Table::kEcho];
    const PeriodTable& in = f_.tables[Table::kInbound];
    const PeriodTable& out = f_.tables[Table::kOutbound];
    lines_.Blank();
    Busiest("Echo areas", "areas", "Area", {"In", "Out"}, echo, true, [](const PeriodRow& row) {
      return std::vector<std::string>{Whole(row.first), Whole(row.second)};
    });
    if (!whole) {
      lines_.Blank();
      const std::vector<std::string> fresh = NewKeys(echo);
      Keys("New areas", fresh, fresh.size());
      Keys("Quiet areas", echo.quiet, echo.quietRows);
    }
    lines_.Blank();
    Busiest("Links in (packet and archive bytes)", "links", "Link", {"Packet bytes", "Archive bytes"}, in, false,
            [](const PeriodRow& row) {
              return std::vector<std::string>{Whole(row.first), Whole(row.second)};
            });
    lines_.Blank();
    Busiest("Links out (bytes)", "links", "Link", {"Bytes"}, out, false,
            [](const PeriodRow& row) { return std::vector<std::string>{Whole(row.first)}; });
    lines_.Blank();
    lines_.Add("Totals");
    const std::string lead = Blanks(kIndent);
    const KeyFigures now = KeyFiguresOf(f_);
    const KeyFigures then = before_ != nullptr ? KeyFiguresOf(before_->figures) : KeyFigures{};
    // A total and, compared, its change, which may go to the next line.
    auto total = [&](const std::string& text, double KeyFigures::*figure) {
      Item item = {Piece{"", text}};
      if (before_ != nullptr) item.push_back(Piece{" ", "(" + ChangeText(ChangeOf(now.*figure, then.*figure)) + ")"});
      return item;
    };
    lines_.Wrapped(lead + "Echo mail: ",
                   {total(Whole(echo.first) + " messages in", &KeyFigures::messagesIn),
                    total(Whole(echo.second) + " out", &KeyFigures::messagesOut),
                    total("in " + Count(echo.Rows()) + (echo.Rows() == 1 ? " area" : " areas"), &KeyFigures::areas)},
                   ", ");
    lines_.Wrapped(lead + "Links in: ",
                   {total(Whole(in.first) + " packet bytes", &KeyFigures::packetBytes),
                    total(Whole(in.second) + " archive bytes", &KeyFigures::archiveBytes),
                    total(Whole(in.dupes) + (in.dupes == 1 ? " duplicate" : " duplicates"), &KeyFigures::dupes),
                    total("from " + Count(in.Rows()) + (in.Rows() == 1 ? " link" : " links"), &KeyFigures::linksIn)},
                   ", ");
    lines_.Wrapped(lead + "Links out: ",
                   {total(Whole(out.first) + " bytes", &KeyFigures::bytesOut),
                    total("to " + Count(out.Rows()) + (out.Rows() == 1 ? " link" : " links"), &KeyFigures::linksOut)},
                   ", ");
    Events();
    return lines_.Text();
  }

 private:
  // The title and a rule as long as its longest line.
  void Heading() {
    std::vector<std::string> words = {"Mail", "statistics"};
    if (!r_.title.empty()) {
      words.emplace_back("of");
      const std::string title = Shown(r_.title);
      for (std::size_t at = 0; at < title.size();) {
        const std::size_t blank = std::min(title.find(' ', at), title.size());
        if (blank > at) words.push_back(title.substr(at, blank - at));
        at = blank + 1;
      }
    }
    const std::size_t first = lines_.Size();
    lines_.Wrapped("", words, " ", kIndent);
    std::size_t width = 0;
    for (std::size_t i = first; i < lines_.Size(); ++i) width = std::max(width, lines_.At(i).size());
    lines_.Add(std::string(width, '='));
  }

  std::string Day(double number) const {
    if (r_.span == SummaryRequest::Span::kMonth && number == f_.period.last) {
      const auto [year, month] = r_.month;
      return FormatDate(CalendarDate{year, month, DaysInMonth(year, month)});
    }
    if (r_.span == SummaryRequest::Span::kWholeHistory && number == f_.period.first && r_.firstReportingDate) {
      return FormatDate(*r_.firstReportingDate);
    }
    const std::optional<CalendarDate> date = DateOfDayNumber(number);
    if (date) return FormatDate(*date);
    return "day " + Whole(number);
  }

  // A stretch of days as an item of a line, "FIRST to LAST" or one day,
  // which may break before LAST; `why` follows it after a comma.
  Item Stretch(double first, double last, const std::string& why = {}) const {
    Item item = {Piece{"", Day(first)}};
    if (first != last) item.push_back(Piece{" to ", Day(last)});
    if (!why.empty()) {
      item.back().text += ",";
      item.push_back(Piece{" ", why});
    }
    return item;
  }

  void Period() {
    const double days = f_.period.Days();
    const Item stretch = Stretch(f_.period.first, f_.period.last);
    switch (r_.span) {
      case SummaryRequest::Span::kWholeHistory:
        if (f_.reportingDaysKnown) {
          lines_.Wrapped("Period: the whole history, ", {stretch}, "");
          lines_.Add("Reporting days: " + Count(f_.reportingDays));
        } else {
          lines_.Wrapped("Period: the whole history, from ", {Stretch(f_.period.first, f_.period.first)}, "");
          lines_.Add("Reporting days: not known, the day series holds no last day");
        }
        return;
      case SummaryRequest::Span::kLastDays:
        lines_.Wrapped("Period: the last " + (r_.days == 1 ? std::string("day") : Count(r_.days) + " days") + ", ",
                       {stretch}, "");
        break;
      case SummaryRequest::Span::kMonth:
        lines_.Wrapped("Period: " + FormatDate(CalendarDate{r_.month.first, r_.month.second, 1}).substr(0, 7) + ", ",
                       {stretch}, "");
        break;
    }
    const std::string reporting = "Reporting days: " + Count(f_.reportingDays) + " of " + Whole(days);
    if (r_.seriesLast && f_.period.last > *r_.seriesLast) {
      lines_.Wrapped(reporting + "; ", {{Piece{"", "the day series ends on"}, Piece{" ", Day(*r_.seriesLast)}}}, "");
    } else {
      lines_.Add(reporting);
    }
    std::vector<Item> missing;
    for (const MissingDays& m : f_.missing) {
      missing.push_back(Stretch(m.first, m.last,
                                m.why == MissingDays::Why::kLost ? "lost to damage" : "before the day series began"));
    }
    if (f_.lostUndated > 0) {
      missing.push_back(
          {Piece{"", Count(f_.lostUndated) + (f_.lostUndated == 1
                                                  ? " stretch of days lost to damage, its dates not known"
                                                  : " stretches of days lost to damage, their dates not known")}});
    }
    if (!missing.empty()) lines_.Wrapped("Missing days: ", missing, "; ");
    if (asked_ != nullptr) Before(*asked_);
  }

  // The period compared with: its dates, and its reporting days or that the
  // series holds none of it.
  void Before(const Comparison& before) {
    std::string lead = "Compared with: ";
    Item dates;
    if (r_.span == SummaryRequest::Span::kMonth) {
      // Its dates as the month has them, as the period's are.
      const auto [year, month] =
          r_.month.second == 1 ? std::pair{r_.month.first - 1, 12} : std::pair{r_.month.first, r_.month.second - 1};
      lead += FormatDate(CalendarDate{year, month, 1}).substr(0, 7) + ", ";
      dates = {Piece{"", FormatDate(CalendarDate{year, month, 1})},
               Piece{" to ", FormatDate(CalendarDate{year, month, DaysInMonth(year, month)})}};
    } else {
      lead += r_.days == 1 ? std::string("the day before, ") : "the " + Count(r_.days) + " days before, ";
      dates = Stretch(before.period.first, before.period.last);
    }
    const std::size_t days = before.figures.reportingDays;
    dates.back().text += ",";
    const std::string held = days == 0   ? std::string("which the day series does not hold")
                             : days == 1 ? std::string("1 reporting day")
                                         : Count(days) + " reporting days";
    lines_.Wrapped(lead, {dates, {Piece{"", held}}}, " ");
  }

  // The events of the period's days, and the days whose blocks hold no
  // count of them.
  void Events() {
    const std::string lead = Blanks(kIndent) + "Events: ";
    if (f_.countedDays == 0 && f_.uncountedDays > 0) {
      lines_.Wrapped(lead,
                     {{Piece{"", "not counted"}, Piece{" ", "(the days were merged before events were counted)"}}}, "");
      return;
    }
    // A period's days without a block had no run, and no events; the whole
    // history of a series that holds no day has them all untold.
    if (f_.countedDays == 0 && r_.span == SummaryRequest::Span::kWholeHistory) {
      lines_.Add(lead + "not counted (the day series holds no day)");
      return;
    }
    auto count = [](double n, const char* one, const char* many) { return Whole(n) + (n == 1 ? one : many); };
    std::vector<Item> items = {{Piece{"", count(f_.events[0], " error line", " error lines")}},
                               {Piece{"", count(f_.events[1], " forward line", " forward lines")}},
                               {Piece{"", count(f_.events[2], " remap line", " remap lines")}},
                               {Piece{"", count(f_.events[3], " AREAFIX line", " AREAFIX lines")}}};
    if (f_.uncountedDays > 0) {
      const std::size_t days = f_.countedDays + f_.uncountedDays;
      items.back().back().text += ";";
      items.back().push_back(Piece{" ", "not counted on " + Count(f_.uncountedDays) + " of " + Count(days) + " days"});
      items.back().push_back(Piece{" ", "(merged before events were counted)"});
    }
    lines_.Wrapped(lead, items, ", ");
  }

  // A table's busiest rows, then the rest as one row. Messages a day have a
  // decimal; bytes a day need none.
  template <typename Numbers>
  void Busiest(const std::string& what, const char* rowsName, const char* keyHead,
               const std::vector<std::string>& heads, const PeriodTable& table, bool messages, Numbers numbers) {
    const std::size_t rows = table.Rows();
    if (rows == 0) {
      lines_.Add(what + ": no traffic");
      return;
    }
    const std::size_t shown = std::min(rows, r_.top);
    lines_.Add(what + (rows == 1      ? ": one"
                       : shown < rows ? ": the " + Count(shown) + " busiest of " + Count(rows)
                                      : ": all " + Count(rows) + ", busiest first"));
    TableText text;
    text.keyHead = keyHead;
    text.heads = heads;
    text.heads.emplace_back("Share");
    if (f_.reportingDaysKnown) text.heads.emplace_back("Per day");
    auto cells = [&](const PeriodRow& row) {
      std::vector<std::string> cells = numbers(row);
      cells.push_back(Percent(row.share));
      if (f_.reportingDaysKnown) cells.push_back(messages ? OneDecimal(row.perDay) : Whole(row.perDay));
      return cells;
    };
    text.moves = before_ != nullptr;
    for (std::size_t i = 0; i < shown; ++i) {
      const PeriodRow& row = table.rows[i];
      text.rows.push_back(Row{Count(i + 1), Shown(row.key), cells(row), MoveText(i + 1, row.rankBefore)});
    }
    if (shown < rows) {
      const std::size_t rest = rows - shown;
      text.rows.push_back(Row{"",
                              rest == 1 ? std::string("the other one") : "the other " + Count(rest) + " " + rowsName,
                              cells(RestOf(table, shown, f_.reportingDays)), ""});
    }
    AppendTable(lines_, text);
  }

  std::vector<std::string> NewKeys(const PeriodTable& table) const {
    std::vector<std::string> keys;
    for (const PeriodRow& row : table.rows) {
      if (row.isNew) keys.push_back(row.key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  // A list of `count` keys in key order, in columns, at most `top` of them
  // (the first of `keys`, which may hold no more) and then the count of the
  // rest.
  void Keys(const std::string& what, const std::vector<std::string>& keys, std::size_t count) {
    if (count == 0) {
      lines_.Add(what + ": none");
      return;
    }
    lines_.Add(what + ": " + Count(count));
    const std::size_t shown = std::min({keys.size(), count, r_.top});
    std::vector<std::string> names;
    std::size_t width = 1;
    for (std::size_t i = 0; i < shown; ++i) {
      names.push_back(Shown(keys[i]));
      width = std::max(width, names.back().size());
    }
    const std::size_t perLine = std::max<std::size_t>(1, (kSummaryWidth - kIndent + 1) / (width + 1));
    for (std::size_t i = 0; i < names.size(); i += perLine) {
      std::string line = Blanks(kIndent);
      for (std::size_t j = i; j < std::min(names.size(), i + perLine); ++j) {
        line += PadRight(names[j], width + 1);
      }
      lines_.Add(line);
    }
    if (shown < count) lines_.Add(Blanks(kIndent) + "and " + Count(count - shown) + " more");
  }

  const PeriodFigures& f_;
  const SummaryRequest& r_;
  // The period before, when its days are known, and as asked.
  const Comparison* before_;
  const Comparison* asked_;
  Lines lines_;
};

}  // namespace

std::string Summary(const PeriodFigures& figures, const SummaryRequest& request, const Comparison* before) {
  return SummaryWriter(figures, request, before).Write();
}

}  // namespace vantomir
