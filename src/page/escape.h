// Texts from the log as HTML text: they are only ever text, never markup.
#pragma once

#include <string>
#include <string_view>

namespace vantomir {

// Each byte as the UTF-8 of its code page 437 glyph, with &, <, >, " and '
// as character references, so that the text is safe in an attribute too.
void AppendEscaped(std::string_view cp437, std::string* out);

}  // namespace vantomir
