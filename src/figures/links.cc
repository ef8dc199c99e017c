#include "figures/links.h"

#include <algorithm>
#include <charconv>

#include "base/ascii_text.h"
#include "figures/periods.h"

namespace vantomir {

namespace {

constexpr int kZoneMax = 32767;
// The digits of an address's field at most.
constexpr std::size_t kFieldDigits = 5;

// A field of 1 to 5 digits at the front of `text`, taken off it; its value.
std::optional<std::uint64_t> TakeField(std::string_view* text) {
  const DigitRun run = LeadingDigits(*text);
  if (run.digits == 0 || run.digits > kFieldDigits) return std::nullopt;
  text->remove_prefix(run.digits);
  return run.value;
}

bool Take(std::string_view* text, char c) {
  if (text->empty() || text->front() != c) return false;
  text->remove_prefix(1);
  return true;
}

}  // namespace

std::optional<NodeKey> ParseNodeKey(std::string_view key) {
  key = TrimRightBlanks(key);
  std::string_view text = key;
  const std::optional<std::uint64_t> first = TakeField(&text);
  if (!first) return std::nullopt;
  NodeKey node;
  if (Take(&text, ':')) {
    if (*first < 1 || *first > kZoneMax) return std::nullopt;
    node.zone = static_cast<int>(*first);
    node.rest = text;
    if (!TakeField(&text)) return std::nullopt;
  } else {
    node.rest = key;
  }
  if (!Take(&text, '/') || !TakeField(&text)) return std::nullopt;
  if (Take(&text, '.') && !TakeField(&text)) return std::nullopt;
  if (!text.empty()) return std::nullopt;
  return node;
}

LinkKey JoinedLinkKey(std::string_view key, std::optional<int> zone) {
  LinkKey joined;
  joined.key_ = TrimRightBlanks(key);
  if (!zone) return joined;
  const std::optional<NodeKey> node = ParseNodeKey(joined.key_);
  if (!node || node->zone) return joined;
  char* at = joined.text_.data();
  at = std::to_chars(at, at + 6, *zone).ptr;
  *at++ = ':';
  at = std::copy(node->rest.begin(), node->rest.end(), at);
  joined.size_ = static_cast<std::uint8_t>(at - joined.text_.data());
  joined.own_ = true;
  return joined;
}

std::optional<int> ZoneCount::Most() const {
  std::optional<int> most;
  std::uint64_t count = 0;
  for (const auto& [zone, n] : counts_) {
    if (n > count) {
      most = zone;
      count = n;
    }
  }
  return most;
}

bool LinkRows::Take(Table t, const char* record) {
  const HistoryRow row = DecodeHistoryRow(t, record);
  const std::optional<NodeKey> node = ParseNodeKey(row.key);
  if (node && node->zone) zones_.Add(*node->zone);
  if (!node || node->zone) {
    const std::size_t length = kLayouts[t]->historyLength;
    if (dropped_[t]) return true;
    if (heldBytes_ + length > mostHeld_) {
      // Too many to hold: the join reads them again.
      heldBytes_ -= held_[t].size();
      held_[t] = std::string();
      dropped_[t] = true;
      return true;
    }
    held_[t].append(record, length);
    heldBytes_ += length;
    return true;
  }
  auto [found, added] = bare_[t].try_emplace(std::string(node->rest));
  Bare& bare = found->second;
  bare.first += row.first;
  bare.second += row.second;
  bare.dupes += row.dupes;
  bare.firstDay = added ? row.firstDay : std::min(bare.firstDay, row.firstDay);
  bare.lastFirstDay = added ? row.firstDay : std::max(bare.lastFirstDay, row.firstDay);
  return false;
}

void LinkRows::Each(Table t, std::optional<int> zone, const RecordsAgain& again,
                    const std::function<void(const LinkRow&)>& each) {
  auto& bare = bare_[t];
  for (auto& [key, b] : bare) b.joined = false;
  auto keyed = [&](const char* record) {
    const HistoryRow row = DecodeHistoryRow(t, record);
    const std::optional<NodeKey> node = ParseNodeKey(row.key);
    if (node && !node->zone) return;  // held
    LinkRow link{TrimRightBlanks(row.key), row.first, row.second, row.dupes, row.firstDay, row.firstDay};
    if (node && node->zone == zone) {
      const auto found = bare.find(node->rest);
      if (found != bare.end() && !found->second.joined) {
        Bare& b = found->second;
        link.first += b.first;
        link.second += b.second;
        link.dupes += b.dupes;
        link.firstDay = std::min(link.firstDay, b.firstDay);
        link.lastFirstDay = std::max(link.lastFirstDay, b.lastFirstDay);
        b.joined = true;
      }
    }
    each(link);
  };
  if (dropped_[t]) {
    again(t, keyed);
  } else {
    const std::size_t length = kLayouts[t]->historyLength;
    for (std::size_t at = 0; at + length <= held_[t].size(); at += length) keyed(&held_[t][at]);
  }
  for (const auto& [key, b] : bare) {
    if (b.joined) continue;
    const LinkKey joined = JoinedLinkKey(key, zone);
    each(LinkRow{joined.View(), b.first, b.second, b.dupes, b.firstDay, b.lastFirstDay});
  }
}

bool LinkRows::Joined(Table t, std::string_view key) const {
  const std::optional<NodeKey> node = ParseNodeKey(key);
  if (!node || node->zone) return false;
  const auto found = bare_[t].find(node->rest);
  return found != bare_[t].end() && found->second.joined;
}

}  // namespace vantomir
