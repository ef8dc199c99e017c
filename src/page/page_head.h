// The head of the page: the key figures of its period (or of the last day)
// at the top, each with its change against the period before, marked up or
// down.
#pragma once

#include "figures/comparison.h"
#include "page/page_text.h"

namespace vantomir {

// The period and the one it is compared with, then a figure a box: messages
// in and out, areas, links in and out, packet and archive bytes in and bytes
// out, each with its change ("▲ 12.5%", "▼ 3.0%", "new" where there was
// none, "0.0%"), none where the series holds no day of the period before.
void PutKeyFigures(PageText& out, const HeadFigures& head);

}  // namespace vantomir
