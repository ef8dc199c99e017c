// The rows of a history file in key order, read through an index of key
// prefixes rather than held: the order KeyOrder gives the same records, for
// keys that tie in their first 8, 16 or 24 bytes, equal keys, bytes above
// 0x7F, a last record held in part, and files of more rows than a batch.
// The same files read in file order give WholeRecords' rows.
#include "history/records_in_key_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "history/record_files.h"
#include "history/records_in_file_order.h"
#include "platform/file_system.h"
#include "support/test_support.h"
#include "tables/table_sort.h"

namespace vantomir {
namespace {

using testing::ScopedTempDir;
using testing::WriteFile;

// The records in the order KeyOrder gives them, from the file image as the
// export held it before.
std::vector<std::string> Expected(const std::string& image, const RecordLayout& layout) {
  const std::string whole = WholeRecords(image, layout.historyLength);
  const std::size_t records = whole.size() / layout.historyLength;
  std::vector<std::string_view> keys;
  for (std::size_t j = layout.firstData - 1; j < records; ++j) {
    keys.push_back(std::string_view(whole).substr(j * layout.historyLength, layout.keyWidth));
  }
  std::vector<std::string> out;
  for (std::size_t k : KeyOrder(keys)) {
    out.push_back(whole.substr((layout.firstData - 2 + k) * layout.historyLength, layout.historyLength));
  }
  return out;
}

std::vector<std::string> Read(const std::string& image, const RecordLayout& layout) {
  WriteFile(layout.historyName, image);
  RecordsInKeyOrder records(HostFileSystem(), layout.historyName, image.size(), layout);
  std::vector<std::string> out;
  for (const char* r; (r = records.Next()) != nullptr;) out.emplace_back(r, layout.historyLength);
  EXPECT_EQ(records.rows(), out.size());
  return out;
}

// `rows` records whose keys share long runs of bytes: a few stems of 0, 7, 8,
// 15, 16 and 24 bytes, then one of a few bytes (among them 0x8E and 0xFF),
// so that prefixes tie at every depth and whole keys repeat; each record's
// other bytes number it, so that equal keys are told apart.
std::string Image(const RecordLayout& layout, std::size_t rows, unsigned seed) {
  std::mt19937 random(seed);
  const std::string stems[] = {
      "", "AREA.RU", "AREA.RU.", "2:5020/1234.567", "RU.FIDONET.TALK.", "RU.FIDONET.TALK.LONGER.X"};
  const char tails[] = {' ', 'A', 'a', '\x8e', '\xff', '\0'};
  std::string image = layout.firstData == 2 ? std::string(layout.historyLength, 'H') : "";
  for (std::size_t i = 0; i < rows; ++i) {
    std::string key = stems[random() % 6];
    for (unsigned n = random() % 3; n > 0; --n) key += tails[random() % 6];
    key.resize(layout.keyWidth, ' ');
    std::string rest(layout.historyLength - layout.keyWidth, '\0');
    for (std::size_t b = 0; b < rest.size() && b < 4; ++b) rest[b] = static_cast<char>(i >> (8 * b));
    image += key + rest;
  }
  return image;
}

struct OrderCase {
  const char* name;
  const RecordLayout* layout;
  std::size_t rows;
  int extra;  // bytes added to (or, negative, taken from) the whole records
};

class KeyOrderRead : public ::testing::TestWithParam<OrderCase> {};

TEST_P(KeyOrderRead, GivesTheRecordsInTheOrderOfKeyOrder) {
  const OrderCase& c = GetParam();
  ScopedTempDir dir;
  std::string image = Image(*c.layout, c.rows, 11);
  if (c.extra < 0) image.resize(image.size() - static_cast<std::size_t>(-c.extra));
  if (c.extra > 0) image += std::string(static_cast<std::size_t>(c.extra), 'Z');
  const std::vector<std::string> expected = Expected(image, *c.layout);
  const std::vector<std::string> read = Read(image, *c.layout);
  ASSERT_EQ(read.size(), expected.size());
  for (std::size_t i = 0; i < read.size(); ++i) ASSERT_EQ(read[i], expected[i]) << "row " << i;
}

INSTANTIATE_TEST_SUITE_P(Files, KeyOrderRead,
                         ::testing::Values(OrderCase{"NoRows", &kInboundFiles, 0, 0},
                                           OrderCase{"HeaderOnly", &kEchoFiles, 0, 0},
                                           OrderCase{"OneRow", &kOutboundFiles, 1, 0},
                                           OrderCase{"EchoTies", &kEchoFiles, 3000, 0},
                                           OrderCase{"InboundTies", &kInboundFiles, 3000, 0},
                                           // A last record held for more than half its length counts,
                                           // padded with zero bytes; one held for less does not.
                                           OrderCase{"LastRecordMostlyHeld", &kOutboundFiles, 500, 13},
                                           OrderCase{"LastRecordHalfMissing", &kEchoFiles, 500, -20},
                                           // More rows than a batch and than a megabyte's read.
                                           OrderCase{"ManyBatches", &kEchoFiles, 300000, 0}),
                         [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// The records from the first data record on, as WholeRecords has them.
TEST_P(KeyOrderRead, InFileOrderGivesTheWholeRecords) {
  const OrderCase& c = GetParam();
  ScopedTempDir dir;
  std::string image = Image(*c.layout, c.rows, 5);
  if (c.extra < 0) image.resize(image.size() - static_cast<std::size_t>(-c.extra));
  if (c.extra > 0) image += std::string(static_cast<std::size_t>(c.extra), 'Z');
  WriteFile(c.layout->historyName, image);
  const std::size_t L = c.layout->historyLength;
  const std::string whole = WholeRecords(image, L);
  RecordsInFileOrder records(HostFileSystem(), c.layout->historyName, image.size(), *c.layout);
  std::size_t at = (c.layout->firstData - 1) * L;
  for (const char* r; (r = records.Next()) != nullptr; at += L) {
    ASSERT_LT(at, whole.size());
    ASSERT_EQ(std::string_view(r, L), std::string_view(whole).substr(at, L)) << "record " << at / L + 1;
  }
  EXPECT_EQ(at, std::max(whole.size(), (c.layout->firstData - 1) * L));
}

TEST(KeyOrderRead, AFileThatEndsBeforeItsLengthFails) {
  ScopedTempDir dir;
  const std::string image = Image(kOutboundFiles, 10, 3);
  WriteFile(kOutboundFiles.historyName, image);
  try {
    RecordsInKeyOrder records(HostFileSystem(), kOutboundFiles.historyName, image.size() + 250, kOutboundFiles);
    FAIL() << "read past the file's end";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, kDeviceIoError);
  }
}

}  // namespace
}  // namespace vantomir
