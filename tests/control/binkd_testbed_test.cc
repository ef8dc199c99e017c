// A real binkd (Debian's package) makes the log: three nodes on loopback
// ports exchange packets, bundles and other files over a simulated day and a
// half (faketime sets their clocks), with a call to a node that takes none
// and a node that gives a wrong password among them. The hub's log, read by
// the program, must give every link the bytes that binkd's own "rcvd:",
// "sent:" and "done" lines and the files on disk add up to, the errors in
// the error box, the days' dates; the page and the summary of that history;
// and the same figures when the log is read in pieces. Skipped, with the
// reason, where binkd or faketime is not installed. No network beyond
// 127.0.0.1; every process is stopped by its id, and the test by itself
// within a minute.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/run_sequence.h"
#include "control/run_state.h"
#include "history/calendar.h"
#include "history/day_series.h"
#include "history/record_files.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "support/page_tables.h"
#include "support/series_days.h"
#include "support/test_support.h"

namespace vantomir::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  // binkd lives in /usr/sbin, which an ordinary user's PATH may leave out.
  const std::string dirs = std::string(path != nullptr ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin";
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t colon = std::min(dirs.find(':', at), dirs.size());
    const std::string candidate = dirs.substr(at, colon - at) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = colon + 1;
  }
  return "";
}

// Ports of 127.0.0.1 that no one listens on: bound at once, so that they
// differ, then let go for binkd.
std::vector<int> FreePorts(int count) {
  std::vector<int> sockets, ports;
  for (int i = 0; i < count; ++i) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no free port on 127.0.0.1";
      return ports;
    }
    sockets.push_back(s);
    ports.push_back(ntohs(address.sin_port));
  }
  for (int s : sockets) ::close(s);
  return ports;
}

std::string Contents(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// binkd under faketime, started at `moment`, in a process group of its own
// so that whatever it forks can be stopped with it; its output to `errors`.
pid_t Start(const std::string& faketime, const std::string& moment, const std::vector<std::string>& binkd,
            const std::string& errors) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    std::freopen("/dev/null", "r", stdin);
    std::freopen(errors.c_str(), "a", stdout);
    std::freopen(errors.c_str(), "a", stderr);
    std::vector<std::string> words = {faketime, moment};
    words.insert(words.end(), binkd.begin(), binkd.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return child;
}

// A process started so, stopped with its group should the test end first.
struct Started {
  pid_t pid;
  ~Started() {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == 0) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
  }
};

// Waits for the process until the deadline; past it, its group is killed.
bool Wait(pid_t child, Clock::time_point deadline) {
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(-child, SIGKILL);
      ::waitpid(child, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Waits until `text` stands in the file after its first `from` bytes, or
// the deadline passes.
bool AwaitText(const std::string& file, const std::string& text, Clock::time_point deadline, std::size_t from = 0) {
  for (;;) {
    const std::string now = Contents(file);
    if (now.size() > from && now.find(text, from) != std::string::npos) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

struct Node {
  std::string name;
  std::string address;
  int port = 0;
};

// What binkd's own lines of the hub's log say, by node: the bytes of the
// files received ("rcvd:") by kind, sent ("sent:"), and the sessions' totals
// ("done ... S/R: f/f (sent/received bytes)").
struct LogSums {
  std::map<std::string, double> packets, bundles, others, sent, doneSent, doneReceived;
  std::vector<std::string> errors;  // the lines marked "?" and "!"
};

std::string Field(const std::string& line, const std::string& after, char until) {
  const std::size_t at = line.find(after);
  if (at == std::string::npos) return "";
  const std::size_t from = at + after.size();
  return line.substr(from, line.find(until, from) - from);
}

LogSums SumTheLog(const std::string& log) {
  LogSums sums;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 2 && (line[0] == '?' || line[0] == '!')) sums.errors.push_back(line);
    const std::string node = Field(line, "CPS, ", '@');
    const double bytes = std::atof(Field(line, " (", ',').c_str());
    if (line.find("] rcvd: ") != std::string::npos) {
      const std::string name = Field(line, "] rcvd: ", ' ');
      const std::string ext = name.substr(name.rfind('.') + 1);
      const std::set<std::string> days = {"mo", "tu", "we", "th", "fr", "sa", "su"};
      const bool bundle = ext.size() == 3 && days.count(ext.substr(0, 2)) == 1;
      (ext == "pkt" ? sums.packets : bundle ? sums.bundles : sums.others)[node] += bytes;
    } else if (line.find("] sent: ") != std::string::npos) {
      sums.sent[node] += bytes;
    } else if (line.find("] done (") != std::string::npos && line.find(", OK, ") != std::string::npos) {
      const std::string from = Field(line, " done (from ", '@');
      const std::string totals = Field(line, "S/R: ", ')');
      const std::string bytesPart = totals.substr(totals.find('(') + 1);
      sums.doneSent[from] += std::atof(bytesPart.c_str());
      sums.doneReceived[from] += std::atof(bytesPart.substr(bytesPart.find('/') + 1).c_str());
    }
  }
  return sums;
}

class BinkdTestbed : public ::testing::Test {
 protected:
  void SetUp() override {
    binkd_ = FindProgram("binkd");
    faketime_ = FindProgram("faketime");
    if (binkd_.empty()) GTEST_SKIP() << "binkd is not installed (Debian: apt-get install binkd)";
    if (faketime_.empty()) GTEST_SKIP() << "faketime is not installed (Debian: apt-get install faketime)";
    deadline_ = Clock::now() + std::chrono::seconds(45);
    const std::vector<int> ports = FreePorts(5);
    ASSERT_EQ(ports.size(), 5u);
    nodes_ = {{"hub", "2:5020/1", ports[0]},
              {"b", "2:5020/2", ports[1]},
              {"c", "2:5020/3", ports[2]},
              {"x", "2:5020/3", ports[3]},
              {"d", "2:5020/4", ports[4]}};
    // The hub knows the others by their passwords; x claims c's address
    // with another; d takes no call.
    Configure(nodes_[0], {{nodes_[1], "PwB"}, {nodes_[2], "PwC"}, {nodes_[4], "PwD"}});
    Configure(nodes_[1], {{nodes_[0], "PwB"}});
    Configure(nodes_[2], {{nodes_[0], "PwC"}});
    Configure(nodes_[3], {{nodes_[0], "Wrong"}});
    // The hub's outgoing calls, by a binkd of its own beside the daemon.
    std::string client = Contents(Dir("hub") + "/binkd.cfg");
    client.replace(client.find("binkd.pid"), 9, "client.pid");
    WriteFile(Dir("hub") + "/client.cfg", client);
  }

  std::string Dir(const std::string& node) const { return dir_.path() + "/" + node; }

  void Configure(const Node& node, const std::vector<std::pair<Node, std::string>>& links) {
    const std::string d = Dir(node.name);
    for (const char* sub : {"outb", "inb", "inbns", "files"}) fs::create_directories(d + "/" + sub);
    std::string cfg;
    for (const std::string& line :
         {"log " + d + "/binkd.log", std::string("loglevel 4"), "domain fidonet " + d + "/outb 2",
          "address " + node.address + "@fidonet", "sysname \"" + node.name + "\"", std::string("sysop \"Test Sysop\""),
          std::string("location \"Loopback\""), std::string("nodeinfo 115200,TCP,BINKP"),
          "listen 127.0.0.1:" + std::to_string(node.port), "pid-file " + d + "/binkd.pid", "inbound " + d + "/inb",
          "inbound-nonsecure " + d + "/inbns"}) {
      cfg += line + "\n";
    }
    for (const auto& [link, password] : links) {
      cfg += "node " + link.address + "@fidonet 127.0.0.1:" + std::to_string(link.port) + " " + password + "\n";
    }
    WriteFile(d + "/binkd.cfg", cfg);
  }

  // A file of `size` bytes for `from` to send, queued in its outbound to
  // `to` (`flavour` "flo" to be sent on a call, "hlo" held until `to`
  // calls); its size noted by what it is.
  void Queue(const std::string& from, const Node& to, const std::string& name, std::size_t size,
             const std::string& flavour) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random_());
    const std::string file = Dir(from) + "/files/" + name;
    WriteFile(file, bytes);
    const std::string net = to.address.substr(2, 4), node = to.address.substr(7);
    char bso[16];
    std::snprintf(bso, sizeof bso, "%04x%04x", std::stoi(net), std::stoi(node));
    std::ofstream(Dir(from) + "/outb/" + bso + "." + flavour, std::ios::app) << "^" << file << "\n";
    queued_[from + ">" + to.name + " " + name] = static_cast<double>(size);
  }

  // The hub's daemon up at `moment` while `calls` call it (a node's name,
  // and the node it polls), then, once it has seen every session to its
  // end, stopped by its process id. SIGKILL, as binkd writes the line of a
  // signal that stops it by the host's own clock, out of faketime's reach:
  // so every line of the log keeps the simulated time.
  void Moment(const std::string& moment, const std::vector<std::pair<std::string, std::string>>& calls) {
    const std::string errors = dir_.path() + "/binkd.out";
    const std::string hub = Dir("hub");
    fs::remove(hub + "/binkd.pid");
    const std::size_t logged = Contents(hub + "/binkd.log").size();
    const Started daemon{Start(faketime_, moment, {binkd_, "-s", "-q", hub + "/binkd.cfg"}, errors)};
    ASSERT_TRUE(AwaitText(hub + "/binkd.pid", "\n", deadline_)) << Contents(errors);
    const std::string binkd = Contents(hub + "/binkd.pid").substr(0, Contents(hub + "/binkd.pid").find('\n'));
    ASSERT_TRUE(AwaitText(hub + "/binkd.log", "servmgr listen on", deadline_, logged)) << Contents(errors);
    for (const auto& [caller, called] : calls) {
      const std::string cfg = caller == "hub" ? hub + "/client.cfg" : Dir(caller) + "/binkd.cfg";
      const Started client{Start(faketime_, moment, {binkd_, "-p", "-q", "-P", called, cfg}, errors)};
      ASSERT_TRUE(Wait(client.pid, deadline_)) << caller << " calling " << called << ": " << Contents(errors);
    }
    for (;;) {
      const std::string lines = Contents(hub + "/binkd.log").substr(logged);
      if (Count(lines, "[" + binkd + "] rc(") == Count(lines, "[" + binkd + "] incoming from ")) break;
      ASSERT_LT(Clock::now(), deadline_) << lines;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(::kill(std::stoi(binkd), SIGKILL), 0);
    ASSERT_TRUE(Wait(daemon.pid, deadline_)) << Contents(errors);
  }

  // A run of the program in `station` on the hub's log as it stands.
  int RunVantomirOn(const std::string& station, const std::vector<std::string>& options) {
    fs::create_directories(station);
    const std::string previous = fs::current_path().string();
    fs::current_path(station);
    RecordingConsole screen;
    RunState run(HostFileSystem(), screen);
    run.date = LocalDate{2026, 3, 6};
    std::vector<std::string> arguments = {"--log=" + Dir("hub") + "/binkd.log"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const int status = RunProgram(run, arguments);
    EXPECT_EQ(screen.alerts(), "") << station;
    fs::current_path(previous);
    return status;
  }

  ScopedTempDir dir_;
  std::string binkd_, faketime_;
  Clock::time_point deadline_;
  std::vector<Node> nodes_;
  std::mt19937 random_{42};
  std::map<std::string, double> queued_;
};

// Sizes of the files in a directory by name.
std::map<std::string, double> SizesIn(const std::string& directory) {
  std::map<std::string, double> sizes;
  for (const auto& entry : fs::directory_iterator(directory)) {
    sizes[entry.path().filename().string()] = static_cast<double>(entry.file_size());
  }
  return sizes;
}

// The history file's records by node: its numbers, each as a double.
std::map<std::string, std::vector<double>> Records(const std::string& name, const RecordLayout& layout) {
  std::map<std::string, std::vector<double>> records;
  const std::string bytes = Contents(name);
  for (std::size_t at = 0; at + layout.historyLength <= bytes.size(); at += layout.historyLength) {
    const char* r = bytes.data() + at;
    if (layout.table == Table::kInbound) {
      const InboundFields f = DecodeInbound(r, true);
      records[std::string(f.node.substr(0, f.node.find(' ')))] = {f.packetBytes, f.archiveBytes};
    } else {
      const OutboundFields f = DecodeOutbound(r, true);
      records[std::string(f.node.substr(0, f.node.find(' ')))] = {f.packetBytes};
    }
  }
  return records;
}

TEST_F(BinkdTestbed, EveryLinksBytesAreWhatBinkdsLinesAndTheFilesAddUpTo) {
  const Node& hub = nodes_[0];
  const Node& b = nodes_[1];
  const Node& c = nodes_[2];
  Queue("b", hub, "0000b001.pkt", 3000, "flo");
  Queue("b", hub, "0000b002.pkt", 1500, "flo");
  Queue("b", hub, "0000b003.mo0", 9000, "flo");
  Queue("b", hub, "files.tic", 300, "flo");
  Queue("hub", b, "0000a001.pkt", 2222, "hlo");
  Queue("hub", b, "0000a002.we1", 4444, "hlo");
  Queue("c", hub, "0000c001.pkt", 777, "flo");
  Queue("c", hub, "0000c002.th1", 8888, "flo");
  Queue("hub", c, "0000a003.th0", 5555, "hlo");
  Queue("x", hub, "0000f001.pkt", 100, "flo");
  Moment("2026-03-05 08:00:00", {{"b", hub.address}, {"c", hub.address}, {"hub", "2:5020/4"}, {"x", hub.address}});
  Queue("c", hub, "0000c003.pkt", 1234, "flo");
  Queue("hub", c, "0000a004.pkt", 4321, "hlo");
  Moment("2026-03-05 19:30:00", {{"c", hub.address}});
  Queue("b", hub, "0000b004.sa9", 6000, "flo");
  Queue("b", hub, "nodelist.z27", 2500, "flo");
  Queue("hub", b, "0000a005.fr0", 7000, "hlo");
  Moment("2026-03-06 09:15:00", {{"b", hub.address}});
  if (HasFatalFailure()) return;

  // What arrived where, from the files queued: every one, whole.
  const std::map<std::string, double> atHub = SizesIn(Dir("hub") + "/inb");
  std::map<std::string, double> packets, bundles, others, out;
  for (const auto& [what, size] : queued_) {
    const std::string from = what.substr(0, what.find('>'));
    const std::string to = what.substr(what.find('>') + 1, what.find(' ') - what.find('>') - 1);
    const std::string name = what.substr(what.find(' ') + 1);
    if (from == "x") continue;  // its session was refused
    const std::map<std::string, double> there = SizesIn(Dir(to) + "/inb");
    ASSERT_EQ(there.count(name), 1u) << what;
    EXPECT_EQ(there.at(name), size) << what;
    const std::string ext = name.substr(name.rfind('.') + 1);
    if (from == "hub") {
      out[to == "b" ? b.address : c.address] += size;
      continue;
    }
    const std::string& sender = from == "b" ? b.address : c.address;
    if (ext == "pkt") {
      packets[sender] += size;
    } else if (ext == "tic" || ext == "z27") {
      others[sender] += size;
    } else {
      bundles[sender] += size;
    }
  }
  EXPECT_EQ(atHub.size(), 9u);

  // binkd's own lines say the same.
  const std::string log = Contents(Dir("hub") + "/binkd.log");
  const LogSums sums = SumTheLog(log);
  EXPECT_EQ(sums.packets, packets);
  EXPECT_EQ(sums.bundles, bundles);
  EXPECT_EQ(sums.others, others);
  EXPECT_EQ(sums.sent, out);
  EXPECT_EQ(sums.doneSent, out);
  for (const Node* node : {&b, &c}) {
    EXPECT_EQ(sums.doneReceived.at(node->address),
              packets[node->address] + bundles[node->address] + others[node->address])
        << node->address;
  }

  // And so does the program: the report, the history, the series.
  const std::string station = dir_.path() + "/station";
  ASSERT_EQ(RunVantomirOn(station, {"--html=page.html"}), 0);
  const std::map<std::string, std::vector<double>> in = Records(station + "/TINSTATS.DAT", kInboundFiles);
  const std::map<std::string, std::vector<double>> sent = Records(station + "/TONSTATS.DAT", kOutboundFiles);
  ASSERT_EQ(in.size(), 2u);
  ASSERT_EQ(sent.size(), 2u);
  for (const Node* node : {&b, &c}) {
    EXPECT_EQ(in.at(node->address), (std::vector<double>{packets[node->address], bundles[node->address]}));
    EXPECT_EQ(sent.at(node->address), std::vector<double>{out[node->address]});
  }
  const std::string report = Contents(station + "/KELDO.RPT");
  std::map<std::string, TableText> tables = ReportTables(report);
  auto grouped = [](double v) {
    std::string digits = std::to_string(static_cast<long long>(v));
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
      digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
  };
  using Rows = std::vector<std::vector<std::string>>;
  const Rows inRows = {{b.address, grouped(packets[b.address]), grouped(bundles[b.address]), "0"},
                       {c.address, grouped(packets[c.address]), grouped(bundles[c.address]), "0"}};
  const Rows outRows = {{b.address, grouped(out[b.address])}, {c.address, grouped(out[c.address])}};
  EXPECT_EQ(tables["TODAY'S Report by Inbound Node"].rows, inRows);
  EXPECT_EQ(tables["TODAY'S Report by Outbound Node"].rows, outRows);
  // The days: the first line's and the last line's, in the report's forms
  // (faketime's clocks run on from each moment, a second or so).
  std::vector<std::string> lines;
  std::istringstream logLines(log);
  for (std::string line; std::getline(logLines, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front().substr(2, 9), "05 Mar 08");
  EXPECT_EQ(lines.back().substr(2, 9), "06 Mar 09");
  EXPECT_EQ(report.substr(0, 28 + 26), std::string(28, ' ') + "BEGIN 03/05/2026 " + lines.front().substr(9, 8) + " ");
  EXPECT_NE(report.find("\r\n" + std::string(28, ' ') + "END 03/06/2026 " + lines.back().substr(9, 8) + " \r\n"),
            std::string::npos);
  EXPECT_NE(report.find("Total Reporting Days =    2"), std::string::npos);
  // Every error binkd marked, under its session's node where it named one.
  const std::size_t box = report.find("TODAY'S Error Log Information");
  ASSERT_NE(box, std::string::npos);
  ASSERT_GE(sums.errors.size(), 2u);
  for (const std::string& error : sums.errors) {
    EXPECT_NE(report.find("\xBA" + error.substr(0, 77), box), std::string::npos) << error;
  }
  // The framed line before the error's, cut to the box, is its header.
  auto underNode = [&](const std::string& node, const std::string& what) {
    const auto error = std::find_if(sums.errors.begin(), sums.errors.end(),
                                    [&](const std::string& line) { return line.find(what) != std::string::npos; });
    if (error == sums.errors.end()) return false;
    const std::size_t at = report.find("\xBA" + error->substr(0, 77), box);
    if (at == std::string::npos) return false;
    const std::size_t line = report.rfind("\r\n", at) + 2;
    const std::size_t header = report.rfind("\r\n", line - 3) + 2;
    return report.compare(header, node.size() + 2, "\xBA" + node + " ") == 0;
  };
  const std::string errorBox = report.substr(box, report.find("TODAY'S Forwarding") - box);
  EXPECT_TRUE(underNode("2:5020/3", "incorrect password")) << errorBox;
  EXPECT_TRUE(underNode("2:5020/4", "connection to 2:5020/4@fidonet failed: Connection refused")) << errorBox;
  const std::vector<TestDay> days = ReadSeriesAside(Contents(station + "/VANTOMIR.DAY")).days;
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0].dayNumber, DayNumber(2026, 3, 6));
  EXPECT_EQ(days[0].log->source.kind, LogKind::kBinkd);
  std::map<std::string, std::vector<double>> dayIn, dayOut;
  for (std::size_t at = 0; at + kInboundFiles.dayLength <= days[0].rows[Table::kInbound].size();
       at += kInboundFiles.dayLength) {
    const InboundFields f = DecodeInbound(days[0].rows[Table::kInbound].data() + at, false);
    dayIn[std::string(f.node.substr(0, f.node.find(' ')))] = {f.packetBytes, f.archiveBytes};
  }
  for (std::size_t at = 0; at + kOutboundFiles.dayLength <= days[0].rows[Table::kOutbound].size();
       at += kOutboundFiles.dayLength) {
    const OutboundFields f = DecodeOutbound(days[0].rows[Table::kOutbound].data() + at, false);
    dayOut[std::string(f.node.substr(0, f.node.find(' ')))] = {f.packetBytes};
  }
  EXPECT_EQ(dayIn, in);
  EXPECT_EQ(dayOut, sent);

  // The page and the summary of that history.
  tables = PageTables(Contents(station + "/page.html"));
  EXPECT_EQ(tables["TODAY'S Report by Inbound Node"].rows, inRows);
  EXPECT_EQ(tables["TODAY'S Report by Outbound Node"].rows, outRows);
  fs::current_path(station);
  RecordingConsole screen;
  ASSERT_EQ(RunProgram(HostFileSystem(), screen, {"--summary=summary.txt"}), 0) << screen.alerts();
  fs::current_path(dir_.path());
  double inTotal = 0, outTotal = 0;
  for (const auto& [node, bytes] : packets) inTotal += bytes;
  double archiveTotal = 0;
  for (const auto& [node, bytes] : bundles) archiveTotal += bytes;
  for (const auto& [node, bytes] : out) outTotal += bytes;
  // Its long lines go on on the next, indented.
  std::string summary = Contents(station + "/summary.txt");
  for (std::size_t at; (at = summary.find("\r\n    ")) != std::string::npos;) summary.replace(at, 6, " ");
  EXPECT_NE(summary.find("Period: the whole history, 2026-03-05 to 2026-03-06\r\nReporting days: 2\r\n"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("  Links in: " + grouped(inTotal) + " packet bytes, " + grouped(archiveTotal) +
                         " archive bytes, 0 duplicates, from 2 links\r\n"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("  Links out: " + grouped(outTotal) + " bytes, to 2 links\r\n"), std::string::npos) << summary;

  // The log in pieces, cut where it may, against that one run.
  const std::string pieces = dir_.path() + "/pieces";
  const std::string whole = log;
  std::mt19937 cuts(3);
  std::vector<std::size_t> at = {cuts() % whole.size(), cuts() % whole.size(), cuts() % whole.size()};
  std::sort(at.begin(), at.end());
  for (std::size_t cut : at) {
    WriteFile(Dir("hub") + "/binkd.log", whole.substr(0, cut));
    ASSERT_EQ(RunVantomirOn(pieces, {}), 0);
  }
  WriteFile(Dir("hub") + "/binkd.log", whole);
  ASSERT_EQ(RunVantomirOn(pieces, {}), 0);
  EXPECT_EQ(Records(pieces + "/TINSTATS.DAT", kInboundFiles), in);
  EXPECT_EQ(Records(pieces + "/TONSTATS.DAT", kOutboundFiles), sent);
  EXPECT_EQ(Contents(pieces + "/ESTATS.DAT"), Contents(station + "/ESTATS.DAT"));
  EXPECT_EQ(ReadSeriesAside(Contents(pieces + "/VANTOMIR.DAY")).days.back().dayNumber, DayNumber(2026, 3, 6));
}

}  // namespace
}  // namespace vantomir::testing
