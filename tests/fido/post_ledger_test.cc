// The ledger of the posts: its bytes as laid out, read back as written, a
// later version's longer header and entries read for the fields known, and
// damage to any byte found, never read as another post.
#include "fido/post_ledger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace vantomir {
namespace {

const std::vector<PostEntry> kEntries = {
    {1798092907, 17980929070, 3, HashOf("first summary"), "VANTOMIR.STATS"},
    // The longest tag, in code page 866 bytes.
    {1798179307, 17981793070, 200, HashOf("second"), std::string(70, 'A') + "\x90\x93\x91\x91"},
};

std::uint64_t Number(const std::string& bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

TEST(PostLedger, IsLaidOutAsItsHeaderSaysAndReadsBack) {
  const std::string bytes = EncodePostLedger(kEntries);
  ASSERT_EQ(bytes.size(), 32u + 2 * 128);
  EXPECT_EQ(bytes.substr(0, 8), "VNTMPST1");
  EXPECT_EQ(Number(bytes, 8, 2), 32u);
  EXPECT_EQ(Number(bytes, 10, 2), 128u);
  EXPECT_EQ(Number(bytes, 12, 4), 2u);
  EXPECT_EQ(Number(bytes, 16, 8), HashOf(bytes.substr(0, 16)).low);
  const std::string second = bytes.substr(32 + 128, 128);
  EXPECT_EQ(Number(second, 0, 8), 1798179307u);
  EXPECT_EQ(Number(second, 8, 8), 17981793070u);
  EXPECT_EQ(Number(second, 16, 4), 200u);
  EXPECT_EQ(Number(second, 20, 8), HashOf("second").low);
  EXPECT_EQ(Number(second, 28, 8), HashOf("second").high);
  EXPECT_EQ(second.substr(36, 76), kEntries[1].area + std::string(2, '\0'));
  EXPECT_EQ(Number(second, 112, 8), HashOf(second.substr(0, 112)).low);
  EXPECT_EQ(Number(second, 120, 8), HashOf(second.substr(0, 112)).high);

  const PostLedger ledger = DecodePostLedger(bytes);
  EXPECT_EQ(ledger.entries, kEntries);
  EXPECT_EQ(ledger.lostEntries, 0u);
  EXPECT_FALSE(ledger.headerLost);
  EXPECT_EQ(DecodePostLedger(EncodePostLedger({})).entries, std::vector<PostEntry>{});
  EXPECT_EQ(DecodePostLedger("").entries, std::vector<PostEntry>{});
}

// A later version's header and entries, longer, with fields of their own
// before the check: this one takes the fields it knows.
TEST(PostLedger, ReadsTheKnownFieldsOfALaterVersion) {
  const std::string now = EncodePostLedger(kEntries);
  const auto withCheck = [](std::string body) {
    const Hash128 check = HashOf(body);
    for (std::uint64_t half : {check.low, check.high}) {
      for (int i = 0; i < 8; ++i) body.push_back(static_cast<char>(half >> (8 * i)));
    }
    return body;
  };
  std::string header = now.substr(0, 16) + "NEWFIELD";
  header[8] = 40;
  header[10] = static_cast<char>(136);
  std::string later = withCheck(header);
  for (std::size_t i = 0; i < kEntries.size(); ++i) later += withCheck(now.substr(32 + 128 * i, 112) + "MOREDATA");
  const PostLedger ledger = DecodePostLedger(later);
  EXPECT_EQ(ledger.entries, kEntries);
  EXPECT_EQ(ledger.lostEntries, 0u);
  EXPECT_FALSE(ledger.headerLost);
}

// Every byte in turn damaged: the header's loses the ledger, an entry's that
// entry alone; no damage is read as a post. So is a file cut short or
// longer than its entries.
TEST(PostLedger, DamageToAnyByteLosesWhatItHitsAndNothingElse) {
  const std::string bytes = EncodePostLedger(kEntries);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    SCOPED_TRACE(at);
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
    const PostLedger ledger = DecodePostLedger(damaged);
    if (at < 32) {
      EXPECT_TRUE(ledger.headerLost);
      EXPECT_TRUE(ledger.entries.empty());
      EXPECT_EQ(PostLedgerDamageLine(ledger), "VANTOMIR.PST is damaged: the posts it held are lost");
    } else {
      const std::size_t hit = (at - 32) / 128;
      EXPECT_FALSE(ledger.headerLost);
      EXPECT_EQ(ledger.lostEntries, 1u);
      EXPECT_EQ(ledger.entries, std::vector<PostEntry>{kEntries[1 - hit]});
      EXPECT_EQ(PostLedgerDamageLine(ledger), "VANTOMIR.PST is damaged: 1 post of the ledger is lost");
    }
  }
  const struct {
    std::string bytes;
    std::size_t kept, lost;
  } cuts[] = {
      {bytes.substr(0, bytes.size() - 1), 1, 1},
      {bytes.substr(0, 32), 0, 2},
      {bytes + "x", 2, 1},
  };
  for (const auto& cut : cuts) {
    const PostLedger ledger = DecodePostLedger(cut.bytes);
    EXPECT_EQ(ledger.entries.size(), cut.kept) << cut.bytes.size();
    EXPECT_EQ(ledger.lostEntries, cut.lost) << cut.bytes.size();
  }
  EXPECT_EQ(PostLedgerDamageLine(DecodePostLedger(bytes.substr(0, 32))),
            "VANTOMIR.PST is damaged: 2 posts of the ledger are lost");
  for (const std::string& none : {std::string("VNTMPST1"), std::string(288, '\0'), std::string("not a ledger")}) {
    EXPECT_TRUE(DecodePostLedger(none).headerLost);
  }
}

// Written whole and in place, a new one with the mode of its model; read back.
TEST(PostLedger, IsWrittenInPlaceAndReadBack) {
  testing::ScopedTempDir dir;
  EXPECT_TRUE(ReadPostLedger(HostFileSystem()).entries.empty());
  testing::WriteFile("ESTATS.DAT", "");
  ASSERT_EQ(::chmod("ESTATS.DAT", 0604), 0);
  WritePostLedger(HostFileSystem(), kEntries, "ESTATS.DAT");
  EXPECT_EQ(testing::ReadFile("VANTOMIR.PST"), EncodePostLedger(kEntries));
  struct stat st;
  ASSERT_EQ(::stat("VANTOMIR.PST", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
  EXPECT_EQ(ReadPostLedger(HostFileSystem()).entries, kEntries);
  EXPECT_FALSE(testing::AnyTemporaryFile());
}

}  // namespace
}  // namespace vantomir
