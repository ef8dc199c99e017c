// A post killed at each file call it makes, one run for each: strace's fault
// injection sends SIGKILL on entering the Nth call of one kind, for every
// kind and every N of a post traced first. Whatever the instant, the packet
// directory holds nothing but whole packets of all their parts, and, the
// held way, a temporary file of ours, which the next post removes; the last
// post leaves no temporary file in either directory, and no MSGID of any
// packet is taken twice. Both ways of writing the packet are killed: with a
// file that has no name, and (/proc/self/fd made to look missing, as where
// there is none) under a held name. Skipped, with the reason, where strace
// is missing or cannot trace.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fido/post.h"
#include "support/log_lines.h"
#include "support/packet_decoder.h"
#include "support/test_support.h"

namespace vantomir::testing {
namespace {

namespace fs = std::filesystem;

std::string FindStrace() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/strace";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Runs the program under strace in the current directory, its output and
// strace's own thrown away; the wait status.
int RunTraced(const std::string& strace, const std::vector<std::string>& straceArguments,
              const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {strace, "-f", "-qq"};
  words.insert(words.end(), straceArguments.begin(), straceArguments.end());
  words.push_back("--");
  words.push_back(VANTOMIR_BINARY);
  words.insert(words.end(), arguments.begin(), arguments.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2}) ::dup2(null, fd);
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    ::alarm(60);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// Each call of the trace as its kind, in order.
std::vector<std::string> CallsOf(const std::string& trace) {
  std::vector<std::string> calls;
  const std::regex call("^[0-9]+ +([a-z0-9_]+)\\(");
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, call)) calls.push_back(match[1]);
  }
  return calls;
}

class PostKill : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (TestingAnotherBuild()) GTEST_SKIP() << "strace traces the POSIX build";
    strace_ = FindStrace();
    if (strace_.empty()) GTEST_SKIP() << "strace is not installed (Debian: apt-get install strace)";
    const int probe = RunTraced(strace_, {"-o", "/dev/null"}, {"--version"});
    if (!WIFEXITED(probe) || WEXITSTATUS(probe) != 0) GTEST_SKIP() << "strace cannot trace here (ptrace refused)";
  }

  // Three days of 45 areas and the post's settings: a summary of three
  // parts of 1024 bytes.
  static void MakeNode() {
    std::vector<std::string> lines;
    for (int i = 0; i < 45; ++i) lines.push_back(Echo("AREA." + std::to_string(1000 + i), i + 1, i % 3));
    for (int day = 14; day <= 16; ++day) {
      WriteFile("KELDO.LOG", Day("12/" + std::to_string(day) + "/1994", lines));
      ASSERT_EQ(RunVantomir(".", {}).status, 0);
    }
    WriteFile("vantomir.ini", "address = 2:5020/1042\narea = VANTOMIR.STATS\ndirectory = in\npart-size = 1024\n");
    fs::create_directory("in");
  }

  // Every file of the packet directory is a whole packet of three parts,
  // its serials kept, or, the held way, a temporary file of ours; true when
  // one of those is there.
  bool ExpectOnlyWholePackets() {
    bool temporary = false;
    for (const auto& entry : fs::directory_iterator("in")) {
      const std::string name = entry.path().filename().string();
      if (IsPacketTempName(name)) {
        EXPECT_FALSE(GetParam()) << "a file without a name leaves no temporary one: " << name;
        temporary = true;
        continue;
      }
      EXPECT_TRUE(name.ends_with(".pkt")) << name;
      if (packets_.contains(name)) continue;
      try {
        const DecodedPacket packet = DecodePacket(ReadFile(entry.path().string()));
        EXPECT_EQ(packet.messages.size(), 3u) << name;
        for (const DecodedMessage& m : packet.messages) msgids_.push_back(m.Kludge("MSGID"));
        packets_.insert(name);
      } catch (const std::exception& e) {
        ADD_FAILURE() << name << " is not a whole packet: " << e.what();
      }
    }
    return temporary;
  }

  std::string strace_;
  std::set<std::string> packets_;
  std::vector<std::string> msgids_;
};

TEST_P(PostKill, AtEveryFileCallLeavesOnlyWholePackets) {
  ScopedTempDir dir;
  MakeNode();
  // The same summary each time, posted once more on purpose.
  const std::vector<std::string> post = {"--post", "--top=45", "--post-again"};
  // A first post, so that the traced one meets the ledger as every later
  // one does; then the traced post, the held way with the look for
  // /proc/self/fd failed.
  ASSERT_EQ(RunVantomir(".", post).status, 0);
  std::vector<std::string> held;
  if (!GetParam()) {
    ASSERT_TRUE(WIFEXITED(RunTraced(strace_, {"-o", "trace", "-e", "trace=access"}, post)));
    const std::string trace = ReadFile("trace");
    const std::size_t at = trace.find("access(\"/proc/self/fd\"");
    ASSERT_NE(at, std::string::npos) << trace;
    const std::size_t number = CallsOf(trace.substr(0, at + std::string_view("access(").size())).size();
    held = {"-e", "inject=access:error=ENOENT:when=" + std::to_string(number)};
  }
  std::vector<std::string> traced = {"-o", "trace", "-e", "trace=%file,%desc"};
  traced.insert(traced.end(), held.begin(), held.end());
  const int tracedRun = RunTraced(strace_, traced, post);
  ASSERT_TRUE(WIFEXITED(tracedRun) && WEXITSTATUS(tracedRun) == 0);
  EXPECT_FALSE(ExpectOnlyWholePackets());
  ASSERT_EQ(packets_.size(), GetParam() ? 2u : 3u);
  const std::string trace = ReadFile("trace");
  EXPECT_EQ(trace.find("O_TMPFILE") != std::string::npos, GetParam()) << trace;
  std::map<std::string, int> counts;
  for (const std::string& call : CallsOf(trace)) ++counts[call];
  counts.erase("execve");
  // The held way's first injection is the look for /proc/self/fd; strace
  // takes one injection a kind.
  if (!GetParam()) counts.erase("access");

  int injected = 0;
  int killed = 0;
  for (const auto& [call, count] : counts) {
    for (int n = 1; n <= count; ++n) {
      SCOPED_TRACE(call + " " + std::to_string(n));
      std::vector<std::string> kill = held;
      kill.insert(kill.end(), {"-e", "inject=" + call + ":signal=KILL:when=" + std::to_string(n)});
      const int status = RunTraced(strace_, kill, post);
      ++injected;
      killed += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      if (ExpectOnlyWholePackets()) {
        // The next post, held as well, removes it.
        const int next = RunTraced(strace_, held, post);
        EXPECT_TRUE(WIFEXITED(next) && WEXITSTATUS(next) == 0);
        EXPECT_FALSE(ExpectOnlyWholePackets()) << "a temporary file the next post left";
      }
    }
  }
  // The post makes the same calls every time: each injection kills it.
  EXPECT_EQ(killed, injected);

  const ProgramResult last = RunVantomir(".", post);
  EXPECT_EQ(last.status, 0) << last.errors;
  EXPECT_EQ(last.errors, "");
  EXPECT_FALSE(ExpectOnlyWholePackets());
  EXPECT_FALSE(AnyTemporaryFile());
  // Packets share serials only whole: a post the kill stopped between its
  // packet and the ledger comes again with that packet's serials, a dupe of
  // it to the tosser; any other post takes serials of its own.
  std::map<std::string, std::vector<std::string>> serialsOf;
  for (std::size_t i = 0; i + 3 <= msgids_.size(); i += 3) {
    const std::vector<std::string> three(msgids_.begin() + static_cast<std::ptrdiff_t>(i),
                                         msgids_.begin() + static_cast<std::ptrdiff_t>(i + 3));
    serialsOf[three[0]] = three;
  }
  std::set<std::string> distinct;
  for (const auto& [first, three] : serialsOf) distinct.insert(three.begin(), three.end());
  EXPECT_EQ(distinct.size(), 3 * serialsOf.size()) << "a serial of one post taken by another";
  EXPECT_EQ(msgids_.size(), 3 * packets_.size());
}

INSTANTIATE_TEST_SUITE_P(Ways, PostKill, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "Unnamed" : "Held");
});

}  // namespace
}  // namespace vantomir::testing
