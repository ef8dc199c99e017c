#include "base/text_ops.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/failure.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::FailureOf;

TEST(TextOps, MidCutsAtTheEndOfTheText) {
  EXPECT_EQ(Mid("ABCDEF", 2, 3), "BCD");
  EXPECT_EQ(Mid("ABCDEF", 1, 6), "ABCDEF");
  EXPECT_EQ(Mid("ABCDEF", 5, 10), "EF");
  EXPECT_EQ(Mid("ABCDEF", 6, 1), "F");
  EXPECT_EQ(Mid("ABCDEF", 7, 1), "");
  EXPECT_EQ(Mid("ABCDEF", 1000, 4), "");
  EXPECT_EQ(Mid("ABCDEF", 3, 0), "");
  EXPECT_EQ(Mid("", 1, 4), "");
}

TEST(TextOps, MidFailsOnNegativeLengthOrColumnBelowOne) {
  EXPECT_EQ(FailureOf([] { Mid("ABCDEF", 0, 1); }), kBadArgument);
  EXPECT_EQ(FailureOf([] { Mid("ABCDEF", -3, 1); }), kBadArgument);
  EXPECT_EQ(FailureOf([] { Mid("ABCDEF", 1, -1); }), kBadArgument);
  // The length is checked even where no character would be taken.
  EXPECT_EQ(FailureOf([] { Mid("ABCDEF", 100, -1); }), kBadArgument);
  EXPECT_EQ(FailureOf([] { Mid("", 1, -12); }), kBadArgument);
}

TEST(TextOps, LeftTakesAtMostTheWholeText) {
  EXPECT_EQ(Left("ABC", 2), "AB");
  EXPECT_EQ(Left("ABC", 3), "ABC");
  EXPECT_EQ(Left("ABC", 26), "ABC");
  EXPECT_EQ(Left("ABC", 0), "");
  EXPECT_EQ(Left("", 5), "");
  EXPECT_EQ(FailureOf([] { Left("ABC", -1); }), kBadArgument);
  EXPECT_EQ(FailureOf([] { Left("", -1); }), kBadArgument);
}

TEST(TextOps, DropLeftFailsWhenTheTextIsShorterThanTheCut) {
  EXPECT_EQ(DropLeft("ABCDEF", 2), "CDEF");
  EXPECT_EQ(DropLeft("ABCDEF", 0), "ABCDEF");
  EXPECT_EQ(DropLeft("ABCDEF", 6), "");
  EXPECT_EQ(DropLeft("", 0), "");
  EXPECT_EQ(FailureOf([] { DropLeft("ABCDEF", 7); }), kBadArgument);
  EXPECT_EQ(FailureOf([] { DropLeft("BEGIN", 6); }), kBadArgument);
  EXPECT_EQ(FailureOf([] { DropLeft("", 1); }), kBadArgument);
}

TEST(TextOps, SearchFindsTheFirstOccurrenceAtOrAfterTheColumn) {
  EXPECT_EQ(Search("A B C", " "), 2);
  EXPECT_EQ(Search("A B C", 1, " "), 2);
  EXPECT_EQ(Search("A B C", 2, " "), 2);
  EXPECT_EQ(Search("A B C", 3, " "), 4);
  EXPECT_EQ(Search("A B C", 5, " "), 0);
  EXPECT_EQ(Search("A B C", 6, " "), 0);
  EXPECT_EQ(Search("A B C", 99, " "), 0);
  EXPECT_EQ(Search("", " "), 0);
  EXPECT_EQ(Search("x Subj: subj: y", "subj:"), 9);
  // An occurrence that begins before the column does not count.
  EXPECT_EQ(Search("abab", 2, "ab"), 3);
  EXPECT_EQ(Search("aab", 2, "ab"), 2);
  EXPECT_EQ(Search("ab", 2, "ab"), 0);
  EXPECT_EQ(Search("Dupes", "Dupes="), 0);
}

TEST(TextOps, SearchFailsOnAColumnBelowOne) {
  EXPECT_EQ(FailureOf([] { Search("A B", 0, " "); }), kBadArgument);
  EXPECT_EQ(FailureOf([] { Search("A B", -1, "b"); }), kBadArgument);
  EXPECT_EQ(FailureOf([] { Search("", 0, "b"); }), kBadArgument);
}

TEST(TextOps, ContainsAndBeginsWithAreExactAndCaseSensitive) {
  EXPECT_TRUE(Contains("xx+ ECyy", "+ EC"));
  EXPECT_FALSE(Contains("xx+ ecyy", "+ EC"));
  EXPECT_TRUE(BeginsWith("BEGIN", "BE"));
  EXPECT_FALSE(BeginsWith("Begin", "BE"));
  EXPECT_FALSE(BeginsWith(" BE", "BE"));
  // A line shorter than the text never begins with it.
  EXPECT_FALSE(BeginsWith("  @", "   @"));
  EXPECT_TRUE(BeginsWith("   @", "   @"));
}

}  // namespace
}  // namespace vantomir
