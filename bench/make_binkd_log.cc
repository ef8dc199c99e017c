// Writes a realistic log of the mailer binkd of about the given size: a busy
// hub's sessions with some hundreds of nodes, a few at a time with their
// lines interleaved, each with its handshake, its transfers of packets,
// bundles and other files and its "done" line; failed calls, wrong
// passwords and binkd's restarts among them. Seeded, so that runs repeat
// exactly.
//
//   make_binkd_log BYTES [NODES] [SEED] > binkd.log
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kBundleDays[] = {"mo", "tu", "we", "th", "fr", "sa", "su"};

std::string Two(int v) { return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)}; }

std::string Hex8(std::uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_binkd_log BYTES [NODES] [SEED]\n");
    return 2;
  }
  const unsigned long long target = std::strtoull(argv[1], nullptr, 10);
  const int nodes = argc > 2 ? std::atoi(argv[2]) : 300;
  std::mt19937_64 rng(argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

  std::string out;
  out.reserve(1 << 20);
  unsigned long long written = 0;
  auto flush = [&] {
    std::fwrite(out.data(), 1, out.size(), stdout);
    written += out.size();
    out.clear();
  };

  // The clock runs on a second a line or so: a gigabyte is some three months.
  long seconds = 0;
  auto stamp = [&] {
    long day = seconds / 86400 % 365;
    int month = 0;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    while (day >= kDays[month]) day -= kDays[month++];
    const long t = seconds % 86400;
    return Two(static_cast<int>(day) + 1) + " " + kMonths[month] + " " + Two(static_cast<int>(t / 3600)) + ":" +
           Two(static_cast<int>(t / 60 % 60)) + ":" + Two(static_cast<int>(t % 60));
  };
  unsigned pid = 30000;
  unsigned parent = pid;
  auto line = [&](char marker, unsigned who, const std::string& text) {
    out += marker;
    out += ' ';
    out += stamp();
    out += " [";
    out += std::to_string(who);
    out += "] ";
    out += text;
    out += '\n';
  };
  auto address = [&] {
    const int n = pick(nodes);
    return "2:" + std::to_string(5000 + n / 40) + "/" + std::to_string(n % 40 + 1) + (pick(10) == 0 ? ".1" : "");
  };

  // A session's lines, all but its start, queued to be written among
  // those of the others.
  struct Session {
    unsigned pid;
    std::deque<std::pair<char, std::string>> lines;
  };
  auto makeSession = [&](unsigned who) {
    Session s{who, {}};
    const std::string node = address() + "@fidonet";
    auto add = [&](char marker, std::string text) { s.lines.emplace_back(marker, std::move(text)); };
    const int kind = pick(100);
    if (kind < 4) {
      add('+', "call to " + node);
      add(' ', "trying 10.0." + std::to_string(pick(255)) + "." + std::to_string(pick(255)) + ":24554...");
      add('?', "connection to " + node + " failed: Connection refused");
      add(' ', "session closed, quitting...");
      return s;
    }
    add('+', "incoming session with 10.0." + std::to_string(pick(255)) + "." + std::to_string(pick(255)));
    for (const char* field : {"SYS The Station", "ZYZ A Sysop", "LOC Somewhere", "NDL 115200,TCP,BINKP",
                              "TIME Thu,  5 Mar 2026 08:00:00 +0000", "VER binkd/1.1a-115/Linux binkp/1.1"}) {
      add('-', field);
    }
    add('+', "addr: " + node);
    if (pick(3) == 0) add('+', "addr: " + address() + "@fidonet");
    add('-', "OPT NDA EXTCMD CRYPT GZ");
    for (const char* mode : {"Remote supports asymmetric ND mode", "Remote supports EXTCMD mode",
                             "Remote requests CRYPT mode", "Remote supports GZ mode"}) {
      add('+', mode);
    }
    if (kind < 7) {
      add('?', "`CRAM-MD5-" + Hex8(static_cast<std::uint32_t>(rng())) + Hex8(static_cast<std::uint32_t>(rng())) +
                   "': incorrect password");
      add('+', "done (from " + node + ", failed, S/R: 0/0 (0/0 bytes))");
      add(' ', "session closed, quitting...");
      return s;
    }
    add('+', "pwd protected session (MD5)");
    add('-', "session in CRYPT mode");
    long sentBytes = 0, receivedBytes = 0;
    int sentFiles = 0, receivedFiles = 0;
    const int files = 1 + pick(5);
    for (int f = 0; f < files; ++f) {
      const int what = pick(10);
      const std::string name = Hex8(static_cast<std::uint32_t>(rng())) +
                               (what < 5   ? ".pkt"
                                : what < 9 ? "." + std::string(kBundleDays[pick(7)]) + std::to_string(pick(10))
                                           : ".tic");
      const long size = what < 5 ? 200 + pick(60000) : 2000 + pick(900000);
      const std::string bytes = std::to_string(size);
      if (pick(2) == 0) {
        add('+', "sending /var/spool/ftn/outb/" + name + " as " + name + " (" + bytes + ")");
        add('+', "sent: /var/spool/ftn/outb/" + name + " (" + bytes + ", " + bytes + ".00 CPS, " + node + ")");
        sentBytes += size;
        ++sentFiles;
      } else {
        add('-', "receiving " + name + " (" + bytes + " byte(s), off 0)");
        add('+', name + " -> /var/spool/ftn/inb/" + name);
        add('+', "rcvd: " + name + " (" + bytes + ", " + bytes + ".00 CPS, " + node + ")");
        receivedBytes += size;
        ++receivedFiles;
      }
    }
    add('+', "done (from " + node + ", OK, S/R: " + std::to_string(sentFiles) + "/" + std::to_string(receivedFiles) +
                 " (" + std::to_string(sentBytes) + "/" + std::to_string(receivedBytes) + " bytes))");
    add(' ', "session closed, quitting...");
    return s;
  };

  std::vector<Session> active;
  line(' ', parent, "BEGIN, binkd/1.1a-115/Linux -s -q /etc/binkd/binkd.conf");
  while (written + out.size() < target) {
    seconds += pick(2);
    if (active.size() < 1 + static_cast<std::size_t>(pick(4))) {
      if (pick(5000) == 0) {
        // binkd restarted: its sessions are gone.
        line('!', parent, "got signal #15.");
        active.clear();
        out += '\n';
        parent = ++pid;
        line(' ', parent, "BEGIN, binkd/1.1a-115/Linux -s -q /etc/binkd/binkd.conf");
      }
      line('-', parent, "incoming from 10.0.0.1 (" + std::to_string(20000 + pick(40000)) + ")");
      active.push_back(makeSession(++pid));
    }
    const auto at = static_cast<std::size_t>(pick(static_cast<int>(active.size())));
    Session& s = active[at];
    line(s.lines.front().first, s.pid, s.lines.front().second);
    s.lines.pop_front();
    if (s.lines.empty()) {
      line(' ', parent, "rc(" + std::to_string(s.pid) + ")=0");
      if (at + 1 != active.size()) std::swap(s, active.back());
      active.pop_back();
    }
    if (out.size() >= (1 << 20)) flush();
  }
  flush();
  return 0;
}
