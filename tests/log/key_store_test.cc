#include "log/key_store.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vantomir {
namespace {

// Keys that a cache holding a key's first and last eight bytes could mix
// up: every length around 4, 8 and 16, keys that differ only in their
// middle, the same text in each table, and enough of them to grow the
// cache several times. Each must keep its own number, the store's.
TEST(KeyCache, TellsKeysApartAsTheStoreDoes) {
  std::vector<std::string> texts = {"", "a", "b", "ab", "ba"};
  for (std::size_t n = 3; n <= 40; ++n) {
    std::string key(n, 'k');
    texts.push_back(key);
    for (std::size_t at = 0; at < n; ++at) {
      std::string other = key;
      other[at] = 'x';
      texts.push_back(other);
    }
  }
  for (int i = 0; i < 3000; ++i) texts.push_back("2:" + std::to_string(5000 + i % 7) + "/" + std::to_string(i));
  KeyStore store;
  KeyCache cache;
  std::map<std::pair<std::string, Table>, std::uint32_t> ids;
  for (int round = 0; round < 2; ++round) {
    cache.StartBlock();
    for (const std::string& text : texts) {
      for (const Table table : {Table::kEcho, Table::kInbound, Table::kOutbound}) {
        // The cache is handed a view into bytes that go on past the key.
        const std::string padded = text + "zzzzzzzzzzzzzzzz";
        const std::uint32_t id = cache.Find(store, std::string_view(padded.data(), text.size()), table).id;
        const auto [it, added] = ids.emplace(std::make_pair(text, table), id);
        ASSERT_EQ(it->second, id) << "key \"" << text << "\"";
        Table kind;
        const TrafficKey kept = store.Get(id, &kind);
        ASSERT_EQ(kept.text, text);
        ASSERT_EQ(kind, table);
        ASSERT_EQ(kept.hash, HashKey(text));
      }
    }
  }
  // No two keys share a number.
  std::map<std::uint32_t, int> seen;
  for (const auto& [key, id] : ids) ASSERT_EQ(++seen[id], 1);
}

}  // namespace
}  // namespace vantomir
