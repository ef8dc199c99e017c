#include "history/current_day_files.h"

#include <array>

#include "history/record_files.h"
#include "log/arithmetic.h"

namespace vantomir {

std::string EchoDayImage(const EchoTable& t) {
  const std::size_t rows = t.RowsInUse();
  const std::size_t length = kEchoFiles.dayLength;
  std::string image(rows * length, '\0');
  for (std::size_t i = 1; i <= rows; ++i) {
    char* at = &image[(i - 1) * length];
    PutText(at, kTagWidth, t.tag[i]);
    PutSingle(at + kEchoReceived, t.received[i]);
    PutSingle(at + kEchoSent, t.sent[i]);
  }
  return image;
}

std::string InboundDayImage(const InboundTable& t) {
  const std::size_t rows = t.RowsInUse();
  const std::size_t length = kInboundFiles.dayLength;
  std::string image(rows * length, '\0');
  for (std::size_t i = 1; i <= rows; ++i) {
    char* at = &image[(i - 1) * length];
    PutText(at, kNodeWidth, t.node[i]);
    PutDouble(at + kInboundPackets, t.packetBytes[i]);
    PutDouble(at + kInboundArchives, t.archiveBytes[i]);
    // Saturates: a day with more duplicates than an int16 holds keeps 32767.
    PutInt16(at + kInboundDupes, SaturateInt16(t.dupes[i]));
  }
  return image;
}

std::string OutboundDayImage(const OutboundTable& t) {
  const std::size_t rows = t.RowsInUse();
  const std::size_t length = kOutboundFiles.dayLength;
  std::string image(rows * length, '\0');
  for (std::size_t i = 1; i <= rows; ++i) {
    char* at = &image[(i - 1) * length];
    PutText(at, kNodeWidth, t.node[i]);
    PutDouble(at + kOutboundPackets, t.packetBytes[i]);
  }
  return image;
}

void WriteCurrentDayFiles(RunState& run) {
  std::array<std::string, 3>& images = run.dayImages;
  images = {EchoDayImage(run.echo), InboundDayImage(run.inbound), OutboundDayImage(run.outbound)};
  const char* names[3] = {kEchoFiles.dayName, kInboundFiles.dayName, kOutboundFiles.dayName};
  // All three are opened new and empty before the first record is written.
  FileHandle files[3] = {-1, -1, -1};
  try {
    for (int i = 0; i < 3; ++i) files[i] = run.files.Create(names[i]);
    for (int i = 0; i < 3; ++i) {
      if (!images[i].empty()) run.files.Write(files[i], images[i].data(), images[i].size());
      FileHandle file = files[i];
      files[i] = -1;
      run.files.Close(file);
    }
  } catch (...) {
    for (FileHandle file : files) {
      if (file < 0) continue;
      try {
        run.files.Close(file);
      } catch (...) {
      }
    }
    throw;
  }
}

}  // namespace vantomir
