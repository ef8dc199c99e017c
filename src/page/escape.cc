#include "page/escape.h"

#include "platform/code_page.h"

namespace vantomir {

void AppendEscaped(std::string_view text, CodePage codePage, std::string* out) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view reference;
    switch (text[i]) {
      case '&':
        reference = "&amp;";
        break;
      case '<':
        reference = "&lt;";
        break;
      case '>':
        reference = "&gt;";
        break;
      case '"':
        reference = "&quot;";
        break;
      case '\'':
        reference = "&#39;";
        break;
      default:
        continue;
    }
    AppendAsUtf8(text.substr(from, i - from), codePage, out);
    out->append(reference);
    from = i + 1;
  }
  AppendAsUtf8(text.substr(from), codePage, out);
}

}  // namespace vantomir
