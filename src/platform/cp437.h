// Code page 437, the character set of the report, shown as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace vantomir {

// Appends each byte as the UTF-8 encoding of the glyph code page 437 shows
// for it; control bytes become their glyphs, so none reaches a terminal.
void AppendCp437AsUtf8(std::string_view bytes, std::string* out);
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace vantomir
