#include "report/event_sections.h"

#include <algorithm>
#include <cstring>

#include "platform/file.h"
#include "platform/line_reader.h"
#include "report/boxes.h"

namespace vantomir {

namespace {

// An event line framed as WriteFramedLine frames a field of the inner width:
// cut or filled with blanks to it. Laid out in the report's buffer at once,
// as the boxes hold about a million lines on a big day.
constexpr std::size_t kFramedSize = kInnerWidth + 4;
constexpr char kBlankFramed[kFramedSize + 1] =
    "\xBA                                                                             \xBA\r\n";
static_assert(sizeof(kBlankFramed) == kFramedSize + 1);

void WriteFramedEventLine(OutFile& out, std::string_view line) {
  out.WriteInPlace(kFramedSize, [&](char* at) {
    std::memcpy(at, kBlankFramed, kFramedSize);
    if (!line.empty()) std::memcpy(at + 1, line.data(), std::min(line.size(), kInnerWidth));
  });
}

}  // namespace

void WriteEventSection(OutFile& out, FileSystem& fs, std::string_view title, OutFile& side, const char* sideName,
                       EventLines* keep) {
  WriteBlankLine(out);
  WriteTopBorder(out);
  WriteFramedLine(out, InnerLine().Blanks(23).Text(title).Blanks(23).str());
  WriteDoubleRule(out);
  side.Close();
  File file = File::OpenRead(fs, sideName);
  {
    LineReader reader(file);
    std::string_view line;
    while (reader.Next(&line)) {
      WriteFramedEventLine(out, line);
      if (keep == nullptr) continue;
      if (keep->lines.size() < kKeptEventLines) {
        keep->lines.emplace_back(line);
      } else {
        ++keep->more;
      }
    }
  }
  file.Close();
  WriteBottomBorder(out);
}

}  // namespace vantomir
