// Texts from the log as HTML text: they are only ever text, never markup.
#pragma once

#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace vantomir {

// Each byte as the UTF-8 of its glyph in the code page, with &, <, >, " and
// ' as character references, so that the text is safe in an attribute too.
void AppendEscaped(std::string_view text, CodePage codePage, std::string* out);

}  // namespace vantomir
