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

// Pieces laid out in place come out in order among plain writes and one
// write larger than any buffer, whether the text goes to a file through many
// flushes of either buffer or is held and grows.
TEST(OutFile, PiecesLaidOutInPlaceKeepTheirOrder) {
  testing::ScopedTempDir dir;
  enum class To { kHeld, kFile, kLargeFile };
  for (const To to : {To::kHeld, To::kFile, To::kLargeFile}) {
    SCOPED_TRACE(static_cast<int>(to));
    OutFile out;
    if (to == To::kHeld) {
      out.Hold(10);
    } else {
      out.Create(HostFileSystem(), "OUT.TXT", to == To::kFile ? OutFile::kCapacity : OutFile::kLargeCapacity);
    }
    std::string expected;
    for (int i = 0; i < 300000; ++i) {
      const std::string piece = "<" + std::to_string(i) + ">";
      out.WriteInPlace(piece.size(), [&](char* at) { std::memcpy(at, piece.data(), piece.size()); });
      expected += piece;
      if (i % 3 == 0) {
        out.Write(" ");
        expected += ' ';
      }
      if (i == 1000) {
        const std::string big(OutFile::kLargeCapacity + 5, 'x');
        out.Write(big);
        expected += big;
      }
    }
    if (to == To::kHeld) {
      EXPECT_EQ(out.Held(), expected);
    } else {
      out.Close();
      EXPECT_EQ(testing::ReadFile("OUT.TXT"), expected);
    }
  }
}

}  // namespace
}  // namespace vantomir
