#include "history/load_history.h"

#include "history/calendar.h"
#include "history/record_files.h"
#include "log/arithmetic.h"
#include "log/leading_number.h"
#include "log/text_ops.h"
#include "report/table_sort.h"

namespace vantomir {

namespace {

float DateNumber(std::string_view text, Column month, Column day, Column year) {
  return DayNumber(ToSingle(LeadingNumber(Mid(text, year, 4))), ToSingle(LeadingNumber(Mid(text, month, 2))),
                   ToSingle(LeadingNumber(Mid(text, day, 2))));
}

// The count of a reloaded table: the file length divided by the record
// length, in double and rounded to single once; it may hold a fraction.
float ReloadedCount(std::size_t length, std::size_t recordLength, double less) {
  return ToSingle(static_cast<double>(length) / static_cast<double>(recordLength) - less);
}

// Record j of an image, in place when the file holds it whole.
std::string_view RecordView(const std::string& image, std::size_t j, std::size_t L, std::string& scratch) {
  if (j * L <= image.size()) return std::string_view(image.data() + (j - 1) * L, L);
  scratch = ReadRecord(image, j, L);
  return scratch;
}

void LoadEcho(RunState& run) {
  const std::string& image = run.keptImages[0];
  const std::size_t L = kEchoFiles.keptLength;
  const std::size_t n = RecordCount(image.size(), L);
  EchoTable& t = run.echo;
  std::string scratch;
  t.Resize(n > 1 ? n - 1 : 0);
  for (std::size_t j = 2; j <= n; ++j) {
    const std::string_view r = RecordView(image, j, L, scratch);
    t.tag[j - 1].assign(r.data(), kTagWidth);
    t.received[j - 1] = GetSingle(&r[kEchoReceived]);
    t.sent[j - 1] = GetSingle(&r[kEchoSent]);
    t.firstDay[j - 1] = GetInt16(&r[kEchoFirstDay]);
  }
  // An empty file holds no header either: its count is 0, not -1.
  t.count = image.empty() ? 0.0f : ReloadedCount(image.size(), L, 1.0);
  SortEchoTable(t);
}

void LoadInbound(RunState& run) {
  const std::string& image = run.keptImages[1];
  const std::size_t L = kInboundFiles.keptLength;
  const std::size_t n = RecordCount(image.size(), L);
  InboundTable& t = run.inbound;
  std::string scratch;
  t.Resize(n);
  for (std::size_t j = 1; j <= n; ++j) {
    const std::string_view r = RecordView(image, j, L, scratch);
    t.node[j].assign(r.data(), kNodeWidth);
    t.packetBytes[j] = ToSingle(GetDouble(&r[kInboundPackets]));
    t.archiveBytes[j] = ToSingle(GetDouble(&r[kInboundArchives]));
    t.dupes[j] = GetInt16(&r[kInboundDupes]);
    t.firstDay[j] = GetInt16(&r[kInboundFirstDay]);
  }
  t.count = ReloadedCount(image.size(), L, 0.0);
  SortInboundTable(t);
}

void LoadOutbound(RunState& run) {
  const std::string& image = run.keptImages[2];
  const std::size_t L = kOutboundFiles.keptLength;
  const std::size_t n = RecordCount(image.size(), L);
  OutboundTable& t = run.outbound;
  std::string scratch;
  t.Resize(n);
  for (std::size_t j = 1; j <= n; ++j) {
    const std::string_view r = RecordView(image, j, L, scratch);
    t.node[j].assign(r.data(), kNodeWidth);
    t.packetBytes[j] = ToSingle(GetDouble(&r[kOutboundPackets]));
    t.firstDay[j] = GetInt16(&r[kOutboundFirstDay]);
  }
  t.count = ReloadedCount(image.size(), L, 0.0);
  SortOutboundTable(t);
}

}  // namespace

float TodayNumber(const RunState& run) {
  if (!run.lastEndLine.empty()) return DateNumber(run.lastEndLine, 5, 8, 11);
  if (!run.lastBeginLine.empty()) return DateNumber(run.lastBeginLine, 7, 10, 13);
  if (run.beginFound) return DateNumber(run.scanBeginLine, 7, 10, 13);
  return DayNumber(0, 0, 0);
}

void LoadHistory(RunState& run) {
  LoadEcho(run);
  LoadInbound(run);
  LoadOutbound(run);
  run.todayNumber = TodayNumber(run);
  run.reportingDays = ToSingle(static_cast<double>(run.todayNumber) - run.firstDayNumber + 1.0);
}

}  // namespace vantomir
