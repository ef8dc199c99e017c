#include "fido/address.h"

#include <gtest/gtest.h>

namespace vantomir {
namespace {

TEST(FidoAddress, ParsesNodesAndPointsAndFormatsThemBack) {
  struct Case {
    const char* text;
    FidoAddress address;
    const char* formatted;
  };
  for (const Case& c : {Case{"2:5020/1042", {2, 5020, 1042, 0}, "2:5020/1042"},
                        Case{"2:5020/1042.7", {2, 5020, 1042, 7}, "2:5020/1042.7"},
                        Case{"1:1/0", {1, 1, 0, 0}, "1:1/0"}, Case{"2:5020/1042.0", {2, 5020, 1042, 0}, "2:5020/1042"},
                        Case{"02:05020/01042", {2, 5020, 1042, 0}, "2:5020/1042"},
                        Case{"32767:32767/32767.32767", {32767, 32767, 32767, 32767}, "32767:32767/32767.32767"}}) {
    SCOPED_TRACE(c.text);
    const auto parsed = ParseFidoAddress(c.text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, c.address);
    EXPECT_EQ(FormatFidoAddress(*parsed), c.formatted);
  }
  EXPECT_EQ(FormatNetNode({2, 5020, 1042, 7}), "5020/1042");
}

TEST(FidoAddress, RefusesAnythingElse) {
  for (const char* text : {"",
                           "2",
                           "2:5020",
                           "2:5020/",
                           "5020/1042",
                           ":5020/1042",
                           "0:5020/1042",
                           "2:5020/1042.",
                           "2:5020/1042.7.1",
                           "2:5020/1042@fidonet",
                           "2:5020/1042.7@fidonet",
                           " 2:5020/1042",
                           "2:5020/1042 ",
                           "2: 5020/1042",
                           "+2:5020/1042",
                           "-1:5020/1042",
                           "2:-1/1042",
                           "2:5020/32768",
                           "32768:1/1",
                           "2:65535/1",
                           "2:5020/1042.99999",
                           "2:000005020/1",
                           "2:5020/10x2",
                           "2;5020/1042",
                           "2:5020\\1042"}) {
    EXPECT_FALSE(ParseFidoAddress(text).has_value()) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace vantomir
