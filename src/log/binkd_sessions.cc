#include "log/binkd_sessions.h"

#include <algorithm>

namespace vantomir {

void BinkdSessions::Start(std::uint64_t pid, std::string_view node) {
  if (node.empty()) {
    nodes_.erase(pid);
  } else {
    nodes_[pid].assign(node);
  }
}

void BinkdSessions::Name(std::uint64_t pid, std::string_view node) {
  if (node.empty()) return;
  // A session names its remote's addresses one a line: the first is its node.
  nodes_.try_emplace(pid, node);
}

std::string_view BinkdSessions::NodeOf(std::uint64_t pid) const {
  const auto found = nodes_.find(pid);
  return found == nodes_.end() ? std::string_view() : std::string_view(found->second);
}

std::vector<OpenSession> BinkdSessions::Kept() const {
  std::vector<OpenSession> kept;
  for (const auto& [pid, node] : nodes_) {
    if (node.size() <= kKeptNodeBytes) kept.push_back(OpenSession{pid, node});
  }
  std::sort(kept.begin(), kept.end(), [](const OpenSession& a, const OpenSession& b) { return a.pid < b.pid; });
  if (kept.size() > kKeptSessions) kept.resize(kKeptSessions);
  return kept;
}

void BinkdSessions::Restore(const std::vector<OpenSession>& sessions) {
  nodes_.clear();
  for (const OpenSession& s : sessions) nodes_[s.pid] = s.node;
}

}  // namespace vantomir
