#include "report/event_sections.h"

#include "platform/failure.h"
#include "platform/line_reader.h"
#include "report/boxes.h"

namespace vantomir {

void WriteEventSection(RunState& run, std::string_view title, SideFile side) {
  OutFile& out = run.report;
  WriteBlankLine(out);
  WriteTopBorder(out);
  WriteFramedLine(out, InnerLine().Blanks(23).Text(title).Blanks(23).str());
  WriteDoubleRule(out);
  run.side[side].Close();
  FileHandle file = run.files.OpenRead(kSideFileNames[side]);
  try {
    LineReader reader(run.files, file);
    std::string_view line;
    InnerLine inner;  // reused, so that a line costs no allocation
    while (reader.Next(&line)) {
      inner.Clear();
      WriteFramedLine(out, inner.Field(kInnerWidth, line).str());
    }
  } catch (...) {
    try {
      run.files.Close(file);
    } catch (const Failure&) {
    }
    throw;
  }
  run.files.Close(file);
  WriteBottomBorder(out);
}

}  // namespace vantomir
