#include "control/command_texts.h"

#include <optional>

namespace vantomir {

void TakeCommandLineTexts(const CommandLineEncoding& encoding, Options* options) {
  if (!encoding.utf8) return;
  options->textsUtf8 = true;
  options->post.textsUtf8 = true;
  if (encoding.texts.empty()) return;
  // The same arguments, read again for their texts alone: a file's name
  // stays as the system's calls take it.
  const Options texts = TakeOptions(encoding.texts);
  if (!texts.error.empty() || texts.post.settings.size() != options->post.settings.size()) return;
  options->title = texts.title;
  for (std::size_t i = 0; i < texts.post.settings.size(); ++i) {
    if (IsPostText(texts.post.settings[i].first)) options->post.settings[i] = texts.post.settings[i];
  }
}

std::string TitleInCodePage(CodePage page, Options* options) {
  if (!options->title || !options->textsUtf8) return {};
  std::string problem;
  const std::optional<std::string> title = FromUtf8(*options->title, page, &problem);
  if (!title) return "vantomir: --title: " + problem;
  options->title = *title;
  return {};
}

}  // namespace vantomir
