// A real tosser takes the post in: crashmail (Debian's package), configured
// in a scratch directory as the node 2:5020/1042 whose inbound the packet is
// written to, tosses it into a *.MSG area; the message must be there with its
// names, subject, text and kludges, crashmail's log must hold no error or
// warning, and the message goes on to a downlink as one that entered the net
// here. The program's own runs post too: the summary they write beside the
// packet is the text crashmail stores. Skipped, with the reason, where
// crashmail is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "fido/post.h"
#include "fido/post_settings.h"
#include "support/log_lines.h"
#include "support/packet_decoder.h"
#include "support/test_support.h"

namespace vantomir {
namespace {

using testing::ReadFile;
using testing::ScopedTempDir;
using testing::WriteFile;

std::string FindCrashmail() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t colon = std::min(dirs.find(':', at), dirs.size());
    const std::string candidate = dirs.substr(at, colon - at) + "/crashmail";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = colon + 1;
  }
  return "";
}

// A message of a *.MSG area: FTS-0001's stored message, 190 bytes of header
// before the text.
struct StoredMessage {
  std::string fromName, toName, subject, text;
};

std::string Field(const std::string& bytes, std::size_t at, std::size_t size) {
  const std::string field = bytes.substr(at, size);
  return field.substr(0, field.find('\0'));
}

std::vector<StoredMessage> ReadArea(const std::string& directory) {
  std::vector<std::pair<int, std::string>> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".msg")) files.emplace_back(std::stoi(name), entry.path().string());
  }
  std::sort(files.begin(), files.end());
  std::vector<StoredMessage> messages;
  for (const auto& [number, name] : files) {
    const std::string bytes = ReadFile(name);
    EXPECT_GE(bytes.size(), 190u) << name;
    if (bytes.size() < 190) continue;
    messages.push_back(
        {Field(bytes, 0, 36), Field(bytes, 36, 36), Field(bytes, 72, 72), Field(bytes, 190, bytes.size())});
  }
  return messages;
}

class CrashmailToss : public ::testing::Test {
 protected:
  void SetUp() override {
    crashmail_ = FindCrashmail();
    if (crashmail_.empty()) GTEST_SKIP() << "crashmail is not installed (Debian: apt-get install crashmail)";
    for (const char* sub : {"in", "out", "tmp", "msg/area", "msg/bad", "msg/netmail"}) {
      std::filesystem::create_directories(dir_.path() + "/" + sub);
    }
  }

  // Our node and its link, itself, whose packets carry the password; a
  // downlink; the area and the BAD area as *.MSG bases.
  void Configure(const std::string& area) {
    const std::string d = dir_.path();
    WriteFile("crashmail.prefs",
              "SYSOP \"Test Sysop\"\n"
              "LOGFILE \"" +
                  d +
                  "/crashmail.log\"\n"
                  "LOGLEVEL 5\n"
                  "DUPEFILE \"" +
                  d +
                  "/dupes\" 200\n"
                  "DUPEMODE BAD\n"
                  "INBOUND \"" +
                  d +
                  "/in\"\n"
                  "OUTBOUND \"" +
                  d +
                  "/out\"\n"
                  "TEMPDIR \"" +
                  d +
                  "/tmp\"\n"
                  "CREATEPKTDIR \"" +
                  d +
                  "/tmp\"\n"
                  "PACKETDIR \"" +
                  d +
                  "/out\"\n"
                  "STATSFILE \"" +
                  d +
                  "/stats\"\n"
                  "IMPORTSEENBY\n"
                  "AKA 2:5020/1042.0\n"
                  "DOMAIN \"FidoNet\"\n"
                  "NODE 2:5020/1042.0 \"\" \"Secret\"\n"
                  "NODE 2:5020/99.0 \"\" \"\"\n"
                  "NETMAIL \"NETMAIL\" 2:5020/1042.0 MSG \"" +
                  d +
                  "/msg/netmail\"\n"
                  "AREA \"BAD\" 2:5020/1042.0 MSG \"" +
                  d +
                  "/msg/bad\"\n"
                  "AREA \"" +
                  area + "\" 2:5020/1042.0 MSG \"" + d +
                  "/msg/area\"\n"
                  "EXPORT 2:5020/1042.0 2:5020/99.0\n");
  }

  static void WriteSettings() {
    WriteFile("vantomir.ini",
              "address = 2:5020/1042\n"
              "password = Secret\n"
              "from = Stats Robot\n"
              "subject = Daily statistics\n"
              "origin = The Station\n"
              "area = VANTOMIR.STATS\n"
              "directory = in\n");
  }

  // The post as the run makes it: vantomir.ini beside the log and the
  // options over it, read through the settings, the packet written into
  // crashmail's inbound.
  std::string Post(const std::vector<std::string>& words, const std::string& summary, PostSettings* used) {
    WriteSettings();
    PostRequest request;
    request.post = true;
    for (const std::string& word : words) {
      std::string error;
      EXPECT_TRUE(TakePostWord(word, &request, &error));
      EXPECT_EQ(error, "");
    }
    const PostSettingsResult loaded = LoadPostSettings(HostFileSystem(), request);
    EXPECT_EQ(loaded.problems, std::vector<std::string>{});
    *used = loaded.settings;
    PostLedger ledger = ReadPostLedger(HostFileSystem());
    const std::string name =
        PostSummary(HostFileSystem(), loaded.settings, PostedSummary{summary, "whole 1 1"}, ReadWallClock(), &ledger);
    // Every packet the tests write reads back.
    EXPECT_NO_THROW(testing::DecodePacket(ReadFile(name)));
    return name;
  }

  // The days' logs merged by the program, one run each, in this directory.
  void MergeDays(const std::vector<std::string>& logs) {
    for (const std::string& log : logs) {
      WriteFile("KELDO.LOG", log);
      ASSERT_EQ(testing::RunVantomir(dir_.path(), {}).status, 0);
    }
  }

  // The program's own post, with its summary written beside it: the packet,
  // the only file in crashmail's inbound, read back by our decoder, its
  // messages' text together the summary, line for line.
  std::string PostRun(const std::vector<std::string>& options, std::size_t parts,
                      const testing::ChildOptions& child = {}) {
    if (!std::filesystem::exists("vantomir.ini")) WriteSettings();
    std::vector<std::string> arguments = {"--post", "--summary=summary.txt"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const testing::ProgramResult run = testing::RunVantomirWith(dir_.path(), arguments, child);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    std::vector<std::string> packets;
    for (const auto& entry : std::filesystem::directory_iterator("in")) packets.push_back(entry.path().string());
    EXPECT_EQ(packets.size(), 1u);
    if (packets.size() != 1) return "";
    const testing::DecodedPacket packet = testing::DecodePacket(ReadFile(packets[0]));
    EXPECT_EQ(packet.messages.size(), parts);
    std::string body;
    for (const testing::DecodedMessage& m : packet.messages) {
      for (const std::string& line : m.body) body += line + "\r\n";
    }
    EXPECT_EQ(body, ReadFile("summary.txt"));
    return packets[0];
  }

  // What crashmail stored: the messages' text between the kludges and the
  // tear line, joined, CR as the line end.
  std::string StoredSummary(std::size_t parts) {
    const std::vector<StoredMessage> area = ReadArea("msg/area");
    EXPECT_EQ(area.size(), parts) << log_;
    std::string joined;
    for (std::size_t i = 0; i < area.size(); ++i) {
      if (parts > 1) {
        EXPECT_EQ(area[i].subject, "Daily statistics (" + std::to_string(i + 1) + "/" + std::to_string(parts) + ")");
      }
      const std::size_t start = area[i].text.find("\x01TZUTC: ");
      const std::size_t body = area[i].text.find('\r', start) + 1;
      joined += area[i].text.substr(body, area[i].text.find("--- Vantomir ") - body);
    }
    return joined;
  }

  // crashmail TOSS; its screen output kept for the failure message.
  void Toss() {
    const std::string output = dir_.path() + "/crashmail.out";
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, 1);
      ::dup2(out, 2);
      ::alarm(60);
      ::execl(crashmail_.c_str(), "crashmail", "SETTINGS", "crashmail.prefs", "TOSS", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    screen_ = ReadFile(output);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen_;
    log_ = ReadFile("crashmail.log");
  }

  // The log says the packet was tossed, every message read and imported,
  // none bad or a duplicate, and not a line of error ("!") or warning.
  void ExpectCleanLog(const std::string& packet, std::size_t messages) {
    const std::string name = std::filesystem::path(packet).filename().string();
    EXPECT_NE(log_.find("Tossing " + name + " "), std::string::npos) << log_;
    EXPECT_NE(log_.find("from 2:5020/1042.0"), std::string::npos) << log_;
    const std::string n = std::to_string(messages);
    EXPECT_TRUE(std::regex_search(log_, std::regex("Read messages: +" + n + " ")));
    EXPECT_TRUE(std::regex_search(log_, std::regex("Imported messages: +" + n + " ")));
    EXPECT_TRUE(std::regex_search(log_, std::regex("Bad messages: +0 +Duplicate messages: +0")));
    EXPECT_FALSE(std::regex_search(log_, std::regex("(^|\n)!"))) << log_;
    EXPECT_FALSE(std::regex_search(log_, std::regex("warn|error|bad packet", std::regex::icase))) << log_;
    EXPECT_TRUE(std::filesystem::is_empty("in")) << "the packet was left or renamed";
    EXPECT_TRUE(std::filesystem::is_empty("msg/bad"));
  }

  // What the downlink gets: the message with this node in PATH once.
  void ExpectForwardedAsEnteredHere(std::size_t messages) {
    std::vector<std::string> packets;
    for (const auto& entry : std::filesystem::directory_iterator("out")) {
      if (entry.path().extension() == ".pkt") packets.push_back(entry.path().string());
    }
    ASSERT_EQ(packets.size(), 1u);
    const testing::DecodedPacket packet = testing::DecodePacket(ReadFile(packets[0]));
    ASSERT_EQ(packet.messages.size(), messages);
    for (const testing::DecodedMessage& m : packet.messages) {
      EXPECT_EQ(m.path, std::vector<std::string>{"5020/1042"});
      ASSERT_EQ(m.seenBy.size(), 1u);
      EXPECT_TRUE(m.seenBy[0] == "5020/99 1042" || m.seenBy[0] == "5020/99 5020/1042") << m.seenBy[0];
    }
  }

  ScopedTempDir dir_;
  std::string crashmail_;
  std::string screen_;
  std::string log_;
};

std::string BodyOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r";
  return text;
}

TEST_F(CrashmailToss, TakesTheMessageIntoTheArea) {
  Configure("VANTOMIR.STATS");
  const std::vector<std::string> lines = {"Echo traffic of 24 Dec 2026", "", "VANTOMIR.STATS      12 in     3 out",
                                          "RU.FIDONET.TODAY    40 in    40 out"};
  std::string summary;
  for (const std::string& line : lines) summary += line + "\r\n";
  PostSettings s;
  const std::string packet = Post({}, summary, &s);
  Toss();
  ExpectCleanLog(packet, 1);
  const std::vector<StoredMessage> area = ReadArea("msg/area");
  ASSERT_EQ(area.size(), 1u) << log_;
  const StoredMessage& m = area[0];
  EXPECT_EQ(m.fromName, "Stats Robot");
  EXPECT_EQ(m.toName, "All");
  EXPECT_EQ(m.subject, "Daily statistics");
  EXPECT_NE(m.text.find("\x01MSGID: 2:5020/1042 "), std::string::npos);
  EXPECT_NE(m.text.find("\x01"
                        "CHRS: CP437 2\r"),
            std::string::npos);
  EXPECT_NE(m.text.find("\r" + BodyOf(lines) + "--- Vantomir "), std::string::npos) << m.text;
  EXPECT_NE(m.text.find("\r * Origin: The Station (2:5020/1042)\r"), std::string::npos);
  ExpectForwardedAsEnteredHere(1);
}

TEST_F(CrashmailToss, TakesASplitSummaryAsItsNumberedParts) {
  Configure("VANTOMIR.STATS");
  std::vector<std::string> lines;
  std::string summary;
  for (int i = 0; i < 1500; ++i) {
    lines.push_back("Area " + std::to_string(i) + " " + std::string(static_cast<std::size_t>(40 + i % 30), '.'));
    summary += lines.back() + "\r\n";
  }
  PostSettings s;
  const std::string packet = Post({}, summary, &s);
  const std::size_t parts = SplitSummary(summary, s.partSize).size();
  ASSERT_EQ(parts, 3u);
  Toss();
  ExpectCleanLog(packet, parts);
  const std::vector<StoredMessage> area = ReadArea("msg/area");
  ASSERT_EQ(area.size(), parts);
  std::string joined;
  for (std::size_t i = 0; i < parts; ++i) {
    EXPECT_EQ(area[i].subject, "Daily statistics (" + std::to_string(i + 1) + "/3)");
    EXPECT_EQ(area[i].fromName, "Stats Robot");
    const std::size_t start = area[i].text.find("\x01TZUTC: ");
    const std::size_t body = area[i].text.find('\r', start) + 1;
    joined += area[i].text.substr(body, area[i].text.find("--- Vantomir ") - body);
  }
  EXPECT_EQ(joined, BodyOf(lines));
  ExpectForwardedAsEnteredHere(parts);
}

// The text, the to name and the subject in code page 866, bytes as they
// are, named by CHRS. The tag is ASCII: crashmail reads a packet's AREA tag
// only up to its first byte above 127, so "RU.СТАТИСТИКА" in cp866 would be
// "RU." to it, an unknown area.
TEST_F(CrashmailToss, TakesCp866TextWithItsChrsKludge) {
  const std::string tag = "RU.STATISTIKA";
  const std::string line =
      "\x91\xe2\xa0\xe2\xa8\xe1\xe2\xa8\xaa\xa0 \xed\xe5\xae-\xaa\xae\xad\xe4\xa5\xe0\xa5\xad\xe6\xa8\xa9";
  const std::string subject = "\x91\xe2\xa0\xe2\xa8\xe1\xe2\xa8\xaa\xa0";  // Статистика
  Configure(tag);
  PostSettings s;
  const std::string packet =
      Post({"--post-area=" + tag, "--charset=cp866", "--post-to=\x82\xe1\xa5\xac", "--post-subject=" + subject},
           line + "\n", &s);
  Toss();
  ExpectCleanLog(packet, 1);
  const std::vector<StoredMessage> area = ReadArea("msg/area");
  ASSERT_EQ(area.size(), 1u) << log_;
  EXPECT_EQ(area[0].toName, "\x82\xe1\xa5\xac");  // Всем
  EXPECT_EQ(area[0].subject, subject);
  EXPECT_NE(area[0].text.find("\x01"
                              "CHRS: CP866 2\r"),
            std::string::npos);
  EXPECT_NE(area[0].text.find("\r" + line + "\r--- Vantomir "), std::string::npos);
  ExpectForwardedAsEnteredHere(1);
}

// The program's own posts, from a crontab's run to the message in the area:
// the summary of three merged days (a period of them, the whole history),
// one split into parts, and one of a log in code page 866.
std::vector<std::string> ThreeDays() {
  using testing::Day;
  using testing::Echo;
  using testing::PacketIn;
  using testing::PacketOut;
  return {Day("12/14/1994", {Echo("FIDONEWS", 30, 2), Echo("SYSOP", 4, 1), PacketIn("250/1", 9000)}),
          Day("12/15/1994", {Echo("FIDONEWS", 20, 1), Echo("COOKING", 5, 0), PacketOut("2:250/2", 300)}),
          Day("12/16/1994", {Echo("FIDONEWS", 10, 0), Echo("COOKING", 1, 1), PacketIn("250/4", 800)})};
}

std::string CrLines(std::string text) { return std::regex_replace(text, std::regex("\r\n"), "\r"); }

TEST_F(CrashmailToss, TakesTheProgramsPostOfAPeriodAndOfTheWholeHistory) {
  Configure("VANTOMIR.STATS");
  MergeDays(ThreeDays());
  const std::string period = PostRun({"--days=2", "--title=The Station"}, 1);
  const std::string summary = ReadFile("summary.txt");
  EXPECT_NE(summary.find("Period: the last 2 days, 1994-12-15 to 1994-12-16\r\n"), std::string::npos) << summary;
  Toss();
  ExpectCleanLog(period, 1);
  EXPECT_EQ(StoredSummary(1), CrLines(summary));
  ExpectForwardedAsEnteredHere(1);

  for (const char* name : {"msg/area", "out"}) {
    for (const auto& entry : std::filesystem::directory_iterator(name)) std::filesystem::remove(entry.path());
  }
  const std::string whole = PostRun({}, 1);
  EXPECT_NE(ReadFile("summary.txt").find("Period: the whole history, 1994-12-14 to 1994-12-16\r\n"), std::string::npos);
  Toss();
  EXPECT_NE(log_.find("Tossing " + std::filesystem::path(whole).filename().string() + " "), std::string::npos);
  EXPECT_EQ(StoredSummary(1), CrLines(ReadFile("summary.txt")));
  EXPECT_FALSE(std::regex_search(log_, std::regex("warn|error|bad packet", std::regex::icase))) << log_;
}

TEST_F(CrashmailToss, TakesTheProgramsPostInParts) {
  Configure("VANTOMIR.STATS");
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) lines.push_back(testing::Echo("AREA.NUMBER." + std::to_string(i), i + 1, i % 3));
  MergeDays({testing::Day("12/14/1994", lines)});
  WriteSettings();
  ASSERT_EQ(testing::RunVantomir(dir_.path(), {"--summary=summary.txt", "--top=300"}).status, 0);
  const std::size_t parts = SplitSummary(ReadFile("summary.txt"), 4096).size();
  ASSERT_GE(parts, 3u);
  const std::string packet = PostRun({"--top=300", "--post-part-size=4096"}, parts);
  Toss();
  ExpectCleanLog(packet, parts);
  EXPECT_EQ(StoredSummary(parts), CrLines(ReadFile("summary.txt")));
  ExpectForwardedAsEnteredHere(parts);
}

// A summary is posted to an area once: the second post is refused, and a
// copy that goes out anyway (the directory's ledger lost) carries the first
// one's MSGID, so that crashmail takes it for the dupe it is; --post-again
// posts it once more, as a message of its own.
TEST_F(CrashmailToss, TakesASummaryOnceAndItsCopyAsADupe) {
  Configure("VANTOMIR.STATS");
  MergeDays(ThreeDays());
  const std::string first = PostRun({"--days=2"}, 1);
  Toss();
  ExpectCleanLog(first, 1);
  const testing::ProgramResult again = testing::RunVantomir(dir_.path(), {"--post", "--days=2"});
  EXPECT_EQ(again.status, 2);
  EXPECT_TRUE(again.errors.starts_with("vantomir: this summary was posted to VANTOMIR.STATS on ")) << again.errors;
  EXPECT_TRUE(again.errors.ends_with("; --post-again posts it once more\n")) << again.errors;
  EXPECT_TRUE(std::filesystem::is_empty("in"));

  std::filesystem::remove("VANTOMIR.PST");
  const std::size_t tossed = log_.size();
  PostRun({"--days=2"}, 1);
  Toss();
  const std::string copy = log_.substr(tossed);
  EXPECT_TRUE(std::regex_search(copy, std::regex("Imported messages: +0 "))) << copy;
  EXPECT_TRUE(std::regex_search(copy, std::regex("Duplicate messages: +1"))) << copy;
  EXPECT_EQ(ReadArea("msg/area").size(), 1u);

  const std::size_t copied = log_.size();
  PostRun({"--days=2", "--post-again"}, 1);
  Toss();
  const std::string once = log_.substr(copied);
  EXPECT_TRUE(std::regex_search(once, std::regex("Imported messages: +1 "))) << once;
  EXPECT_TRUE(std::regex_search(once, std::regex("Duplicate messages: +0"))) << once;
  const std::vector<StoredMessage> area = ReadArea("msg/area");
  ASSERT_EQ(area.size(), 2u);
  auto msgid = [](const std::string& text) {
    const std::size_t at = text.find("\x01MSGID: ");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\r', at) - at);
  };
  EXPECT_NE(msgid(area[0].text), "");
  EXPECT_NE(msgid(area[0].text), msgid(area[1].text));
}

// Tags of the Russian nets in code page 866 and a title in it: the message
// says so in CHRS, and the bytes arrive as they are. The area's own tag is
// ASCII, which crashmail needs (see above).
TEST_F(CrashmailToss, TakesTheProgramsCp866Post) {
  Configure("VANTOMIR.STATS");
  const std::string tag = "RU.\x94\x88\x84\x8E\x8D\x85\x92";  // RU.ФИДОНЕТ
  MergeDays({testing::Day("12/14/1994", {testing::Echo(tag, 7, 2), testing::Echo("FIDONEWS", 3, 0)})});
  const std::string packet = PostRun({"--charset=cp866", "--title=\x91\xe2\xa0\xad\xe6\xa8\xef"}, 1);  // Станция
  Toss();
  ExpectCleanLog(packet, 1);
  const std::vector<StoredMessage> area = ReadArea("msg/area");
  ASSERT_EQ(area.size(), 1u);
  EXPECT_NE(area[0].text.find("\x01"
                              "CHRS: CP866 2\r"),
            std::string::npos);
  const std::string stored = StoredSummary(1);
  EXPECT_EQ(stored, CrLines(ReadFile("summary.txt")));
  EXPECT_NE(stored.find("  1 " + tag + "  "), std::string::npos) << stored;
  EXPECT_NE(stored.find("Mail statistics of \x91\xe2\xa0\xad\xe6\xa8\xef\r"), std::string::npos);
}

// A terminal in UTF-8: the title on the command line and the subject of
// vantomir.ini (UTF-8, as it is always read) are stored in code page 866,
// the post's, named by CHRS.
TEST_F(CrashmailToss, TakesAUtf8TitleAndSettingsInTheCodePageOfThePost) {
  Configure("VANTOMIR.STATS");
  MergeDays(ThreeDays());
  WriteFile("vantomir.ini",
            "address = 2:5020/1042\npassword = Secret\narea = VANTOMIR.STATS\ndirectory = in\ncharset = cp866\n"
            "subject = \u0421\u0442\u0430\u0442\u0438\u0441\u0442\u0438\u043a\u0430\n");  // Статистика
  const std::string packet =
      PostRun({"--title=\u0421\u0442\u0430\u043d\u0446\u0438\u044f"}, 1, testing::ChildOptions{testing::Utf8Locale});
  Toss();
  ExpectCleanLog(packet, 1);
  const std::vector<StoredMessage> area = ReadArea("msg/area");
  ASSERT_EQ(area.size(), 1u);
  EXPECT_EQ(area[0].subject, "\x91\xe2\xa0\xe2\xa8\xe1\xe2\xa8\xaa\xa0");
  EXPECT_NE(area[0].text.find("\x01"
                              "CHRS: CP866 2\r"),
            std::string::npos);
  const std::string stored = StoredSummary(1);
  EXPECT_TRUE(stored.starts_with("Mail statistics of \x91\xe2\xa0\xad\xe6\xa8\xef\r")) << stored;
  EXPECT_EQ(stored, CrLines(ReadFile("summary.txt")));
}

}  // namespace
}  // namespace vantomir
