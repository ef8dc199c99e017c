#include "page/escape.h"

#include "platform/code_page.h"

namespace vantomir {

void AppendEscaped(std::string_view cp437, std::string* out) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    std::string_view reference;
    switch (cp437[i]) {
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
    AppendAsUtf8(cp437.substr(from, i - from), CodePage::kCp437, out);
    out->append(reference);
    from = i + 1;
  }
  AppendAsUtf8(cp437.substr(from), CodePage::kCp437, out);
}

}  // namespace vantomir
