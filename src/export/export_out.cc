#include "export/export_out.h"

#include <algorithm>

namespace vantomir {

KeyText::KeyText(std::string_view field, CodePage page) {
  std::size_t end = std::min(field.size(), bytes_.size() / 3);
  while (end > 0 && (field[end - 1] == ' ' || field[end - 1] == '\0')) --end;
  field = field.substr(0, end);
  // Printable ASCII is its own glyph: most keys need no table at all.
  if (std::all_of(field.begin(), field.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
    size_ = std::copy(field.begin(), field.end(), bytes_.begin()) - bytes_.begin();
    return;
  }
  for (const char b : field) {
    const char16_t c = Glyph(static_cast<unsigned char>(b), page);
    if (c < 0x80) {
      bytes_[size_++] = static_cast<char>(c);
    } else if (c < 0x800) {
      bytes_[size_++] = static_cast<char>(0xC0 | (c >> 6));
      bytes_[size_++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      bytes_[size_++] = static_cast<char>(0xE0 | (c >> 12));
      bytes_[size_++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes_[size_++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

}  // namespace vantomir
