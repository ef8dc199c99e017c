// The texts that the command line hands the outputs, --title and those of
// the post, in the terminal's encoding: under a UTF-8 locale (always on
// Windows) they are UTF-8, and each output takes them in its code page.
#pragma once

#include <string>
#include <vector>

#include "control/switches.h"
#include "platform/code_page.h"

namespace vantomir {

// How the platform gives the command line's texts: whether they are UTF-8,
// and the arguments as texts when they differ from the arguments as names
// (Windows, whose arguments are in the ANSI code page); empty when not.
struct CommandLineEncoding {
  bool utf8 = false;
  std::vector<std::string> texts;
};

// Marks the texts of `options` UTF-8 when they are, for the outputs and the
// post's settings, taking them from the arguments as texts where given.
void TakeCommandLineTexts(const CommandLineEncoding& encoding, Options* options);

// The title in the code page `page`, in place: converted from UTF-8 when the
// command line is. Empty, or the line that refuses a title the code page
// cannot show.
std::string TitleInCodePage(CodePage page, Options* options);

}  // namespace vantomir
