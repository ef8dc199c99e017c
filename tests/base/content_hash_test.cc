#include "base/content_hash.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace vantomir {
namespace {

// Pieces of every size, through whichever update the CPU takes, hash as the
// one-shot hash of them joined.
TEST(ContentHash, PiecesHashAsTheWhole) {
  std::mt19937 random(3);
  std::string bytes(3 << 20, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  for (std::size_t piece : {1, 63, 64, 1000, 4096, 1 << 19}) {
    ContentHash hash;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t size = piece + random() % 3;
      hash.Update(std::string_view(bytes).substr(at, size));
      at += size;
    }
    EXPECT_EQ(hash.Digest(), HashOf(bytes)) << "pieces of " << piece;
    EXPECT_EQ(hash.size(), bytes.size());
  }
}

}  // namespace
}  // namespace vantomir
