// Which log a run reads: its kind, known by its lines, and its name as the
// run was given it. The reader, the journal, the day series and the
// history's header all speak of it, so it stands below them all.
#pragma once

#include <cstdint>
#include <string>

namespace vantomir {

// The mail processor's KELDO.LOG, or the log of the mailer binkd.
enum class LogKind : std::uint8_t { kKeldo, kBinkd };

inline constexpr const char* kKeldoLogName = "KELDO.LOG";

struct LogSource {
  LogKind kind = LogKind::kKeldo;
  std::string name = kKeldoLogName;
  // KELDO.LOG read as the mail processor's: what a journal or a block of the
  // day series means when it names no log, as those of earlier versions do.
  bool IsDefault() const { return kind == LogKind::kKeldo && name == kKeldoLogName; }
  friend bool operator==(const LogSource&, const LogSource&) = default;
};

}  // namespace vantomir
