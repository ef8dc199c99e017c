// The tags and nodes named by the traffic lines of a log, each with a number
// that stays the same for the whole log. The threads that read lines share
// the store; the thread that tallies them keeps a row per number and so
// looks each key up in its table once, not once per line.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "log/traffic_handlers.h"

namespace vantomir {

class KeyStore {
 public:
  // The number of `key` in table `table` (see TableOf), added when new.
  std::uint32_t Intern(const TrafficKey& key, int table);
  // The key of a number, and its table; the text stays valid as long as the
  // store does.
  TrafficKey Get(std::uint32_t id, int* table);

 private:
  struct Entry {
    TrafficKey key;
    int table;
  };

  std::mutex mutex_;
  std::deque<std::string> texts_;  // never moved once added
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // open addressing: number + 1, 0 free
};

// One thread's memory of the keys it has met, so that it takes the store's
// lock only for keys new to it.
class KeyCache {
 public:
  std::uint32_t IdOf(KeyStore& store, const TrafficKey& key, int table);

 private:
  struct Entry {
    TrafficKey key;  // the text is the store's copy
    int table = 0;
    std::uint32_t id = 0;
  };

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // open addressing: entry + 1, 0 free
};

}  // namespace vantomir
