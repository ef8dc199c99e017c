// One row per link. The log names a link's packets without its zone
// ("5020/400") and its archives and the packets sent to it with it
// ("2:5020/400"), so that a history's tables hold one node under two keys.
// The views join them: a key without a zone takes the node's own zone, or,
// when that is not known, the zone that most of the history's keyed links
// share; the blanks after a key are left out. The history files keep their
// keys; only what the views show is joined.
//
// A tally of the history's rows as they are read learns the zone of most
// links only after the last of them, so the link tables' rows that a join
// may change come again once it is known (LinkRows): the keys without a
// zone held from the read (there is one a link that sends packets), the
// others held too while they are few, else read again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "history/record_files.h"
#include "tables/tables.h"

namespace vantomir {

// The tables whose keys are links.
inline bool IsLinkTable(Table t) { return t != Table::kEcho; }

// A node's key taken apart: its zone (none when the key has none) and the
// net, node and point after it ("5020/400", "5020/400.1"). None for a key
// that is no address; the blanks after a key are no part of it.
struct NodeKey {
  std::optional<int> zone;
  std::string_view rest;
};
std::optional<NodeKey> ParseNodeKey(std::string_view key);

// A link's key as the views show it: a view of the key it was made of,
// less its blanks, or an address with the zone put before it, held in
// place, so that joining the rows of a long table costs no allocation.
class LinkKey {
 public:
  std::string_view View() const { return own_ ? std::string_view(text_.data(), size_) : key_; }

 private:
  friend LinkKey JoinedLinkKey(std::string_view key, std::optional<int> zone);
  // "32767:" and "32767/32767.32767".
  static constexpr std::size_t kBytes = 24;
  std::string_view key_;
  std::array<char, kBytes> text_{};
  std::uint8_t size_ = 0;
  bool own_ = false;
};

// `key` without the blanks after it, and with `zone` before it when it is
// an address without one. Of a key it was not given, it holds a view.
LinkKey JoinedLinkKey(std::string_view key, std::optional<int> zone);

// The zones of the history's keyed links, counted as their rows come: the
// zone most of them share, of equal counts the lowest; none without a
// keyed link.
class ZoneCount {
 public:
  void Add(int zone) { ++counts_[zone]; }
  std::optional<int> Most() const;

 private:
  std::map<int, std::uint64_t> counts_;
};

// A link of the history as a view tallies it: its joined key (valid during
// the call), its amounts, and the first days of the rows joined in it, the
// earliest and the latest.
struct LinkRow {
  std::string_view key;
  double first = 0;
  double second = 0;
  double dupes = 0;
  std::int16_t firstDay = 0;
  std::int16_t lastFirstDay = 0;
};

// Each record of a table once more, in file order.
using RecordsAgain = std::function<void(Table, const std::function<void(const char*)>&)>;

// The link tables' records of a read of the history, held until the zone
// that joins them is known.
class LinkRows {
 public:
  // The records held of the tables whose keys all have a zone, at most.
  static constexpr std::size_t kHeldBytes = std::size_t{4} << 20;
  explicit LinkRows(std::size_t heldBytes = kHeldBytes) : mostHeld_(heldBytes) {}

  // A record of a link table, in file order: its key's zone counted; true
  // when the tally may take it as it is (its key has a zone), false when
  // it waits for the join (its key has none).
  bool Take(Table t, const char* record);
  // Whether the table's rows change in a join with `zone`: a key without a
  // zone among them.
  bool Joins(Table t) const { return !bare_[t].empty(); }
  std::optional<int> MostZone() const { return zones_.Most(); }
  // Each link of the table once, joined with `zone`: the rows with a zone
  // in file order (held, or from `again`), each with the row without a zone
  // it joins; then the rows without one that joined none, in key order.
  void Each(Table t, std::optional<int> zone, const RecordsAgain& again,
            const std::function<void(const LinkRow&)>& each);
  // Whether the row of `key`, a key without a zone, joined a row with one
  // in the last Each: that row then stands for the link.
  bool Joined(Table t, std::string_view key) const;

 private:
  struct Bare {
    double first = 0;
    double second = 0;
    double dupes = 0;
    std::int16_t firstDay = 0;
    std::int16_t lastFirstDay = 0;
    bool joined = false;
  };
  ZoneCount zones_;
  PerTable<std::map<std::string, Bare, std::less<>>> bare_;
  PerTable<std::string> held_;
  PerTable<bool> dropped_{};
  std::size_t mostHeld_;
  std::size_t heldBytes_ = 0;
};

}  // namespace vantomir
