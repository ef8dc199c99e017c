// --summary=FILE and --post as whole runs: the refusals before anything is
// written, each with its one line and every file as it was; the summary
// written through a new version and nothing else changed; the post's packet
// read back by our own decoder with the summary as its text.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "control/failure_exits.h"
#include "fido/post_ledger.h"
#include "history/calendar.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "support/log_lines.h"
#include "support/packet_decoder.h"
#include "support/test_support.h"

namespace vantomir::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Packets(const std::string& directory) {
  std::vector<std::string> packets;
  for (const auto& entry : fs::directory_iterator(directory)) packets.push_back(entry.path().string());
  return packets;
}

const std::string kIni =
    "address = 2:5020/1042\n"
    "password = Secret\n"
    "area = VANTOMIR.STATS\n"
    "directory = in\n";

// Three days merged, COOKING first seen on the second, and the fourth day's
// log waiting; the post's settings and its directory.
void MakeHistory() {
  const std::vector<std::vector<std::string>> days = {
      {Echo("FIDONEWS", 30, 2), Echo("SYSOP", 4, 1), PacketIn("250/1", 9000), PacketOut("2:250/2", 700)},
      {Echo("FIDONEWS", 20, 1), Echo("COOKING", 5, 0), PacketIn("250/1", 4000), PacketOut("2:250/2", 300)},
      {Echo("FIDONEWS", 10, 0), Echo("COOKING", 1, 1), PacketIn("250/4", 800)},
  };
  for (std::size_t d = 0; d < days.size(); ++d) {
    WriteFile("KELDO.LOG", Day("12/1" + std::to_string(4 + d) + "/1994", days[d]));
    ASSERT_EQ(RunVantomir(".", {}).status, 0);
  }
  WriteFile("KELDO.LOG", Day("12/17/1994", {Echo("FIDONEWS", 1, 0)}));
  WriteFile("vantomir.ini", kIni);
  fs::create_directory("in");
}

struct Refusal {
  const char* name;
  std::vector<std::string> arguments;
  std::string error;  // the line on standard error
  // Done to the directory MakeHistory made, before the run.
  void (*prepare)() = nullptr;
  bool utf8 = false;  // run under a UTF-8 locale
};

class PublishRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(PublishRefused, ExitsTwoWithOneLineAndTouchesNothing) {
  const Refusal& r = GetParam();
  ScopedTempDir dir;
  MakeHistory();
  if (r.prepare != nullptr) r.prepare();
  const auto before = DirectoryTree();
  const ProgramResult run = RunVantomirWith(".", r.arguments, ChildOptions{r.utf8 ? Utf8Locale : nullptr});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors, r.error + "\n");
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(DirectoryTree(), before);
  EXPECT_EQ(run.errors.find("Secret"), std::string::npos);
}

const std::string kOwn = ", a file of Vantomir's own in this directory";

INSTANTIATE_TEST_SUITE_P(
    Publish, PublishRefused,
    ::testing::Values(
        Refusal{"NoHistory",
                {"--summary=stats.txt", "--post"},
                "No history in the current directory: ESTATS.DAT is missing or empty.",
                [] { fs::remove("ESTATS.DAT"); }},
        Refusal{"EmptyHistory",
                {"--summary=stats.txt"},
                "No history in the current directory: ESTATS.DAT is missing or empty.",
                [] { WriteFile("ESTATS.DAT", ""); }},
        Refusal{"AMonthBeforeTheSeries",
                {"--summary=stats.txt", "--post", "--month=1994-11"},
                "vantomir: --month=1994-11: the day series holds no day of that period (it holds 1994-12-14 to "
                "1994-12-16)"},
        Refusal{"AMonthAfterTheSeries",
                {"--month=1995-01", "--summary=stats.txt"},
                "vantomir: --month=1995-01: the day series holds no day of that period (it holds 1994-12-14 to "
                "1994-12-16)"},
        Refusal{"DaysWithoutASeries",
                {"--summary=stats.txt", "--days=7"},
                "vantomir: --days=7: the day series holds no day yet",
                [] { fs::remove("VANTOMIR.DAY"); }},
        Refusal{"AHistoryFile",
                {"--summary=ESTATS.DAT"},
                "vantomir: --summary=ESTATS.DAT: it would replace ESTATS.DAT" + kOwn},
        Refusal{"ThePostSettings",
                {"--summary=vantomir.ini"},
                "vantomir: --summary=vantomir.ini: it would replace vantomir.ini" + kOwn},
        Refusal{"TheNamedPostSettings",
                {"--summary=etc/post.ini", "--post", "--post-config=etc/../etc/post.ini"},
                "vantomir: --summary=etc/post.ini: it would replace etc/../etc/post.ini, the settings of the post",
                [] {
                  fs::create_directory("etc");
                  WriteFile("etc/post.ini", kIni);
                }},
        Refusal{"ADirectory", {"--summary=in"}, "vantomir: --summary=in: it is a directory"},
        Refusal{"NoSuchDirectory",
                {"--summary=nodir/stats.txt"},
                "vantomir: --summary=nodir/stats.txt: its directory nodir does not exist"},
        Refusal{"WithAPage",
                {"--summary=stats.txt", "--html=page.html"},
                "vantomir: --html is a run's page of the log, --summary and --post read the history alone: give them "
                "in two runs"},
        Refusal{"AnAddressThatDoesNotParse",
                {"--post", "--post-address=2:5020"},
                "vantomir: --post-address: the address \"2:5020\" is not a FidoNet address (zone:net/node or "
                "zone:net/node.point)"},
        Refusal{"AnAreaTagWithABlank",
                {"--summary=stats.txt", "--post"},
                "vantomir: vantomir.ini:4: the area tag \"VANTOMIR STATS\" holds a blank",
                [] {
                  WriteFile("vantomir.ini",
                            "address = 2:5020/1042\ndirectory = in\n; the area\narea = VANTOMIR STATS\n");
                }},
        Refusal{
            "AMissingDirectory",
            {"--post", "--post-directory=/var/spool/nowhere"},
            "vantomir: --post-directory: the directory \"/var/spool/nowhere\" does not exist or is not a directory"},
        Refusal{"APasswordTooLong",
                {"--post", "--post-password=Secret-and-more"},
                "vantomir: --post-password: the packet password is longer than 8 characters"},
        Refusal{"NoArea",
                {"--post", "--days=1"},
                "vantomir: the post needs its area: set area in vantomir.ini or give --post-area=TAG",
                [] { WriteFile("vantomir.ini", "address = 2:5020/1042\ndirectory = in\n"); }},
        Refusal{"APostSettingWithoutThePost",
                {"--summary=stats.txt", "--post-area=VANTOMIR.STATS"},
                "vantomir: --post-area needs --post"},
        Refusal{"AMissingConfiguration",
                {"--post", "--post-config=post.ini"},
                "vantomir: --post-config: post.ini does not exist"},
        // The node's zone, which a link's key without one takes, is checked
        // by the summary that does not post, of the settings it reads.
        Refusal{"AZoneThatIsNone",
                {"--summary=stats.txt"},
                "vantomir: vantomir.ini:2: the zone \"0\" is not a number from 1 to 32767",
                [] { WriteFile("vantomir.ini", "area = VANTOMIR STATS\nzone = 0\n"); }},
        Refusal{"AnAddressForTheZoneThatDoesNotParse",
                {"--summary=stats.txt"},
                "vantomir: vantomir.ini:1: the address \"5020/1042\" is not a FidoNet address (zone:net/node or "
                "zone:net/node.point)",
                [] { WriteFile("vantomir.ini", "address = 5020/1042\n"); }},
        Refusal{"APostsZone",
                {"--summary=stats.txt", "--post"},
                "vantomir: vantomir.ini:5: the zone \"two\" is not a number from 1 to 32767",
                [] { WriteFile("vantomir.ini", kIni + "zone = two\n"); }},
        // Under a UTF-8 locale the texts are UTF-8, in the code page of the
        // summary, or of the post when it posts.
        Refusal{"ATitleTheCodePageLacks",
                {"--summary=stats.txt", "--title=\u0421\u0442\u0430\u043d\u0446\u0438\u044f"},
                "vantomir: --title: \"\u0421\" (U+0421) is not in code page 437",
                nullptr,
                true},
        Refusal{"ATitleThePostsCodePageLacks",
                {"--summary=stats.txt", "--post", "--charset=cp866", "--title=Caf\u00e9"},
                "vantomir: --title: \"\u00e9\" (U+00E9) is not in code page 866",
                nullptr,
                true},
        Refusal{"ATitleOfTheCodePagesBytes",
                {"--summary=stats.txt", "--charset=cp866", "--title=\x91\xe2\xa0"},
                "vantomir: --title: the byte 0x91 is not UTF-8",
                nullptr,
                true},
        Refusal{"APostTextTheCodePageLacks",
                {"--post", "--post-from=\u0420\u043e\u0431\u043e\u0442"},
                "vantomir: --post-from: \"\u0420\" (U+0420) is not in code page 437",
                nullptr,
                true}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// The summary of one node's history never replaces a file of another's
// (it was written over ../nodeA/ESTATS.DAT, which failed node A with code 6
// from then on): a name of Vantomir's own is refused in any directory and
// letter case, both histories left as they were.
TEST(PublishRefusedElsewhere, ASummaryUnderAnOwnNameOfAnotherDirectory) {
  ScopedTempDir dir;
  for (const char* node : {"nodeA", "nodeB"}) {
    fs::create_directory(node);
    fs::current_path(node);
    MakeHistory();
    fs::current_path("..");
  }
  const auto before = DirectoryTree();
  const std::string named = ", a file of Vantomir's own, which no output takes in any directory";
  const Refusal refusals[] = {
      {"",
       {"--summary=../nodeA/ESTATS.DAT"},
       "vantomir: --summary=../nodeA/ESTATS.DAT: it bears the name of ESTATS.DAT" + named},
      {"",
       {"--summary=../nodeA/tonstats.dat", "--post"},
       "vantomir: --summary=../nodeA/tonstats.dat: it bears the name of TONSTATS.DAT" + named},
      {"",
       {"--summary=../nodeA/VANTOMIR.DAY", "--days=2"},
       "vantomir: --summary=../nodeA/VANTOMIR.DAY: it bears the name of VANTOMIR.DAY" + named},
      {"",
       {"--summary=" + dir.path() + "/nodeA/KELDO.RPT"},
       "vantomir: --summary=" + dir.path() + "/nodeA/KELDO.RPT: it bears the name of KELDO.RPT" + named},
  };
  for (const Refusal& r : refusals) {
    const ProgramResult run = RunVantomir("nodeB", r.arguments);
    EXPECT_EQ(run.status, 2) << r.arguments[0];
    EXPECT_EQ(run.errors, r.error + "\n");
    EXPECT_EQ(run.output, "");
  }
  EXPECT_EQ(DirectoryTree(), before);
}

// A packet directory the run may not write to is a bad setting like a
// missing one: refused before the summary or anything else is written. As
// root every directory is writable, so the run is made as nobody there.
TEST(PublishRefusedAsAUser, APostIntoADirectoryThatCannotBeWritten) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "POSIX permissions";
  ScopedTempDir dir;
  MakeHistory();
  ASSERT_EQ(::chmod("in", 0555), 0);
  ChildOptions options;
  if (::geteuid() == 0) {
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chmod(".", 0777), 0);
    options.anyUser = true;
    options.setUp = [] {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(125);
    };
  }
  const auto before = DirectoryTree();
  const ProgramResult run = RunVantomirWith(".", {"--post", "--summary=stats.txt"}, options);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors, "vantomir: vantomir.ini:4: the directory \"in\" is not writable\n");
  EXPECT_EQ(DirectoryTree(), before);
}

// /proc and /sys, which root finds writable: refused at the settings'
// check (the post failed with status 1 once the summary was written).
TEST(PublishRefusedAsAUser, APostIntoADirectoryOfTheKernel) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "Linux file systems";
  ScopedTempDir dir;
  MakeHistory();
  const auto before = DirectoryTree();
  for (const char* directory : {"/proc", "/sys"}) {
    const ProgramResult run =
        RunVantomir(".", {"--summary=stats.txt", "--post", std::string("--post-directory=") + directory});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, std::string("vantomir: --post-directory: the directory \"") + directory + "\" is on " +
                              (directory[1] == 'p' ? "proc" : "sysfs") +
                              ", a file system of the kernel's own, which keeps no packets\n");
  }
  EXPECT_EQ(DirectoryTree(), before);
}

TEST(Publish, WhileARunIsActiveEndsWithCode55AndWritesNothing) {
  if (TestingAnotherBuild()) GTEST_SKIP() << "POSIX lock";
  ScopedTempDir dir;
  MakeHistory();
  const auto before = DirectoryTree();
  // This process plays the active run.
  HostFileSystem().LockDirectory();
  const ProgramResult run = RunVantomir(".", {"--summary=stats.txt", "--post"});
  HostFileSystem().UnlockDirectory();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, FailureMessage(55) + "\nthe history is held by another run of Vantomir in this directory\n");
  EXPECT_EQ(DirectoryTree(), before);
}

// The summary replaces FILE whole and nothing else changes: no history
// file, no journal, not the log waiting for the next run; a second run
// replaces it again and leaves no temporary file.
TEST(Publish, WritesTheSummaryAndChangesNoOtherFile) {
  ScopedTempDir dir;
  MakeHistory();
  WriteFile("stats.txt", "last month's");
  auto before = DirectoryTree();
  const ProgramResult run = RunVantomir(".", {"--summary=stats.txt", "--days=2", "--title=The Station", "NOTOTALS"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output, "Summary of the last 2 days written to stats.txt\n");
  const std::string summary = ReadFile("stats.txt");
  before["./stats.txt"] = summary;
  EXPECT_EQ(DirectoryTree(), before);
  EXPECT_TRUE(
      summary.starts_with("Mail statistics of The Station\r\n"
                          "==============================\r\n"
                          "Period: the last 2 days, 1994-12-15 to 1994-12-16\r\n"
                          "Reporting days: 2 of 2\r\n"))
      << summary;
  const auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = summary.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
  };
  EXPECT_EQ(count("\r"), count("\r\n"));
  EXPECT_EQ(count("\n"), count("\r\n"));
  // COOKING, first seen on the 15th, is new; SYSOP, quiet on both days, quiet.
  EXPECT_NE(summary.find("New areas: 1\r\n  COOKING\r\nQuiet areas: 1\r\n  SYSOP\r\n"), std::string::npos) << summary;
  // Against the 2 days before, of which the series holds the 14th: 34 in, 3 out.
  EXPECT_NE(summary.find("  Echo mail: 36 messages in (+5.9%), 2 out (-33.3%), in 2 areas (0.0%)\r\n"),
            std::string::npos)
      << summary;

  const ProgramResult whole = RunVantomir(".", {"--summary=stats.txt"});
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.output, "Summary of the whole history written to stats.txt\n");
  EXPECT_NE(ReadFile("stats.txt")
                .find("Period: the whole history, 1994-12-14 to 1994-12-16\r\n"
                      "Reporting days: 3\r\n"),
            std::string::npos);
  EXPECT_FALSE(AnyTemporaryFile());
}

// Under a UTF-8 locale the title is UTF-8 and comes in the summary's code
// page, the post's when it posts (its settings' charset, which --charset
// would win over); with no locale, its bytes as given.
TEST(Publish, TakesTheTitleOfAUtf8TerminalInTheCodePage) {
  ScopedTempDir dir;
  MakeHistory();
  const std::string station = "\u0421\u0442\u0430\u043d\u0446\u0438\u044f";  // Станция
  const std::string cp866 = "\x91\xe2\xa0\xad\xe6\xa8\xef";
  const ChildOptions utf8{Utf8Locale};
  ASSERT_EQ(RunVantomirWith(".", {"--summary=stats.txt", "--charset=cp866", "--title=" + station}, utf8).status, 0);
  EXPECT_TRUE(ReadFile("stats.txt").starts_with("Mail statistics of " + cp866 + "\r\n")) << ReadFile("stats.txt");
  ASSERT_EQ(RunVantomir(".", {"--summary=stats.txt", "--charset=cp866", "--title=" + station}).status, 0);
  EXPECT_TRUE(ReadFile("stats.txt").starts_with("Mail statistics of " + station + "\r\n"));
  WriteFile("vantomir.ini", kIni + "charset = cp866\n");
  const ProgramResult post = RunVantomirWith(".", {"--post", "--summary=stats.txt", "--title=" + station}, utf8);
  ASSERT_EQ(post.status, 0) << post.errors;
  const DecodedMessage m = DecodePacket(ReadFile(Packets("in").at(0))).messages.at(0);
  EXPECT_EQ(m.Kludge("CHRS"), "CP866 2");
  EXPECT_EQ(m.body.at(0), "Mail statistics of " + cp866);
  EXPECT_TRUE(ReadFile("stats.txt").starts_with("Mail statistics of " + cp866 + "\r\n"));
}

// The post of the same run carries the summary it wrote, as its text; the
// packet, the only new file of the post's directory, reads back. The code
// page of --charset wins over the file's.
TEST(Publish, PostsTheSummaryItWrites) {
  ScopedTempDir dir;
  MakeHistory();
  WriteFile("vantomir.ini", kIni + "charset = cp437\n");
  const ProgramResult run =
      RunVantomir(".", {"--post", "--summary=stats.txt", "--month=1994-12", "--charset=cp866", "--top=2"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  const std::vector<std::string> packets = Packets("in");
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_TRUE(std::regex_match(packets[0], std::regex("in/[0-9a-f]{8}\\.pkt")));
  EXPECT_EQ(run.output,
            "Summary of 1994-12-01 to 1994-12-31 written to stats.txt\n"
            "Summary of 1994-12-01 to 1994-12-31 posted to VANTOMIR.STATS in " +
                packets[0] + " (1 message)\n");
  const DecodedPacket packet = DecodePacket(ReadFile(packets[0]));
  ASSERT_EQ(packet.messages.size(), 1u);
  const DecodedMessage& m = packet.messages[0];
  EXPECT_EQ(m.area, "VANTOMIR.STATS");
  EXPECT_EQ(m.Kludge("CHRS"), "CP866 2");
  EXPECT_EQ(packet.header.password, "Secret");
  std::string body;
  for (const std::string& line : m.body) body += line + "\r\n";
  EXPECT_EQ(body, ReadFile("stats.txt"));
  EXPECT_NE(body.find("Period: 1994-12, 1994-12-01 to 1994-12-31\r\n"), std::string::npos) << body;
}

// The same summary posted again is refused, before the summary's file is
// written, until --post-again asks for it; a ledger damaged on the disk is
// told on standard error, and the posts made once more past it still take
// serials of their own, and leave a sound ledger.
TEST(Publish, TheSameSummaryIsPostedOnceUnlessAskedAgain) {
  ScopedTempDir dir;
  MakeHistory();
  ASSERT_EQ(RunVantomir(".", {"--post", "--days=2"}).status, 0);
  WriteFile("stats.txt", "the last one");
  auto before = DirectoryTree();
  const ProgramResult refused = RunVantomir(".", {"--post", "--days=2", "--summary=stats.txt"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.output, "");
  const LocalTime now = LocalTimeOf(ReadWallClock());
  const std::string today = FormatDate(CalendarDate{now.year, now.month, now.day});
  EXPECT_EQ(refused.errors,
            "vantomir: this summary was posted to VANTOMIR.STATS on " + today + "; --post-again posts it once more\n");
  EXPECT_EQ(DirectoryTree(), before);
  // Another period is another post; the tag in another case the same area.
  EXPECT_EQ(RunVantomir(".", {"--post", "--days=1"}).status, 0);
  EXPECT_EQ(RunVantomir(".", {"--post", "--days=2", "--post-area=Vantomir.Stats"}).status, 2);

  ASSERT_EQ(RunVantomir(".", {"--post", "--days=2", "--post-again"}).status, 0);
  std::string ledger = ReadFile("VANTOMIR.PST");
  ledger[ledger.size() - 1] ^= 1;
  WriteFile("VANTOMIR.PST", ledger);
  const ProgramResult damaged = RunVantomir(".", {"--post", "--days=2", "--post-again"});
  EXPECT_EQ(damaged.status, 0);
  EXPECT_EQ(damaged.errors, "VANTOMIR.PST is damaged: 1 post of the ledger is lost\n");
  const ProgramResult next = RunVantomir(".", {"--post-again", "--post", "--days=2"});
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(next.errors, "");
  std::set<std::string> msgids;
  for (const std::string& name : Packets("in"))
    msgids.insert(DecodePacket(ReadFile(name)).messages.at(0).Kludge("MSGID"));
  EXPECT_EQ(msgids.size(), 5u);
  EXPECT_EQ(DecodePostLedger(ReadFile("VANTOMIR.PST")).entries.size(), 4u);
}

// A summary of 4,600 areas in parts of 1024 bytes, posted twice in a row:
// some 200 messages a packet, each with a serial of its own.
TEST(Publish, TwoPostsOfTwoHundredPartsShareNoSerial) {
  ScopedTempDir dir;
  std::vector<std::string> lines;
  for (int i = 0; i < 4600; ++i) lines.push_back(Echo("AREA." + std::to_string(10000 + i), i % 50 + 1, 0));
  WriteFile("KELDO.LOG", Day("12/14/1994", lines));
  ASSERT_EQ(RunVantomir(".", {}).status, 0);
  WriteFile("vantomir.ini", kIni + "part-size = 1024\n");
  fs::create_directory("in");
  std::set<std::string> msgids;
  std::size_t messages = 0;
  for (const char* again : {"--post", "--post-again"}) {
    const ProgramResult run = RunVantomir(".", {"--post", "--top=4600", again});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
  }
  const std::vector<std::string> packets = Packets("in");
  ASSERT_EQ(packets.size(), 2u);
  for (const std::string& name : packets) {
    const DecodedPacket packet = DecodePacket(ReadFile(name));
    EXPECT_GE(packet.messages.size(), 195u);
    for (const DecodedMessage& m : packet.messages) msgids.insert(m.Kludge("MSGID"));
    messages += packet.messages.size();
  }
  EXPECT_EQ(msgids.size(), messages);
}

}  // namespace
}  // namespace vantomir::testing
