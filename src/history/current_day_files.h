// WriteCurrentDayFiles: the day's three tables as CESTATS.DAT, CINSTATS.DAT
// and CONSTATS.DAT, row i in record i.
#pragma once

#include <string>

#include "control/run_state.h"

namespace vantomir {

std::string EchoDayImage(const EchoTable& table);
std::string InboundDayImage(const InboundTable& table);
std::string OutboundDayImage(const OutboundTable& table);

void WriteCurrentDayFiles(RunState& run);

}  // namespace vantomir
