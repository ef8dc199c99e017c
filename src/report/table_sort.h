// The three table sorts: ascending by key in unsigned byte order, a key that
// is a prefix of another first, equal keys keeping their order, whole rows
// moving together. The result is that of repeated adjacent exchanges over
// rows 1 to count, reached with a stable O(n log n) sort.
#pragma once

#include "log/tables.h"

namespace vantomir {

void SortEchoTable(EchoTable& table);
void SortInboundTable(InboundTable& table);
void SortOutboundTable(OutboundTable& table);

}  // namespace vantomir
