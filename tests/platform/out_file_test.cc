#include "platform/out_file.h"

#include <gtest/gtest.h>

#include <string>

namespace vantomir {
namespace {

// Held text outgrows its first room, by short writes, single characters and
// one write larger than the doubled room, and keeps every byte in order.
TEST(OutFile, HeldTextKeepsEveryByteAsItGrows) {
  OutFile out;
  out.Hold(10);
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    const std::string piece = std::to_string(i) + (i % 7 == 0 ? "\r\n" : " ");
    out.Write(piece);
    out.Put(static_cast<char>('a' + i % 26));
    expected += piece;
    expected += static_cast<char>('a' + i % 26);
  }
  const std::string big(300000, 'x');
  out.Write(big);
  expected += big;
  EXPECT_EQ(out.Held(), expected);
}

}  // namespace
}  // namespace vantomir
