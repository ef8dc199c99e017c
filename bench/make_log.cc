// Writes a realistic KELDO.LOG of about the given size: the mix of a busy
// hub (echo lines, duplicates, packets, archives, packed packets, netmail,
// events, noise) over some hundreds of tags and nodes. Seeded, so that runs
// repeat exactly.
//
//   make_log BYTES [TAGS] [NODES] [SEED] > KELDO.LOG
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

std::string Place(std::string line, std::size_t column, const std::string& text) {
  if (line.size() < column - 1) line.resize(column - 1, ' ');
  line.resize(column - 1);
  return line + text;
}

std::string Right(long value, int width) {
  std::string s = std::to_string(value);
  return s.size() >= static_cast<std::size_t>(width) ? s : std::string(width - s.size(), ' ') + s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_log BYTES [TAGS] [NODES] [SEED]\n");
    return 2;
  }
  const unsigned long long target = std::strtoull(argv[1], nullptr, 10);
  const int tags = argc > 2 ? std::atoi(argv[2]) : 400;
  const int nodes = argc > 3 ? std::atoi(argv[3]) : 200;
  std::mt19937_64 rng(argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

  std::string out;
  out.reserve(1 << 20);
  unsigned long long written = 0;
  auto emit = [&](const std::string& line) {
    out += line;
    out += "\r\n";
    if (out.size() >= (1 << 20)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      written += out.size();
      out.clear();
    }
  };
  auto tag = [&] { return "AREA." + std::to_string(pick(tags)); };
  auto node = [&] { return "2:" + std::to_string(5000 + pick(nodes) / 50) + "/" + std::to_string(pick(nodes)); };

  int day = 1;
  while (written + out.size() < target) {
    emit("BEGIN 12/" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "/1996 03:00:00 Keldo 2.1 toss");
    for (int i = 0; i < 2000 && written + out.size() < target; ++i) {
      int kind = pick(100);
      if (kind < 45) {
        emit(Place(Place(Place(Place("+ ECHO", 13, tag() + " "), 33, "msgs"), 45, Right(pick(300), 4)), 57,
                   Right(pick(20), 4)) +
             " out");
      } else if (kind < 50) {
        emit(Place(Place("+ ECHO", 13, tag() + " "), 62, "Dupes=" + std::to_string(1 + pick(9))));
      } else if (kind < 62) {
        emit("   @ O=" + node() + ".0 S=" + std::to_string(1000 + pick(900000)) + "b packet");
      } else if (kind < 70) {
        emit("&  Unpacking from " + node() + "; " + std::to_string(4096 + pick(2000000)) + "b archive");
      } else if (kind < 78) {
        emit(">  Packing     " + node() + " (" + std::to_string(100 + pick(500000)) + "b)");
      } else if (kind < 81) {
        emit(Place(Place("# Netmail", 13, "for " + node()), 45, Right(1 + pick(9), 4)));
      } else if (kind < 83) {
        emit(Place(Place("% PACK: Found", 20, "netmail"), 45, Right(1 + pick(9), 4)));
      } else if (kind < 84) {
        emit("! Bad packet password from " + node());
      } else if (kind < 85) {
        emit("% FORWARD: msg to " + node() + " via hub; " + std::to_string(pick(9000)) + "b ok");
      } else if (kind < 86) {
        emit("% REMAP: xx  Netmail to Sysop subj: greetings");
      } else if (kind < 87) {
        emit("* AF " + node() + " +" + tag());
      } else {
        emit("  " + std::to_string(pick(100000)) + " scanning outbound, nothing to do for " + node());
      }
    }
    emit("END 12/" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "/1996 03:04:00 toss done");
    day = day % 28 + 1;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
