#include "history/current_day_files.h"

#include <utility>

#include "base/arithmetic.h"
#include "history/record_files.h"
#include "platform/file.h"

namespace vantomir {

std::string EchoDayFile(const EchoTable& t) {
  const std::size_t rows = t.RowsInUse();
  const std::size_t length = kEchoFiles.dayLength;
  std::string image(rows * length, '\0');
  for (std::size_t i = 1; i <= rows; ++i) {
    char* at = &image[(i - 1) * length];
    PutText(at, kTagWidth, t.tag[i]);
    EncodeValues(EchoFields{{}, t.received[i], t.sent[i]}, at, false);
  }
  return image;
}

std::string InboundDayFile(const InboundTable& t) {
  const std::size_t rows = t.RowsInUse();
  const std::size_t length = kInboundFiles.dayLength;
  std::string image(rows * length, '\0');
  for (std::size_t i = 1; i <= rows; ++i) {
    char* at = &image[(i - 1) * length];
    PutText(at, kNodeWidth, t.node[i]);
    // Saturates: a day with more duplicates than an int16 holds keeps 32767.
    EncodeValues(InboundFields{{}, t.packetBytes[i], t.archiveBytes[i], SaturateInt16(t.dupes[i])}, at, false);
  }
  return image;
}

std::string OutboundDayFile(const OutboundTable& t) {
  const std::size_t rows = t.RowsInUse();
  const std::size_t length = kOutboundFiles.dayLength;
  std::string image(rows * length, '\0');
  for (std::size_t i = 1; i <= rows; ++i) {
    char* at = &image[(i - 1) * length];
    PutText(at, kNodeWidth, t.node[i]);
    EncodeValues(OutboundFields{{}, t.packetBytes[i]}, at, false);
  }
  return image;
}

DayFiles DayFilesOf(const DayTables& tables) {
  DayFiles day;
  day[Table::kEcho] = EchoDayFile(tables.echo);
  day[Table::kInbound] = InboundDayFile(tables.inbound);
  day[Table::kOutbound] = OutboundDayFile(tables.outbound);
  return day;
}

DayFiles WriteCurrentDayFiles(FileSystem& fs, const DayTables& tables) {
  DayFiles day = DayFilesOf(tables);
  // All three are opened new and empty before the first record is written.
  PerTable<File> files;
  for (Table t : kTables) files[t] = File::Create(fs, kLayouts[t]->dayName);
  for (Table t : kTables) {
    if (!day[t].empty()) files[t].Write(day[t]);
    files[t].Close();
  }
  return day;
}

}  // namespace vantomir
