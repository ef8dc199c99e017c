#include "report/event_sections.h"

#include <algorithm>
#include <cstring>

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
    // One framed line, borders and line end in place; only the text between
    // them changes from line to line.
    char framed[kInnerWidth + 4];
    framed[0] = framed[kInnerWidth + 1] = '\xBA';
    framed[kInnerWidth + 2] = '\r';
    framed[kInnerWidth + 3] = '\n';
    while (reader.Next(&line)) {
      const std::size_t shown = std::min(line.size(), kInnerWidth);
      std::memcpy(framed + 1, line.data(), shown);
      std::memset(framed + 1 + shown, ' ', kInnerWidth - shown);
      out.Write(std::string_view(framed, sizeof framed));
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
