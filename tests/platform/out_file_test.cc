#include "platform/out_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_support.h"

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

// Pieces laid out in place come out in order among plain writes, whether the
// text goes to a file through many flushes of the buffer or is held and
// grows.
TEST(OutFile, PiecesLaidOutInPlaceKeepTheirOrder) {
  testing::ScopedTempDir dir;
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "to a file");
    OutFile out;
    if (held) {
      out.Hold(10);
    } else {
      out.Create(HostFileSystem(), "OUT.TXT");
    }
    std::string expected;
    for (int i = 0; i < 60000; ++i) {
      const std::string piece = "<" + std::to_string(i) + ">";
      out.WriteInPlace(piece.size(), [&](char* at) { std::memcpy(at, piece.data(), piece.size()); });
      expected += piece;
      if (i % 3 == 0) {
        out.Write(" ");
        expected += ' ';
      }
    }
    if (held) {
      EXPECT_EQ(out.Held(), expected);
    } else {
      out.Close();
      EXPECT_EQ(testing::ReadFile("OUT.TXT"), expected);
    }
  }
}

}  // namespace
}  // namespace vantomir
