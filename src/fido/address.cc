#include "fido/address.h"

#include "base/ascii_text.h"

namespace vantomir {

namespace {

// Up to five digits, no sign or blank, within the field's range.
bool TakeNumber(std::string_view* text, std::uint16_t* value) {
  const DigitRun run = LeadingDigits(*text);
  if (run.digits == 0 || run.digits > 5 || run.value > kFidoAddressFieldMax) return false;
  *value = static_cast<std::uint16_t>(run.value);
  text->remove_prefix(run.digits);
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
