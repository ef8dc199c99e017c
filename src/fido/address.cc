#include "fido/address.h"

namespace vantomir {

namespace {

// Up to five digits, no sign or blank, within the field's range.
bool TakeNumber(std::string_view* text, std::uint16_t* value) {
  std::size_t digits = 0;
  std::uint32_t number = 0;
  while (digits < text->size() && (*text)[digits] >= '0' && (*text)[digits] <= '9') {
    if (digits == 5) return false;
    number = number * 10 + static_cast<std::uint32_t>((*text)[digits] - '0');
    ++digits;
  }
  if (digits == 0 || number > kFidoAddressFieldMax) return false;
  *value = static_cast<std::uint16_t>(number);
  text->remove_prefix(digits);
  return true;
}

bool TakeChar(std::string_view* text, char c) {
  if (text->empty() || text->front() != c) return false;
  text->remove_prefix(1);
  return true;
}

}  // namespace

std::optional<FidoAddress> ParseFidoAddress(std::string_view text) {
  FidoAddress a;
  if (!TakeNumber(&text, &a.zone) || a.zone == 0 || !TakeChar(&text, ':') || !TakeNumber(&text, &a.net) ||
      !TakeChar(&text, '/') || !TakeNumber(&text, &a.node)) {
    return std::nullopt;
  }
  if (TakeChar(&text, '.') && !TakeNumber(&text, &a.point)) return std::nullopt;
  if (!text.empty()) return std::nullopt;
  return a;
}

std::string FormatFidoAddress(const FidoAddress& address) {
  std::string text = std::to_string(address.zone);
  text += ':';
  text += FormatNetNode(address);
  if (address.point != 0) {
    text += '.';
    text += std::to_string(address.point);
  }
  return text;
}

std::string FormatNetNode(const FidoAddress& address) {
  return std::to_string(address.net) + "/" + std::to_string(address.node);
}

}  // namespace vantomir
