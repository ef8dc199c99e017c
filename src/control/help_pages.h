// The two help pages shown for a help word; the run ends after them.
#pragma once

#include "platform/console.h"

namespace vantomir {

inline constexpr const char* kVersion = VANTOMIR_VERSION;
inline constexpr const char* kMakerCredit = "by the Vantomir developers";

void ShowHelpPages(Console& screen);

}  // namespace vantomir
