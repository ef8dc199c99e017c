#include "log/text_ops.h"

#include "platform/failure.h"

namespace vantomir {

std::string_view Mid(std::string_view text, Column p, Column n) {
  if (n < 0 || p < 1) throw Failure{kBadArgument};
  const auto size = static_cast<Column>(text.size());
  if (p > size) return {};
  const Column available = size - p + 1;
  return text.substr(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(n < available ? n : available));
}

std::string_view Left(std::string_view text, Column n) {
  if (n < 0) throw Failure{kBadArgument};
  return text.substr(0, static_cast<std::size_t>(n < static_cast<Column>(text.size()) ? n : text.size()));
}

std::string_view DropLeft(std::string_view text, Column n) {
  const auto size = static_cast<Column>(text.size());
  if (size - n < 0) throw Failure{kBadArgument};
  return n <= 0 ? text : text.substr(static_cast<std::size_t>(n));
}

Column Search(std::string_view text, Column p, std::string_view what) {
  if (p < 1) throw Failure{kBadArgument};
  if (p > static_cast<Column>(text.size())) return 0;
  std::size_t hit = text.find(what, static_cast<std::size_t>(p - 1));
  return hit == std::string_view::npos ? 0 : static_cast<Column>(hit) + 1;
}

}  // namespace vantomir
