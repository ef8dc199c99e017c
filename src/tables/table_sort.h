// The three table sorts: ascending by key in unsigned byte order, a key that
// is a prefix of another first, equal keys keeping their order, whole rows
// moving together. The result is that of repeated adjacent exchanges over
// rows 1 to count, reached with a stable radix sort of the first eight bytes
// of the keys, whose ties are then sorted by the whole keys.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "tables/tables.h"

namespace vantomir {

// The rows a sort reaches: 1 to (count - 1 rounded) + 1, bounded by the rows
// the table holds.
std::size_t RowsToSort(const TableShape& shape, std::size_t held);
// The order the sorts give rows 1 to n whose keys are keys[0] to keys[n - 1]:
// entry i is the row that moves to row i + 1.
std::vector<std::size_t> KeyOrder(const std::vector<std::string_view>& keys);

void SortEchoTable(EchoTable& table);
void SortInboundTable(InboundTable& table);
void SortOutboundTable(OutboundTable& table);
void SortDayTables(DayTables& tables);

}  // namespace vantomir
