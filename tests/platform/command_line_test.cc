// The encoding of the command line's texts, from the locale's variables as
// POSIX orders them: the first of LC_ALL, LC_CTYPE and LANG that is set.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/terminal_io.h"

namespace vantomir {
namespace {

class LocaleVariables : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = ::getenv(name);
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < 3; ++i) Set(kNames[i], saved_[i]);
  }
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  static constexpr const char* kNames[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(LocaleVariables, TheFirstOneSetSaysWhetherTheTextsAreUtf8) {
  using V = std::optional<std::string>;
  const struct {
    V all, ctype, lang;
    bool utf8;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, false},
      {"C.UTF-8", std::nullopt, std::nullopt, true},
      {std::nullopt, std::nullopt, "ru_RU.utf8", true},
      {std::nullopt, "en_US.UTF-8@euro", "C", true},
      {"", "", "de_DE.UTF-8", true},
      {"C", std::nullopt, "C.UTF-8", false},
      {"POSIX", "C.UTF-8", std::nullopt, false},
      {std::nullopt, std::nullopt, "ru_RU.KOI8-R", false},
      {std::nullopt, std::nullopt, "ru_RU.CP866", false},
      {std::nullopt, std::nullopt, "UTF-8", false},
  };
  for (const auto& c : cases) {
    Set("LC_ALL", c.all);
    Set("LC_CTYPE", c.ctype);
    Set("LANG", c.lang);
    EXPECT_EQ(CommandLineIsUtf8(), c.utf8)
        << c.all.value_or("-") << " " << c.ctype.value_or("-") << " " << c.lang.value_or("-");
  }
}

}  // namespace
}  // namespace vantomir
