// The own names: every file the program keeps or leaves is in the list, and
// a name is told as one in any directory and letter case, and as Windows
// reads it, but not a name that only begins or ends like one.
#include "control/own_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vantomir {
namespace {

TEST(OwnFileNames, HoldEveryFileTheProgramKeepsAndItsTemporaryName) {
  const std::vector<std::string>& names = OwnFileNames();
  for (const char* own : {"KELDO.LOG", "KELDO.RPT", "KELDO.ERR", "FORWARD.ERR", "REMAP.ERR", "AF.ERR", "ESTATS.DAT",
                          "TINSTATS.DAT", "TONSTATS.DAT", "CESTATS.DAT", "CINSTATS.DAT", "CONSTATS.DAT", "VANTOMIR.JNL",
                          "VANTOMIR.DAY", "VANTOMIR.PST", "vantomir.ini"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), own), names.end()) << own;
    EXPECT_NE(std::find(names.begin(), names.end(), std::string(own) + ".tmp"), names.end()) << own;
  }
}

TEST(OwnNameOf, TheLastPartOfAnyPathInAnyCase) {
  const struct {
    const char* file;
    const char* own;
  } cases[] = {
      {"ESTATS.DAT", "ESTATS.DAT"},
      {"../nodeA/ESTATS.DAT", "ESTATS.DAT"},
      {"/var/spool/fido/estats.dat", "ESTATS.DAT"},
      {"C:\\FIDO\\Vantomir.Jnl", "VANTOMIR.JNL"},
      {"www/VANTOMIR.JNL.TMP", "VANTOMIR.JNL.tmp"},
      {"VANTOMIR.INI", "vantomir.ini"},
      {"../nodeA/vantomir.day.12", "VANTOMIR.DAY.12"},
      {"VANTOMIR.PST", "VANTOMIR.PST"},
      // What Windows drops from a name's end, or reads as a stream of it.
      {"nodeA/KELDO.LOG. . ", "KELDO.LOG"},
      {"nodeA/TONSTATS.DAT::$DATA", "TONSTATS.DAT"},
      // Names that only look like an own one.
      {"ESTATS.DAT.html", ""},
      {"ESTATS", ""},
      {"xESTATS.DAT", ""},
      {"ESTATS.DAT/index.html", ""},
      {"stats.txt.tmp", ""},
      {"VANTOMIR.DAY.x", ""},
      {"VANTOMIR.DAY.1a", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(OwnNameOf(c.file), c.own) << c.file;
}

}  // namespace
}  // namespace vantomir
