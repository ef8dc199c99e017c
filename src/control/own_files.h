// The names of the program's own files, in one list: every file a run reads,
// writes or may leave behind in its directory, and their temporary names. A
// file the program comes to keep adds its name here, and from then on no
// output of the program takes that name, in any directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantomir {

// Each own name as the program writes it, then each with ".tmp" after it.
const std::vector<std::string>& OwnFileNames();

// The own name that `file` bears as its last part, regardless of letter
// case and of the blanks and dots at its end and a ":STREAM" after it,
// which Windows drops or reads as the same file; a day series set aside
// (VANTOMIR.DAY.N) among them; empty when it bears none.
std::string OwnNameOf(std::string_view file);

}  // namespace vantomir
