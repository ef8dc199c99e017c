// What the reading of a log leaves for a later read of the same log, which
// goes on where it stopped: so that a log read in pieces adds up to what one
// read of the whole log adds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantomir {

// The BEGIN line in effect is kept up to this many bytes; a run reads 26.
inline constexpr std::size_t kKeptBeginBytes = 255;
// The kept beginnings of the latest END and BEGIN-handler lines.
inline constexpr std::size_t kEndTextBytes = 24;
inline constexpr std::size_t kBeginTextBytes = 26;
// A longer node key is not kept: it then counts as no current row.
inline constexpr std::size_t kKeptInboundKeyBytes = 65535;

// A session of binkd open at the end of a reading: its process id and the
// node it named, under which its later errors stand.
struct OpenSession {
  std::uint64_t pid = 0;
  std::string node;
  friend bool operator==(const OpenSession&, const OpenSession&) = default;
};
// Sessions kept, and their nodes' bytes: more are sessions a killed binkd
// never closed, forgotten at its next start.
inline constexpr std::size_t kKeptSessions = 4096;
inline constexpr std::size_t kKeptNodeBytes = 255;

struct ReadingState {
  // The BEGIN line in effect at the end of the reading: the line the scan
  // stopped at, or a later line that went to the BEGIN handler and contains
  // "BEGIN"; none while the scan never ended.
  std::optional<std::string> beginLine;
  // The key of the inbound row current at the end (the node of the last
  // unpacked packet or archive), which a duplicates line counts for; none
  // before the first such line.
  std::optional<std::string> inboundKey;
  // The END text (the first 24 characters of the latest line the END
  // handler took), which dates the history's days, and the latest BEGIN
  // handler's text (26 characters); empty while there is none.
  std::string lastEndLine;
  std::string lastBeginLine;
  // binkd's log: its sessions open at the end that named a node.
  std::vector<OpenSession> sessions;
  friend bool operator==(const ReadingState&, const ReadingState&) = default;
};

}  // namespace vantomir
