#include "history/history_links.h"

#include "history/record_files.h"

namespace vantomir {

void CheckHistoryLinks(FileSystem& fs) {
  for (Table t : kTables) fs.LinkTarget(kLayouts[t]->historyName);
}

}  // namespace vantomir
