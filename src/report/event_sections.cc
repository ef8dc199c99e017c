#include "report/event_sections.h"

#include "platform/file.h"
#include "platform/line_reader.h"
#include "report/boxes.h"

namespace vantomir {

void WriteEventSection(OutFile& out, FileSystem& fs, std::string_view title, OutFile& side, const char* sideName,
                       EventLines* keep) {
  WriteBlankLine(out);
  WriteTopBorder(out);
  WriteFramedLine(out, InnerLine().Blanks(23).Text(title).Blanks(23).str());
  WriteDoubleRule(out);
  side.Close();
  File file = File::OpenRead(fs, sideName);
  {
    LineReader reader(fs, file.handle());
    std::string_view line;
    InnerLine inner;  // reused, so that a line costs no allocation
    while (reader.Next(&line)) {
      inner.Clear();
      WriteFramedLine(out, inner.Field(kInnerWidth, line).str());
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
