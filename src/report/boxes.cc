#include "report/boxes.h"

#include <algorithm>

namespace vantomir {

namespace {

constexpr char kDoubleBar = '\xCD';
constexpr char kSingleBar = '\xC4';
constexpr char kDoubleUpright = '\xBA';

void Rule(OutFile& out, char left, char bar, char right) {
  std::string line(kInnerWidth + 2, bar);
  line.front() = left;
  line.back() = right;
  out.WriteLine(line);
}

}  // namespace

void WriteTopBorder(OutFile& out) { Rule(out, '\xC9', kDoubleBar, '\xBB'); }
void WriteDoubleRule(OutFile& out) { Rule(out, '\xCC', kDoubleBar, '\xB9'); }
void WriteSingleRule(OutFile& out) { Rule(out, '\xC7', kSingleBar, '\xB6'); }
void WriteBottomBorder(OutFile& out) { Rule(out, '\xC8', kDoubleBar, '\xBC'); }
void WriteBottomLine(OutFile& out) { Rule(out, '\xC8', kSingleBar, '\xBC'); }
void WriteEmptyFramedLine(OutFile& out) { Rule(out, kDoubleUpright, ' ', kDoubleUpright); }

void WriteFramedLine(OutFile& out, std::string_view inner) {
  // Laid out whole first, so that the line costs one copy into the file's buffer.
  char line[kInnerWidth + 64];
  if (inner.size() > kInnerWidth + 60) {
    out.Put(kDoubleUpright);
    out.Write(inner);
    out.WriteLine("\xBA");
    return;
  }
  line[0] = kDoubleUpright;
  std::copy(inner.begin(), inner.end(), line + 1);
  char* const end = line + 1 + inner.size();
  end[0] = kDoubleUpright;
  end[1] = '\r';
  end[2] = '\n';
  out.Write(std::string_view(line, inner.size() + 4));
}

void WriteBlankLine(OutFile& out) { out.WriteLine(" "); }

void WriteBoxHead(OutFile& out, std::string_view title, std::initializer_list<std::string_view> headings) {
  WriteTopBorder(out);
  WriteFramedLine(out, title);
  WriteDoubleRule(out);
  for (std::string_view heading : headings) WriteFramedLine(out, heading);
  WriteSingleRule(out);
}

}  // namespace vantomir
