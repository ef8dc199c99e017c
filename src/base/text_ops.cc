#include "base/text_ops.h"

#include "base/failure.h"

namespace vantomir {

void FailBadArgument() { throw Failure{kBadArgument}; }

std::string_view Left(std::string_view text, Column n) {
  if (n < 0) FailBadArgument();
  return text.substr(0, static_cast<std::size_t>(n < static_cast<Column>(text.size()) ? n : text.size()));
}

std::string_view DropLeft(std::string_view text, Column n) {
  const auto size = static_cast<Column>(text.size());
  if (size - n < 0) FailBadArgument();
  return n <= 0 ? text : text.substr(static_cast<std::size_t>(n));
}

}  // namespace vantomir
