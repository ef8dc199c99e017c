// binkd's sessions as its log tells them apart, by the process id in each
// line: the node each open session named, under which its errors stand in
// the error box. A session starts with "incoming session with" or "call
// to" (which names the node called), takes the first node an "addr:" line
// names when it has none yet, and ends with "session closed"; binkd's own
// start ends every session.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tables/reading_state.h"

namespace vantomir {

class BinkdSessions {
 public:
  // `node` is empty for a session that names none yet.
  void Start(std::uint64_t pid, std::string_view node);
  void Name(std::uint64_t pid, std::string_view node);
  void End(std::uint64_t pid) { nodes_.erase(pid); }
  void Clear() { nodes_.clear(); }
  // The node the session named; empty when none.
  std::string_view NodeOf(std::uint64_t pid) const;

  // For the journal, in the order of their ids, and back.
  std::vector<OpenSession> Kept() const;
  void Restore(const std::vector<OpenSession>& sessions);

 private:
  std::unordered_map<std::uint64_t, std::string> nodes_;
};

}  // namespace vantomir
