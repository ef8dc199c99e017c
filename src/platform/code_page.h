// The code pages of the log's texts, shown as UTF-8. The report's own
// characters, its frames, are the same bytes and glyphs in both.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantomir {

// Code page 437 is the report's own and the default; 866 is that of the
// Russian nets.
enum class CodePage { kCp437, kCp866 };

// A code page's name as --charset and the post's settings take it, and as
// the run hands it on: "cp437" or "cp866".
constexpr const char* CodePageName(CodePage page) { return page == CodePage::kCp866 ? "cp866" : "cp437"; }
// The code page of a name in any letter case; nullopt for one of none.
std::optional<CodePage> CodePageNamed(std::string_view name);

// The character the code page shows for a byte, control bytes included.
char16_t Glyph(unsigned char byte, CodePage page);

// Appends each byte as the UTF-8 encoding of its glyph; control bytes become
// their glyphs, so none reaches a terminal.
void AppendAsUtf8(std::string_view bytes, CodePage page, std::string* out);
std::string ToUtf8(std::string_view bytes, CodePage page);

// A UTF-8 text in the code page: ASCII as itself, every other character as
// the byte whose glyph it is (the glyphs of control bytes aside, which
// stand for no text). A character the code page lacks, or bytes that are
// not UTF-8, give nullopt and `problem` that names the first, such as
// "\"\xE2\x82\xAC\" (U+20AC) is not in code page 437".
std::optional<std::string> FromUtf8(std::string_view text, CodePage page, std::string* problem);

}  // namespace vantomir
