#include "export/export.h"

#include "base/ascii_text.h"

namespace vantomir {

std::optional<CsvTable> CsvTableNamed(std::string_view name) {
  for (std::size_t i = 0; i < kCsvTableNames.size(); ++i) {
    if (EqualIgnoringCase(name, kCsvTableNames[i])) return static_cast<CsvTable>(i);
  }
  return std::nullopt;
}

void WriteExport(ExportFormat format, const ExportSource& source, Console& out) {
  if (format == ExportFormat::kCsv) {
    WriteCsv(source, out);
  } else {
    WriteJson(source, out);
  }
}

}  // namespace vantomir
