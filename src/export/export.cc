#include "export/export.h"

namespace vantomir {

void WriteExport(ExportFormat format, const ExportSource& source, Console& out) {
  if (format == ExportFormat::kCsv) {
    WriteCsv(source, out);
  } else {
    WriteJson(source, out);
  }
}

}  // namespace vantomir
